; Integer problems whose rational relaxation has fractional solutions.
; 1: 2x - y = 1 and 2x + y = 1 give 4x = 2: no integer x.
; 2: 0 < 2x < 4 leaves only x = 1.
; 3: 3x + 2y = 7 with x, y >= 0 has the solution x = 1, y = 2 only.
; 4: x = 2y + 1 and x = 4z make x odd and even, with no bound on any
;    variable.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: ((x 1))
; EXPECT: sat
; EXPECT: ((x 1)(y 2))
; EXPECT: unsat
(set-option :produce-models true)
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(push 1)
(assert (<= 1 (- (* 2 x) y)))
(assert (<= (- (* 2 x) y) 1))
(assert (<= 1 (+ (* 2 x) y)))
(assert (<= (+ (* 2 x) y) 1))
(check-sat)
(pop 1)
(push 1)
(assert (< 0 (* 2 x)))
(assert (< (* 2 x) 4))
(check-sat)
(get-value (x))
(pop 1)
(push 1)
(assert (= (+ (* 3 x) (* 2 y)) 7))
(assert (>= x 0))
(assert (>= y 0))
(check-sat)
(get-value (x y))
(pop 1)
(assert (= x (+ (* 2 y) 1)))
(assert (= x (* 4 z)))
(check-sat)
