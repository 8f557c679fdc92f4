; set-logic succeeds once; the second names the logic already set.
; EXPECT: (error "logic has already been set to QF_UF")
; EXIT: 1
(set-logic QF_UF)
(set-logic QF_UF)
