; Equality chains.
; 1: a = b, b = c, c = d and a != d: transitivity gives a = d: unsat.
; 2: either path a = b = c or a = e = c gives a = c, so with a != c both
;    disjuncts fail: unsat.
; 3: a = b and c = d with a != d: the classes {a, b} and {c, d} can be
;    different values: sat.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun d () U)
(declare-fun e () U)
(push 1)
(assert (= a b))
(assert (= b c))
(assert (= c d))
(assert (not (= a d)))
(check-sat)
(pop 1)
(push 1)
(assert (or (and (= a b) (= b c)) (and (= a e) (= e c))))
(assert (not (= a c)))
(check-sat)
(pop 1)
(assert (= a b))
(assert (= c d))
(assert (not (= a d)))
(check-sat)
