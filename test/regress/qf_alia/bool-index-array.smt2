; A Bool-indexed array under integer arithmetic: the index v and the
; constant index false must be nodes of the equality solver, or the store
; and the read are opaque. With v false the read gives 80, so 80 < i4
; (i4 = 81) satisfies the second assertion; x283 is free anyway.
; 1: sat.
; 2: v false and the read below 80: unsat.
; EXPECT: sat
; EXPECT: unsat
(set-logic QF_ALIA)
(declare-fun x283 () Bool)
(declare-fun i4 () Int)
(declare-fun v18 () Bool)
(declare-fun arr () (Array Bool Int))
(assert (or x283 (< (select (store arr v18 80) false) i4)))
(check-sat)
(assert (not v18))
(assert (< (select (store arr v18 80) false) 80))
(check-sat)
