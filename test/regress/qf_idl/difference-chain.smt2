; x - y <= 2 and y - z <= 3 give x - z <= 5, which contradicts x - z >= 6.
; Within a frame, then after it: x - z >= 5 alone is satisfiable (x = 5,
; y = 3, z = 0).
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (((<= (- x z) 5) true))
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (<= (- x y) 2))
(assert (<= (- y z) 3))
(push 1)
(assert (>= (- x z) 6))
(check-sat)
(pop 1)
(assert (>= (- x z) 5))
(check-sat)
(get-value ((<= (- x z) 5)))
