; (xor p q) and (not (= p q)) are the same Boolean for every p and q, so
; f gives the same value on both: unsat. Found with f of Real or of an
; uninterpreted sort; the same script in QF_UF is answered unsat.
; EXPECT: unsat
(set-logic QF_UFLRA)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun f (Bool) Real)
(assert (not (= (f (xor p q)) (f (not (= p q))))))
(check-sat)
