; x - y < 2 alone: no edge limits δ, so δ = 1, and x and y are both 0.
; EXPECT: sat
; EXPECT: ((x 0.0)(y 0.0))
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< (- x y) 2))
(check-sat)
(get-value (x y))
