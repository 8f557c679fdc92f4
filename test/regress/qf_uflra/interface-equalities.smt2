; 1: x + y = 4 and x - y = 0 give x = y = 2, so f(x) = f(y), but f(x) = 1
;    and f(y) = 2: unsat.
; 2: without x - y = 0, x = 1, y = 3, f(1) = 1, f(3) = 2 is a model: sat.
; 3: f(3) = 1 and f(x) = 2 with x >= 3 need x > 3: sat (x = 4).
; 4: adding x <= 3 forces x = 3, so f(x) = f(3): unsat.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: unsat
(set-option :produce-models true)
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (= (+ x y) 4))
(push 1)
(assert (= (f x) 1))
(assert (= (f y) 2))
(push 1)
(assert (= (- x y) 0))
(check-sat)
(pop 1)
(check-sat)
(pop 1)
(assert (= (f 3.0) 1))
(assert (= (f x) 2))
(assert (>= x 3))
(check-sat)
(assert (<= x 3))
(check-sat)
