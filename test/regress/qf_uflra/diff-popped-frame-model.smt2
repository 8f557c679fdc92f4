; The popped frame leaves the term (* 2.0 x) in both solvers; the second
; model must still give (f x) the value true, however f is tabled.
; EXPECT: sat
; EXPECT: sat
(set-option :produce-models true)
(set-logic QF_UFLRA)
(declare-fun x () Real)
(declare-fun f (Real) Bool)
(push 1)
(assert (not (f (* 2.0 x))))
(check-sat)
(pop 1)
(assert (f x))
(check-sat)
