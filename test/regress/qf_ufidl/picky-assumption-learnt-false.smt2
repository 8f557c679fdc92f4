; p is asserted false in the frame and assumed true: unsat whatever the
; rest. In the picky lookahead search a learnt clause made the assumption's
; literal false below its level; the node was closed with an empty level
; left open, the levels held were then taken for the path's prefix without
; the assumption, and the search answered sat with p false.
; EXPECT: unsat
(set-option :picky 1)
(set-logic QF_UFIDL)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(declare-fun x4 () Int)
(declare-fun x5 () Int)
(declare-fun x6 () Int)
(declare-fun p () Bool)
(declare-fun f (Int) Int)
(assert (> (ite (<= (f x2) 5) x6 x4) 8))
(push 1)
(assert (not p))
(assert (xor (and (= (- (f x3) (+ x5 2)) 0) (<= (- x3 x6 2) 5)) p))
(check-sat-assuming (p))
