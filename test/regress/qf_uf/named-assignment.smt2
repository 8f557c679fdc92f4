; :named terms and get-assignment.
; Both named terms are asserted, so a model makes both true: p true and
; (not q) true. get-assignment lists the names in naming order as
; (name value), separated by single blanks.
; After the pop the assertions are gone but the names stay: the next
; check-sat has nothing asserted and is sat.
; EXPECT: sat
; EXPECT: ((n1 true) (n2 true))
; EXPECT: sat
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(push 1)
(assert (! p :named n1))
(assert (! (not q) :named n2))
(check-sat)
(get-assignment)
(pop 1)
(check-sat)
