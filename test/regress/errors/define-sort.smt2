; define-sort parses but is not a command of the interpreter.
; EXPECT: (error "Unknown command encountered: define-sort")
; EXIT: 1
(set-logic QF_UF)
(define-sort S () Bool)
