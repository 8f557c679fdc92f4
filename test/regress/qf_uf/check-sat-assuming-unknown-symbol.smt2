; A literal names a declared symbol; zz is not one, so the error response
; is that of any unknown symbol.
; EXPECT: (error "Unknown symbol `zz '")
; EXIT: 1
(set-logic QF_UF)
(declare-fun a () Bool)
(check-sat-assuming ((not a) zz))
(check-sat)
