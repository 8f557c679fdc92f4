; ite over Booleans and over an uninterpreted sort.
; 1: with p, (ite p a b) is a, so (= (ite p a b) c) gives a = c; with
;    a != c: unsat.
; 2: with not p, it is b, so b = c; together with a != c that is fine
;    (a, b = c two values): sat.
; 3: a Boolean ite: (ite p q r) with p and not q is q = false: unsat.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (= (ite p a b) c))
(assert (not (= a c)))
(push 1)
(assert p)
(check-sat)
(pop 1)
(push 1)
(assert (not p))
(check-sat)
(pop 1)
(assert (ite p q r))
(assert p)
(assert (not q))
(check-sat)
