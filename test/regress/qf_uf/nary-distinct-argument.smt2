; (distinct x y z) holds, so p of it is p of true, which is false. Unsat.
; The distinct term's class never joined true.
; EXPECT: unsat
(set-logic QF_UF)
(declare-sort U 0)
(declare-const x U)
(declare-const y U)
(declare-const z U)
(declare-fun p (Bool) Bool)
(assert (p (distinct x y z)))
(assert (not (p true)))
(assert (distinct x y z))
(check-sat)
