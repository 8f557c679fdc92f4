; A return sort that was never declared.
; EXPECT: (error "Unknown return sort U of f")
; EXIT: 1
(set-logic QF_UF)
(declare-fun f () U)
