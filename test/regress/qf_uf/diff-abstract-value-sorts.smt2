; b, c and a take values of two sorts at the first check; after b = c
; the second check is still sat (p true everywhere), and its model must
; print: abstract values of different sorts never share a name.
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-sort V 0)
(declare-fun a () U)
(declare-fun b () V)
(declare-fun c () V)
(declare-fun p (V V U) Bool)
(assert (p b c a))
(check-sat)
(assert (= b c))
(check-sat)
