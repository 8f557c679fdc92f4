; While interpolants are produced there are no cuts, and x <= y <= z <= x
; with x = 2a and y = 2b + 1 (x = y, one even, one odd) is not refuted by
; branching nor by the divisibility of the equalities (x = y is implied by
; inequalities only). Branching stops at its limit and the answer is
; unknown instead of a search that never ends. Ten thousand branches take
; minutes in a sanitizer build, so the script runs with the slow suites.
; LABEL: slow
; EXPECT: unknown
(set-option :produce-interpolants true)
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun a () Int)
(declare-fun b () Int)
(assert (and (<= x y) (<= y z) (<= z x)))
(assert (= x (* 2 a)))
(assert (= y (+ (* 2 b) 1)))
(check-sat)
