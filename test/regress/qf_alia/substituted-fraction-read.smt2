; n = 0 makes (mod n 7) = 0 = 2 + 4 a[p], so the read a[p] would be -1/2:
; unsat. The read, solved for from the equality, took the fraction as its
; value and the answer was sat.
; EXPECT: unsat
(set-logic QF_ALIA)
(declare-const p Bool)
(declare-const n Int)
(declare-fun a () (Array Bool Int))
(assert (= (mod n 7) (+ 2 (* 4 (select a p)))))
(assert (= n 0))
(check-sat)
