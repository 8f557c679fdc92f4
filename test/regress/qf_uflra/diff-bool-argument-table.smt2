; x = f(0, p xor q) holds for any values once x is chosen as that value:
; sat. In the model the table entry used must be the one for the actual
; value of (xor p q).
; EXPECT: sat
(set-logic QF_UFLRA)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun x () Real)
(declare-fun f (Real Bool) Real)
(assert (= x (f 0.0 (xor p q))))
(check-sat)
