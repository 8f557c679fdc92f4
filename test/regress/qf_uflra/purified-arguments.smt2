; p(x + 1) holds and p(y) does not, so x + 1 != y; with y >= x + 1 the
; model needs y > x + 1, e.g. x = 0, y = 2: sat. Requiring 2y = 2x + 2 as
; well forces y = x + 1: unsat.
; EXPECT: sat
; EXPECT: unsat
(set-option :produce-models true)
(set-logic QF_UFLRA)
(declare-fun p (Real) Bool)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (p (+ x 1)))
(assert (not (p y)))
(assert (>= y (+ x 1)))
(check-sat)
(assert (= (* 2 y) (+ (* 2 x) 2)))
(check-sat)
