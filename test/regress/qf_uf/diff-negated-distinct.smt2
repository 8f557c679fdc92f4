; p true with a = b (so the three are not distinct) and f(true) different
; from b is a model: sat. The check stopped with an internal error about
; a negated distinct reaching the equality solver.
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun p () Bool)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (Bool) U)
(assert (and (xor p (distinct a b c)) (distinct b (f p))))
(check-sat)
