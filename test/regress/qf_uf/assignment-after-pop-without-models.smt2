; The connective named n14 is asserted, so get-assignment must call it true,
; also without models: its own variable was defined only by the clauses of
; the popped frame and is free now. get-value agrees.
; EXPECT: sat
; EXPECT: sat
; EXPECT: ((n14 true))
(set-option :produce-assignments true)
(set-option :produce-models false)
(set-logic QF_UF)
(declare-const p5 Bool)
(declare-const p1 Bool)
(push 1)
(assert (= (xor p5 p1) p1))
(check-sat)
(pop 1)
(assert (! (xor p5 p1) :named n14))
(check-sat)
(get-assignment)
