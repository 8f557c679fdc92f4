; An assertion must be Boolean; a has sort U.
; EXPECT: (error "Top-level assertion sort must be Bool, got U")
; EXIT: 1
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(assert a)
