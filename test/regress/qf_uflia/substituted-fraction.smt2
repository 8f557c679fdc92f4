; (f c) is solved for from the first equality, (f c) = ((mod m 7) - 2) / 4,
; and the value of m makes that value a numeral.
; 1: m = 3: (mod 3 7) = 3 = 2 + 4 (f c) asks for (f c) = 1/4: unsat.
; 2: m = 0 with div: (div 0 7) = 0 asks for (f c) = -1/2: unsat.
; 3: m = 6: (f c) = 1: sat.
; The fraction stood as a numeral of the equality solver, which nothing
; refuted: sat with (f c) = 1/4.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UFLIA)
(declare-fun c () Int)
(declare-fun m () Int)
(declare-fun f (Int) Int)
(push 1)
(assert (= (mod m 7) (+ 2 (* 4 (f c)))))
(assert (= m 3))
(check-sat)
(pop 1)
(push 1)
(assert (= (div m 7) (+ 2 (* 4 (f c)))))
(assert (= m 0))
(check-sat)
(pop 1)
(assert (= (mod m 7) (+ 2 (* 4 (f c)))))
(assert (= m 6))
(check-sat)
