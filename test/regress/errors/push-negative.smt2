; A negative push count.
; EXPECT: (error "Incorrect push command, value is negative.")
; EXIT: 1
(set-logic QF_UF)
(push -1)
