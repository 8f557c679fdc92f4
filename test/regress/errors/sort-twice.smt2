; A sort name declared twice.
; EXPECT: (error "sort U already declared")
; EXIT: 1
(set-logic QF_UF)
(declare-sort U 0)
(declare-sort U 0)
