; Both named terms are asserted, so every model makes them true: p is
; false and q true, (or p q) and (and q (not p)) both hold.
; EXPECT: sat
; EXPECT: ((n1 true) (n2 true))
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert (! (or p q) :named n1))
(assert (not p))
(assert (! (and q (not p)) :named n2))
(check-sat)
(get-assignment)
