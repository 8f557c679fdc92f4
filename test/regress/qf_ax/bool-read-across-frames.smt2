; a5[i1] is false at level 0 and true in the frame, where i3 = i2 = i1
; makes every read of a5 at those indices the same. Unsat whatever the
; substitutions make of the indices.
; EXPECT: unsat
(set-logic QF_AX)
(declare-sort I 0)
(declare-const i1 I)
(declare-const i2 I)
(declare-const i3 I)
(declare-const a5 (Array I Bool))
(assert (= i2 i1))
(assert (not (select a5 i1)))
(push 1)
(assert (select a5 i1))
(assert (= i3 i2))
(check-sat)
(pop 1)
