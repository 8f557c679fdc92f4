; get-value before any check-sat: the solver is not in a satisfiable state.
; EXPECT: (error "Command get-value called, but solver is not in SAT state")
; EXIT: 1
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun p () Bool)
(get-value (p))
