; Four links of at least 5e18 each: x - v >= 2e19 needs values more than 64
; bits apart, so the solver answers unknown rather than risk a wrapped sum;
; values cannot be asked for then.
; EXPECT: unknown
; EXPECT: (error "Command get-value called, but solver is not in SAT state")
; EXIT: 1
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun w () Int)
(declare-fun v () Int)
(assert (>= (- x y) 5000000000000000000))
(assert (>= (- y z) 5000000000000000000))
(assert (>= (- z w) 5000000000000000000))
(assert (>= (- w v) 5000000000000000000))
(check-sat)
(get-value (x))
