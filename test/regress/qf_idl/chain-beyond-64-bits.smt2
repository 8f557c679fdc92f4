; Four links of at least 5e18 each: x - v >= 2e19, values more than 64 bits
; apart, given exactly. Closing the chain with x - v <= 2^63 - 1 makes a
; cycle whose length needs 65 bits: unsat, not a wrapped sum.
; EXPECT: sat
; EXPECT: ((x 20000000000000000000)(v 0)((- x v) 20000000000000000000))
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_IDL)
(set-option :produce-models true)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun w () Int)
(declare-fun v () Int)
(assert (>= (- x y) 5000000000000000000))
(assert (>= (- y z) 5000000000000000000))
(assert (>= (- z w) 5000000000000000000))
(assert (>= (- w v) 5000000000000000000))
(check-sat)
(get-value (x v (- x v)))
(push 1)
(assert (<= (- x v) 9223372036854775807))
(check-sat)
(pop 1)
(check-sat)
