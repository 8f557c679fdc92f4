; Congruence over unary and binary functions.
; 1: a = b gives f(a) = f(b), so f(a) != f(b) is unsat.
; 2: a = b and c = c give g(a,c) = g(b,c), so distinct is unsat.
; 3: g(a,c) and g(c,a) are different applications; nothing forces them
;    equal (take g(a,c) and g(c,a) as two different values): sat.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(declare-fun g (U U) U)
(assert (= a b))
(push 1)
(assert (not (= (f a) (f b))))
(check-sat)
(pop 1)
(push 1)
(assert (distinct (g a c) (g b c)))
(check-sat)
(pop 1)
(assert (distinct (g a c) (g c a)))
(check-sat)
