; Named terms of a popped frame that the search never saw, read under the
; learnt substitution x := y + 3 (or y := x - 3) without building their
; rewrites. n1 and n7 become y >= -1 and its negation, in the normal form of
; an atom of the search (true by the assertions); n2 that of w < 0.25 under
; z := 2w; n3 is 2y + 6 = 2y, false; n4 reads one element on both sides,
; false; n5 and n6 hold for every y.
; EXPECT: sat
; EXPECT: ((n1 true) (n7 false) (n2 true) (n3 false) (n4 false) (n5 true) (n6 true))
(set-option :global-declarations true)
(set-logic ALL)
(declare-fun a () (Array Int Int))
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Real)
(declare-fun w () Real)
(declare-fun p () Bool)
(assert (= x (+ y 3)))
(assert (= z (* 2.0 w)))
(assert (or p (< w 0.25)))
(assert (or p (>= y (- 1))))
(push 1)
(assert (! (>= x 2) :named n1))
(assert (! (< (* 2 x) 4) :named n7))
(assert (! (< (* 4.0 z) 2.0) :named n2))
(assert (! (= (+ x x) (* 2 y)) :named n3))
(assert (! (> (select a x) (select a (+ y 3))) :named n4))
(assert (! (<= (* 2 x) (+ 7 (* 2 y))) :named n5))
(assert (! (>= (+ (* 3 x) 1) (* 3 y)) :named n6))
(pop 1)
(assert (not p))
(check-sat)
(get-assignment)
