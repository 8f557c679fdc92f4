; Assertions follow push and pop; declarations stay.
; 1: p and not p: unsat.
; 2: after pop 1 only p is left: sat.
; 3: push 2 adds q = (not p) and then q; with p that is unsat.
; 4: pop 2 takes both away: p alone, sat.
; 5: push 0 and pop 0 change nothing: still sat.
; 6: x = y declared inside a popped scope, used after it, with f(x) != f(y):
;    x = y is gone, so sat.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert p)
(push 1)
(assert (not p))
(check-sat)
(pop 1)
(check-sat)
(push 2)
(assert (= q (not p)))
(assert q)
(check-sat)
(pop 2)
(check-sat)
(push 0)
(pop 0)
(check-sat)
(declare-sort U 0)
(push 1)
(declare-fun x () U)
(declare-fun y () U)
(assert (= x y))
(pop 1)
(declare-fun f (U) U)
(assert (not (= (f x) (f y))))
(check-sat)
