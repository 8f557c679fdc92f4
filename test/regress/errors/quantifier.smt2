; Quantified terms are not built, so the assertion has no sort.
; EXPECT: (error "assertion returns an unknown sort")
; EXIT: 1
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun f (U) U)
(assert (forall ((x U)) (= (f x) x)))
