; A bound 2^63 - 1 below another variable, asserted after a first check
; whose model was read: the second model needs x2 at 2^63 - 1 or above;
; still sat (it was answered unknown once a value had been asked for).
; EXPECT: sat
; EXPECT: (((= x1 x1) true))
; EXPECT: sat
(set-option :produce-models true)
(set-logic QF_IDL)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-const x4 Int)
(check-sat)
(get-value ((= x1 x1)))
(assert (distinct x2 x1))
(assert (<= x4 (- x2 9223372036854775807)))
(check-sat)
