; 3/2 < x - y < 2: the model puts x - y at 3/2 + δ with δ = 1/8 (half the
; largest δ that x - y < 2 allows), so x = 13/8 and y = 0.
; EXPECT: sat
; EXPECT: ((x (/ 13.0 8.0))(y 0.0))
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (< (- x y) 2))
(assert (> (- x y) (/ 3 2)))
(check-sat)
(get-value (x y))
