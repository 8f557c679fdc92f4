; The named equality is asserted, so it is true in every model.
; EXPECT: sat
; EXPECT: ((n true))
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (! (= x y) :named n))
(check-sat)
(get-assignment)
