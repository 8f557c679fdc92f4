; y <= -3 alone: the start reaches y at 0 and the constant 0 at -3; after the
; shift y = -3.
; EXPECT: sat
; EXPECT: ((y (- 3)))
(set-logic QF_IDL)
(declare-fun y () Int)
(assert (<= y (- 3)))
(check-sat)
(get-value (y))
