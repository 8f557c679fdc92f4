; Integer difference constraints through an uninterpreted function.
; 1: x - y >= 1, y - x >= 0: unsat.
; 2: f(x) - f(y) >= 1 forces f(x) != f(y), so x != y; with x - y <= 0 and
;    y - x <= 0 that is impossible: unsat.
; 3: f(x) - f(y) >= 1 with x - y <= 1, y - x <= 0 leaves x = y + 1: sat.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (((- x y) 1))
(set-option :produce-models true)
(set-logic QF_UFIDL)
(declare-fun f (Int) Int)
(declare-fun x () Int)
(declare-fun y () Int)
(push 1)
(assert (>= (- x y) 1))
(assert (>= (- y x) 0))
(check-sat)
(pop 1)
(assert (>= (- (f x) (f y)) 1))
(push 1)
(assert (<= (- x y) 0))
(assert (<= (- y x) 0))
(check-sat)
(pop 1)
(assert (<= (- x y) 1))
(assert (<= (- y x) 0))
(check-sat)
(get-value ((- x y)))
