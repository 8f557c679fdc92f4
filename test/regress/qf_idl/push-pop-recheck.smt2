; x - y <= 0 with x - y >= 1 is unsat; after the pop x - y <= 0 alone is sat,
; and the same frame pushed again is unsat again.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (<= (- x y) 0))
(push 1)
(assert (>= (- x y) 1))
(check-sat)
(pop 1)
(check-sat)
(push 1)
(assert (> x y))
(check-sat)
(pop 1)
(check-sat)
