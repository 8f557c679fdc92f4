; Named terms over remainders and quotients of one dividend, named in a
; popped frame so the search never sees them: x mod k is x - k (x div k)
; where that quotient exists. k1: the sum is n6 again, so the applications
; are equal; k2: the same with the divisor -5 (x mod -5 is x mod 5);
; k3, k4: n7 - 4 (n7 div 4) lies in [0, 3].
; EXPECT: sat
; EXPECT: ((k1 true) (k2 true) (k3 true) (k4 false))
(set-option :global-declarations true)
(set-logic QF_AUFLIA)
(declare-sort U0 0)
(declare-fun n6 () Int)
(declare-fun n7 () Int)
(declare-fun f10 (Int) U0)
(push 1)
(assert (! (= (f10 n6) (f10 (+ (* 3 (div n6 3)) (mod n6 3)))) :named k1))
(assert (! (= n7 (+ (mod n7 (- 5)) (* 5 (div n7 5)))) :named k2))
(assert (! (< (- n7 (* 4 (div n7 4))) 4) :named k3))
(assert (! (<= (- (* 4 (div n7 4)) n7) (- 4)) :named k4))
(pop 1)
(check-sat)
(get-assignment)
