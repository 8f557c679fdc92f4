; An assert before set-logic is refused, and an error ends the script: the
; set-logic and check-sat after it do not run.
; EXPECT: (error "Illegal command before set-logic: assert")
; EXIT: 1
(assert true)
(set-logic QF_UF)
(check-sat)
