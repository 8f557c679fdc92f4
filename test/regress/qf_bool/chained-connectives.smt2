; "=>" associates to the right and "xor" to the left, with any number of
; arguments.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: ((p true)(q true)(r true)(s false))
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(declare-fun s () Bool)
(push 1)
(assert (or (distinct (=> p q r s) (=> p (=> q (=> r s))))
            (distinct (xor p q r s) (xor (xor (xor p q) r) s))))
(check-sat)
(pop 1)
(assert (not (=> p q r s)))
(assert (xor p q r s))
(check-sat)
(get-value (p q r s))
