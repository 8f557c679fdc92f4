; The conjunction named n5 is asserted, so get-assignment must call it
; true. Its literal was defined only by the popped frame's clauses; the
; assertion itself reaches the search as its two conjuncts.
; EXPECT: sat
; EXPECT: sat
; EXPECT: ((n5 true))
(set-option :produce-assignments true)
(set-logic QF_UF)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(push 1)
(assert (= (and p1 p2) (not p2)))
(check-sat)
(pop 1)
(assert (! (and p2 p1) :named n5))
(check-sat)
(get-assignment)
