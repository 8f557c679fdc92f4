; Division by a term that is not a constant, here deep inside an
; assertion after earlier commands ran (found by fuzzing).
; EXPECT: sat
; EXPECT: (error "Term Only division by constant is permitted in linear arithmetic! is non-linear")
; EXIT: 1
(set-logic QF_LRA)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(assert (> x1 0.0))
(check-sat)
(push 1)
(assert (not (= (/ (* 20 x1) (* (- 38) x2)) 33)))
(check-sat)
