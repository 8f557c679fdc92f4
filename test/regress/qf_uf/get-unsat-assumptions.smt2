; get-unsat-assumptions after an unsat check-sat-assuming is answered with
; an error response: the solver does not yet say which literals conflict.
; EXPECT: unsat
; EXPECT: (error "Command get-unsat-assumptions is not supported yet")
; EXIT: 1
(set-logic QF_UF)
(declare-fun a () Bool)
(assert a)
(check-sat-assuming ((not a)))
(get-unsat-assumptions)
