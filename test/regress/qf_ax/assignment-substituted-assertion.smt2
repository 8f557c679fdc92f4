; Named assertions that substitution takes away (c5 := c3, then c4 := c3)
; have no literal in the search, and the array logics give no model to
; evaluate them in; as current assertions they are true all the same. The
; named read stays in the search. Popped names are forgotten.
; EXPECT: sat
; EXPECT: ((n1 true) (n2 true) (n3 true))
; EXPECT: sat
; EXPECT: ((n1 true) (n3 true))
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-fun c3 () I)
(declare-fun c4 () I)
(declare-fun c5 () I)
(declare-fun a () (Array I Bool))
(assert (! (= c5 c3 c4) :named n1))
(push 1)
(assert (! (= c5 c3) :named n2))
(assert (! (select a c4) :named n3))
(check-sat)
(get-assignment)
(pop 1)
(assert (! (select a c5) :named n3))
(check-sat)
(get-assignment)
