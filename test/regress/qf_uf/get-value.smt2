; get-value echoes each term and prints its value, pairs written without a
; separator. p and (not q) are asserted, so p is true and q false; the echo
; of an application is "(" name " " arguments ")".
; EXPECT: sat
; EXPECT: ((p true)(q false))
; EXPECT: (((not q) true))
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert p)
(assert (not q))
(check-sat)
(get-value (p q))
(get-value ((not q)))
