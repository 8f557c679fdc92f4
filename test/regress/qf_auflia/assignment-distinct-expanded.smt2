; A distinct of three numbers beside functions is asserted as the
; conjunction of its pairs' disequalities, which the search leaves without
; value (the implication may hold by its conclusion); no pair can be equal,
; since 2 n9 is even, so k1 is true.
; EXPECT: sat
; EXPECT: ((k1 true))
(set-logic QF_AUFLIA)
(declare-sort I0 0)
(declare-fun n9 () Int)
(declare-fun c14 () I0)
(declare-fun c19 () (Array I0 Bool))
(assert (=> (! (distinct 1 (+ n9 n9) 7) :named k1) (select c19 c14)))
(check-sat)
(get-assignment)
