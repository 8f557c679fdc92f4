; The model is the negated shortest distance from a fresh start vertex,
; shifted so that the constant 0 keeps 0: x - y >= 3 alone gives x = 3, y = 0.
; EXPECT: sat
; EXPECT: ((x 3)(y 0))
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (>= (- x y) 3))
(check-sat)
(get-value (x y))
