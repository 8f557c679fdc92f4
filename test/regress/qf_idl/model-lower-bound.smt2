; x >= 5 alone gives x = 5.
; EXPECT: sat
; EXPECT: ((x 5))
(set-logic QF_IDL)
(declare-fun x () Int)
(assert (>= x 5))
(check-sat)
(get-value (x))
