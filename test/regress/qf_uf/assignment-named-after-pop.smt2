; A named connective asserted after a pop whose frame had defined it: the
; name is asserted, so get-assignment calls it true (it once said false).
; EXPECT: sat
; EXPECT: sat
; EXPECT: ((n14 true))
(set-option :produce-assignments true)
(set-logic QF_UF)
(declare-fun p5 () Bool)
(declare-fun p1 () Bool)
(push 1)
(assert (= (xor p5 p1) p1))
(check-sat)
(pop 1)
(assert (! (xor p5 p1) :named n14))
(check-sat)
(get-assignment)
