; p1 and p2 true, x = -1, y = 0 and f(true) = 100.5, f(false) = 0 is a
; model: 1 < y is false, y > x is true, so 1 <= f(true) <= f(true). sat.
; The check stopped with an internal error while computing the reason of
; a theory-propagated literal.
; EXPECT: sat
(set-logic QF_UFLRA)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun f (Bool) Real)
(assert p1)
(assert (or (<= 1.0 (f p2) (f (> y x))) (= (f p1) y)))
(assert (= (f (< 1.0 y)) 0.0))
(assert (= 100.5 (f p2)))
(check-sat)
