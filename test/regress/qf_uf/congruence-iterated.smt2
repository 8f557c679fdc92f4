; f^3(a) = a and f^5(a) = a force f(a) = a:
; f^5(a) = f^2(f^3(a)) = f^2(a), so f^2(a) = a; then
; a = f^3(a) = f(f^2(a)) = f(a).
; 1: adding f(a) != a is unsat.
; 2: without f^5(a) = a, a 3-cycle a -> b -> c -> a with f(a) = b != a is a
;    model: sat.
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun f (U) U)
(assert (= (f (f (f a))) a))
(assert (not (= (f a) a)))
(push 1)
(assert (= (f (f (f (f (f a))))) a))
(check-sat)
(pop 1)
(check-sat)
