; a5[i1] is false and a5[i0] true, so i0 and i1 differ, and read over
; write gives store(a0, i0, e1)[i1] = a0[i1], which differs from e1. Unsat.
; EXPECT: unsat
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-const i0 I)
(declare-const i1 I)
(declare-const e1 E)
(declare-const a0 (Array I E))
(declare-const a5 (Array I Bool))
(assert (not (select a5 i1)))
(assert (select a5 i0))
(assert (= (select (store a0 i0 e1) i1) e1))
(assert (not (= (select a0 i1) e1)))
(check-sat)
