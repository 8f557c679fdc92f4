; A defined function named like an ite auxiliary variable is refused.
; EXPECT: (error "Symbol .ite7 is reserved for the solver")
; EXIT: 1
(set-logic QF_UF)
(define-fun .ite7 () Bool true)
(check-sat)
