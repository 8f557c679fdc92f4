; A second definition of the same name in the same scope.
; EXPECT: (error "define-fun failed")
; EXIT: 1
(set-logic QF_UF)
(define-fun t () Bool true)
(define-fun t () Bool false)
