; Named comparisons of a popped frame over reals, with models off: each is
; decided by the bounds its atoms put on one sum, with z >= 1 from the
; search. c1: x < y < x. c2: x = 7 and x = 3.05. c3: z = 1 and z /= 1.
; c4: 0.5 < z < 0.75 against z >= 1. c5: y > 2 implies y > 1. c6: 2x < y + 1
; and 2x > y + 1.
; EXPECT: sat
; EXPECT: ((c1 false) (c2 false) (c3 false) (c4 false) (c5 true) (c6 false))
(set-option :produce-models false)
(set-option :global-declarations true)
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(push 1)
(assert (! (< x y x) :named c1))
(assert (! (= 7.0 x 3.05) :named c2))
(assert (! (and (>= z 1.0) (<= z 1.0) (not (= z 1.0))) :named c3))
(assert (! (and (> z 0.5) (< z 0.75)) :named c4))
(assert (! (=> (> y 2.0) (> y 1.0)) :named c5))
(assert (! (and (< (* 2.0 x) (+ y 1.0)) (> (* 4.0 x) (* 2.0 (+ y 1.0)))) :named c6))
(pop 1)
(assert (>= z 1.0))
(check-sat)
(get-assignment)
