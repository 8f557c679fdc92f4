; A distinct term stored as an element: a[i] after the store is the
; distinct term, which is false when two of i, j, k are equal. Sat. The
; distinct term reached the equality solver negated (an internal error).
; EXPECT: sat
(set-logic QF_AX)
(declare-sort I 0)
(declare-const i I)
(declare-const j I)
(declare-const k I)
(declare-const a (Array I Bool))
(assert (not (select (store a i (distinct i j k)) i)))
(check-sat)
