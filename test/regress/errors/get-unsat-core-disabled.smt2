; get-unsat-core without :produce-unsat-cores.
; EXPECT: unsat
; EXPECT: (error "Option to produce proofs has not been set, skipping this command ...")
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(assert (! p :named n))
(assert (not p))
(check-sat)
(get-unsat-core)
