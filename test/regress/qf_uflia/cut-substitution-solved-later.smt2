; y := x rebuilds f(y) as f(x), so the substitution f(x) := 3 f(y) + w leads
; back to its key and is cut; its equality stays and the next round solves
; it as f(x) = 2. That later value must still be kept (once lost, f(x) was
; free: f(x) = 0 in the model, and f(x) /= 2 below was sat).
; EXPECT: sat
; EXPECT: (((f x) 2)((f y) 2)(w (- 4)))
; EXPECT: ((a1 true) (a2 true) (a3 true))
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (((f x) 2))
(set-option :produce-models true)
(set-option :produce-assignments true)
(set-logic QF_UFLIA)
(declare-fun f (Int) Int)
(declare-const x Int)
(declare-const y Int)
(declare-const w Int)
(assert (! (= y x) :named a1))
(assert (! (= (f x) (+ (* 3 (f y)) w)) :named a2))
(assert (! (= w (- 4)) :named a3))
(check-sat)
(get-value ((f x) (f y) w))
(get-assignment)
(push 1)
(assert (not (= (f x) 2)))
(check-sat)
(pop 1)
(check-sat)
(get-value ((f x)))
