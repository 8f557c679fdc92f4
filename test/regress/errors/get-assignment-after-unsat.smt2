; get-assignment after an unsat answer (p and not p).
; EXPECT: unsat
; EXPECT: (error "Last solver call not satisfiable")
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(assert (! p :named n))
(assert (not p))
(check-sat)
(get-assignment)
