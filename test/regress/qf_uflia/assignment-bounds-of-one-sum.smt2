; Named comparisons of a popped frame, with models off: the value follows
; from the bounds that one sum gets, with the search's atoms over it.
; b1: x <= 5 holds. b2: n < 2 or n > 5, so not 2 < n < 4. b3: x < (f y) < x.
; b4: 2y > 2 and y < 2 leave no integer. b5: its second disjunct is true.
; EXPECT: sat
; EXPECT: ((b1 false) (b2 false) (b3 false) (b4 false) (b5 true))
(set-option :produce-models false)
(set-option :global-declarations true)
(set-logic QF_UFLIA)
(declare-fun n () Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun f (Int) Int)
(push 1)
(assert (! (= x 7) :named b1))
(assert (! (and (> n 2) (< n 4)) :named b2))
(assert (! (< x (f y) x) :named b3))
(assert (! (and (> (* 2 y) 2) (< y 2)) :named b4))
(assert (! (or (> (+ x 1) 6) (= (f y) (f y))) :named b5))
(pop 1)
(assert (<= x 5))
(assert (or (< n 2) (> n 5)))
(check-sat)
(get-assignment)
