; Read over write: b = store(a, j, v), i differs from j, yet a and b
; differ at i. Unsat.
; EXPECT: unsat
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-fun a () (Array I E))
(declare-fun b () (Array I E))
(declare-fun i () I)
(declare-fun j () I)
(declare-fun v () E)
(assert (= b (store a j v)))
(assert (not (= i j)))
(assert (not (= (select a i) (select b i))))
(check-sat)
