; A product of two variables is outside linear arithmetic: an error
; response of the script, not an internal failure of the solver.
; EXPECT: (error "Term (* x x) is non-linear")
; EXIT: 1
(set-logic QF_LRA)
(declare-fun x () Real)
(assert (= (* x x) 1.0))
(check-sat)
