; get-model needs a satisfiable last answer; p and not p is unsat.
; EXPECT: unsat
; EXPECT: (error "Command get-model called, but solver is not in SAT state")
; EXIT: 1
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(assert (not p))
(check-sat)
(get-model)
