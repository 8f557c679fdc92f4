; 10 f(x) = 2 has no integer solution: f(x) would be 1/5. Over the reals
; the same equality is satisfiable.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun g (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(push 1)
(assert (= (* 10 (f x)) 2))
(check-sat)
(pop 1)
(push 1)
(assert (= y 0))
(assert (= (+ (* 2 (g x)) y) 1))
(check-sat)
(pop 1)
(assert (= (* 5 (f x)) 10))
(check-sat)
