; 2^53 + 1 and 2^53 are distinct integers: x - y cannot be at least the one
; and at most the other. Then x - y = 2^53 + 1 is satisfiable exactly.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (((- x y) 9007199254740993))
(set-logic QF_IDL)
(declare-fun x () Int)
(declare-fun y () Int)
(push 1)
(assert (>= (- x y) 9007199254740993))
(assert (<= (- x y) 9007199254740992))
(check-sat)
(pop 1)
(assert (>= (- x y) 9007199254740993))
(assert (<= (- x y) 9007199254740993))
(check-sat)
(get-value ((- x y)))
