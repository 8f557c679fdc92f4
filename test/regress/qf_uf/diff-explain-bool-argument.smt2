; f true everywhere satisfies both assertions: sat. The check stopped
; with an internal error about explaining a literal; both arguments of f
; are Boolean terms built from equalities.
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun f (Bool Bool) Bool)
(assert (f true (= (not p2) (= b a))))
(assert (f (distinct p1 (= p2 p1)) (ite p2 p1 p2)))
(check-sat)
