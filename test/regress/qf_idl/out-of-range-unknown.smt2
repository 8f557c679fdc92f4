; A value at the very end of the range is fine: y <= -2^63 alone gives
; y = -2^63. A constant beyond 64 bits is answered unknown, not wrongly; its
; atom stays known to the solver after its frame is popped, so later checks
; answer unknown too.
; EXPECT: sat
; EXPECT: ((y (- 9223372036854775808)))
; EXPECT: unknown
; EXPECT: unknown
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(push 1)
(assert (<= y (- 9223372036854775808)))
(check-sat)
(get-value (y))
(pop 1)
(push 1)
(assert (<= (- x y) 100000000000000000000))
(check-sat)
(pop 1)
(assert (>= (- x y) 5))
(check-sat)
