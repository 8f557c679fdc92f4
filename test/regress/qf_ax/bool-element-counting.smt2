; Arrays over Bool elements or Bool indices can be forced together by
; counting: a and its two stores at one index would need three different
; Bool values at c4; (Array Bool Bool) has only four arrays; and two
; arrays over Bool indices that agree at true and at false are equal.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-fun p () Bool)
(declare-fun i () I)
(declare-fun x () E)
(declare-fun y () E)
(declare-fun c () (Array I Bool))
(declare-fun a () (Array Bool Bool))
(declare-fun b () (Array Bool Bool))
(declare-fun d () (Array Bool Bool))
(declare-fun e () (Array Bool Bool))
(declare-fun f () (Array Bool Bool))
(declare-fun g () (Array Bool E))
(declare-fun h () (Array Bool E))
(push 1)
(assert (distinct c (store c i p) (store c i true)))
(check-sat)
(pop 1)
(push 1)
(assert (distinct a b d e))
(check-sat)
(assert (distinct a b d e f))
(check-sat)
(pop 1)
(push 1)
(assert (= (select a true) (select b true)))
(assert (= (select a false) (select b false)))
(assert (not (= a b)))
(check-sat)
(pop 1)
(assert (not (= (store (store g true x) false y) (store (store h true x) false y))))
(check-sat)
