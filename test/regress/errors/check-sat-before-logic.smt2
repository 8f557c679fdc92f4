; check-sat needs a logic; echo does not, so "first" is written before.
; EXPECT: first
; EXPECT: (error "Illegal command before set-logic: check-sat")
; EXIT: 1
(echo "first")
(check-sat)
