; A constant beyond 64 bits, and a value at the very end of the range whose
; model needs a wider intermediate: both are answered unknown, not wrongly.
; EXPECT: unknown
; EXPECT: unknown
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(push 1)
(assert (<= (- x y) 100000000000000000000))
(check-sat)
(pop 1)
(assert (<= y (- 9223372036854775808)))
(check-sat)
