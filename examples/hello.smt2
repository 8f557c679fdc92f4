; Congruence: equal arguments give equal results, so the first check is
; unsat. After the pop, p forces a = b through the named implication: sat.
; Expected output:
;   unsat
;   sat
;   ((p true)((= a b) true))
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun f (U) U)
(declare-fun p () Bool)
(assert (= (f a) (f b)))
(push 1)
(assert (= a b))
(assert (not (= (f a) (f b))))
(check-sat)
(pop 1)
(assert (! (=> p (= a b)) :named link))
(assert p)
(check-sat)
(get-value (p (= a b)))
(exit)
