; get-assertions parses but is not a command of the interpreter.
; EXPECT: (error "Unknown command encountered: get-assertions")
; EXIT: 1
(set-logic QF_UF)
(get-assertions)
