; Defined functions are expanded at their uses.
; 1: imp(p, q) = (or (not p) q); with p and not q it is false: unsat.
; 2: twice(a) = f(f(a)); twice(a) = b and f(a) = a give b = f(f(a)) = f(a)
;    = a; with a != b: unsat.
; 3: a constant definition: k = a, so (= k a) holds; with f(k) != f(a)
;    congruence fails: unsat.
; 4: a definition made in a popped scope is gone, so the name can be
;    defined again with another body: h(p) = not p, asserted with p: unsat.
; 5: the same with (not p): sat.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun f (U) U)
(declare-fun p () Bool)
(declare-fun q () Bool)
(define-fun imp ((x Bool) (y Bool)) Bool (or (not x) y))
(define-fun twice ((x U)) U (f (f x)))
(define-fun k () U a)
(push 1)
(assert (imp p q))
(assert p)
(assert (not q))
(check-sat)
(pop 1)
(push 1)
(assert (= (twice a) b))
(assert (= (f a) a))
(assert (not (= a b)))
(check-sat)
(pop 1)
(push 1)
(assert (not (= (f k) (f a))))
(check-sat)
(pop 1)
(push 1)
(define-fun h ((x Bool)) Bool x)
(pop 1)
(define-fun h ((x Bool)) Bool (not x))
(push 1)
(assert (h p))
(assert p)
(check-sat)
(pop 1)
(assert (h p))
(assert (not p))
(check-sat)
