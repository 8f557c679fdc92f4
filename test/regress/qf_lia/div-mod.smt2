; div and mod are Euclidean: x = k * (div x k) + (mod x k) with
; 0 <= mod x k < |k|, also for a negative divisor.
; 1: x = -7 gives div x 2 = -4 and mod x 2 = 1, div x -2 = 4.
; 2: mod x -3 is never negative.
; 3: mod x 3 = 2 and div x 3 = -1 give x = -1.
; EXPECT: sat
; EXPECT: (((div x 2) (- 4))((mod x 2) 1)((div x (- 2)) 4)((mod x (- 2)) 1))
; EXPECT: unsat
; EXPECT: sat
; EXPECT: ((x (- 1)))
(set-option :produce-models true)
(set-logic QF_LIA)
(declare-fun x () Int)
(push 1)
(assert (= x (- 7)))
(check-sat)
(get-value ((div x 2) (mod x 2) (div x (- 2)) (mod x (- 2))))
(pop 1)
(push 1)
(assert (< (mod x (- 3)) 0))
(check-sat)
(pop 1)
(assert (= (mod x 3) 2))
(assert (= (div x 3) (- 1)))
(check-sat)
(get-value (x))
