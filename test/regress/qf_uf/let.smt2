; let binds in parallel and shadows.
; 1: (let ((p q) (q p)) (and p (not q))) swaps the names: it means
;    (and q (not p)); asserted with p it is unsat.
; 2: nested lets: the inner x is (f x_outer) = f(a), so the body says
;    f(a) = b; with f(a) != b: unsat.
; 3: (let ((x b)) (= x b)) is simply true; next to it (= a b), and with
;    b = c the chain a = b = c contradicts a != c: unsat.
; 4: the swap alone with q and not p: sat.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (U) U)
(declare-fun p () Bool)
(declare-fun q () Bool)
(push 1)
(assert (let ((p q) (q p)) (and p (not q))))
(assert p)
(check-sat)
(pop 1)
(push 1)
(assert (let ((x a)) (let ((x (f x))) (= x b))))
(assert (not (= (f a) b)))
(check-sat)
(pop 1)
(push 1)
(assert (and (let ((x b)) (= x b)) (= a b)))
(assert (= b c))
(assert (not (= a c)))
(check-sat)
(pop 1)
(assert (let ((p q) (q p)) (and p (not q))))
(check-sat)
