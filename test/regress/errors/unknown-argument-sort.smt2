; An argument sort that was never declared.
; EXPECT: (error "Undefined sort U in function f")
; EXIT: 1
(set-logic QF_UF)
(declare-fun f (U) Bool)
