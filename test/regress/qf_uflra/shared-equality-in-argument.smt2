; x <= y <= x and u <= v <= u: both pairs are equal in every model, so
; f(u) = f(v) by congruence and the last assertion fails: unsat. The
; equality (= x y) also sits inside an uninterpreted argument, so the
; equality solver can know x = y before the arithmetic side has been heard
; about u = v.
; EXPECT: unsat
(set-logic QF_UFLRA)
(declare-fun g (Bool) Real)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun u () Real)
(declare-fun v () Real)
(assert (<= x y))
(assert (<= y x))
(assert (= (g (= x y)) (g true)))
(assert (<= u v))
(assert (<= v u))
(assert (not (= (f u) (f v))))
(assert (= (f x) u))
(check-sat)
