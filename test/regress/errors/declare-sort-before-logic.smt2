; declare-sort before set-logic has its own message (lower-case i).
; EXPECT: (error "illegal command before set-logic: declare-sort")
; EXIT: 1
(declare-sort U 0)
