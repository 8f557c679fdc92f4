; q true, a = b = c and f true everywhere is a model: sat. The model must
; keep b and a equal when q is true; the Bool argument (= q (= c a)) of f
; and the ite under it are what bring the two apart.
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-sort V 0)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun u () V)
(declare-fun v () V)
(declare-fun f (Bool Bool U) Bool)
(declare-fun g (V) U)
(assert (f (= q (= c a)) p (ite (distinct u v) b (g v))))
(assert (xor (not (= b a)) q))
(check-sat)
