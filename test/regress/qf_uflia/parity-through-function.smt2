; Integer reasoning across an uninterpreted function.
; 1: f(x) = 2y and f(x) = 2z + 1: even equals odd, unsat.
; 2: f(x) = 2y, f(w) = 2z + 1 and x = w: the same after congruence, unsat.
; 3: without x = w, f(x) and f(w) differ: sat, with integral values and
;    f(x) even, f(w) odd.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (((f x) 0)((f w) 1))
(set-option :produce-models true)
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun w () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(push 1)
(assert (= (f x) (* 2 y)))
(assert (= (f x) (+ (* 2 z) 1)))
(check-sat)
(pop 1)
(assert (= (f x) (* 2 y)))
(assert (= (f w) (+ (* 2 z) 1)))
(assert (<= 0 (f x) 1))
(assert (<= 0 (f w) 1))
(push 1)
(assert (= x w))
(check-sat)
(pop 1)
(check-sat)
(get-value ((f x) (f w)))
