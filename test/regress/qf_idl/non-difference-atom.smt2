; x + y <= 3 is no difference constraint: an error, not a guess.
; EXPECT: (error "Not a difference-logic constraint: (<= -3 (+ (* -1 x) (* -1 y)))")
; EXIT: 1
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (<= (+ x y) 3))
(check-sat)
