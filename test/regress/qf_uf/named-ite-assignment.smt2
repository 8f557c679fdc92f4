; Named terms that preprocessing rewrites away before the search: an
; equality over an ite (the assertion is rewritten over an auxiliary
; variable), a Boolean ite named as a whole, and a conjunction split into
; its conjuncts. get-assignment answers them from the model; get-value
; evaluates the same terms.
; EXPECT: sat
; EXPECT: ((n1 true) (n2 true) (n3 true) (n4 false))
; EXPECT: ((c false)((= a (ite c b a)) true)((ite p q (not q)) true))
(set-option :produce-models true)
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () Bool)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert (! (= a (ite c b a)) :named n1))
(assert (not (= a b)))
(assert (! (ite p q (not q)) :named n2))
(assert (! (and p q) :named n3))
(assert (or (! (= b (ite c a a)) :named n4) p))
(check-sat)
(get-assignment)
(get-value (c (= a (ite c b a)) (ite p q (not q))))
