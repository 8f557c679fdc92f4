; Named terms that only theory facts decide, without models. k1..k6 are
; named in a popped frame, so the search never sees them: a remainder by 7
; is never -2 (k1) and one by 5 never above 10 (k2); x mod -100 is x mod
; 100 (k3) and one by -3 at most 2 (k5); (ite (not p) c4 c3) is
; (ite p c3 c4) (k4); x mod 1 is 0 (k6). k7: the asserted ite over a
; condition that is false once p1 is replaced by true forces its else
; branch. k8, k9: each xor's other side holds, once by a read of a write
; at its own index (p1), once since a remainder by 4 is never 5. k10: an
; asserted read of a write at its own index is the written element. k11:
; a conjunction over the negation of an asserted read.
; EXPECT: sat
; EXPECT: ((k1 true) (k2 false) (k3 true) (k4 true) (k5 true) (k6 true) (k7 true) (k8 false) (k9 false) (k10 true) (k11 false))
(set-option :global-declarations true)
(set-logic QF_ALIA)
(declare-fun n4 () Int)
(declare-fun n5 () Int)
(declare-fun n6 () Int)
(declare-fun n8 () Int)
(declare-fun n10 () Int)
(declare-fun n11 () Int)
(declare-fun n12 () Int)
(declare-fun c3 () Int)
(declare-fun c4 () Int)
(declare-fun p () Bool)
(declare-fun p1 () Bool)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Bool))
(push 1)
(assert (! (distinct (mod n4 7) (- 2)) :named k1))
(assert (! (> (mod n10 5) 10) :named k2))
(assert (! (= (mod n8 (- 100)) (mod n8 100)) :named k3))
(assert (! (= (ite p c3 c4) (ite (not p) c4 c3)) :named k4))
(assert (! (<= (mod n5 (- 3)) 2) :named k5))
(assert (! (= (select a (mod n6 1)) (select a 0)) :named k6))
(pop 1)
(assert p1)
(assert (ite (select (store b n11 p1) 3) false (! (< n12 (select a n12)) :named k7)))
(assert (xor (! (> n11 (select a 0)) :named k8) (select (store b n12 p1) n12)))
(assert (xor (! (> n12 (select a 1)) :named k9) (distinct (mod n11 4) 5)))
(assert (select (store b n11 (! (distinct n4 0 n5) :named k10)) n11))
(assert (select b (+ n4 5)))
(assert (ite (! (and (not (select b (+ n4 5))) p1) :named k11) p1 true))
(check-sat)
(get-assignment)
