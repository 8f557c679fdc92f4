; distinct is pairwise.
; 1: (distinct a b c) with a = c: unsat.
; 2: three pairwise different Booleans do not exist (only two values): unsat.
; 3: two different Booleans: p = true, q = false: sat.
; 4: distinct a b with f(a) = f(b): f need not be injective: sat.
; 5: distinct a b c with f(a) = f(b) = f(c) = a: sat (a, b, c three values,
;    f constant a).
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(push 1)
(assert (distinct a b c))
(assert (= a c))
(check-sat)
(pop 1)
(push 1)
(assert (distinct p q r))
(check-sat)
(pop 1)
(push 1)
(assert (distinct p q))
(check-sat)
(pop 1)
(push 1)
(assert (distinct a b))
(assert (= (f a) (f b)))
(check-sat)
(pop 1)
(assert (distinct a b c))
(assert (= (f a) a))
(assert (= (f b) a))
(assert (= (f c) a))
(check-sat)
