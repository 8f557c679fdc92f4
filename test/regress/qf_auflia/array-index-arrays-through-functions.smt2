; Arrays indexed by (Array Bool Bool) have four indices. Told apart only
; through functions: two arrays that agree at four different index arrays
; are equal (three leave the fourth); with three index arrays where two
; arrays of Bool elements are false, they can differ only at the fourth,
; so three such arrays cannot all differ, while without the third's
; reads fixed they can. Answers from z3 (cvc5 takes no arrays as indices)
; and by hand proof; the sat ones have no model in this logic.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_AUFLIA)
(declare-fun k1 () (Array Bool Bool))
(declare-fun k2 () (Array Bool Bool))
(declare-fun k3 () (Array Bool Bool))
(declare-fun k4 () (Array Bool Bool))
(declare-fun h ((Array Bool Bool)) Int)
(declare-fun a () (Array (Array Bool Bool) Int))
(declare-fun b () (Array (Array Bool Bool) Int))
(declare-fun f ((Array (Array Bool Bool) Int)) Int)
(declare-fun a1 () (Array (Array Bool Bool) Bool))
(declare-fun a2 () (Array (Array Bool Bool) Bool))
(declare-fun a3 () (Array (Array Bool Bool) Bool))
(declare-fun g ((Array (Array Bool Bool) Bool)) Int)
(push 1)
(assert (distinct (h k1) (h k2) (h k3) (h k4)))
(assert (= (select a k1) (select b k1)))
(assert (= (select a k2) (select b k2)))
(assert (= (select a k3) (select b k3)))
(assert (= (select a k4) (select b k4)))
(assert (not (= (f a) (f b))))
(check-sat)
(pop 1)
(push 1)
(assert (distinct (h k1) (h k2) (h k3)))
(assert (= (select a k1) (select b k1)))
(assert (= (select a k2) (select b k2)))
(assert (= (select a k3) (select b k3)))
(assert (not (= (f a) (f b))))
(check-sat)
(pop 1)
(assert (distinct (h k1) (h k2) (h k3)))
(assert (not (or (select a1 k1) (select a1 k2) (select a1 k3))))
(assert (not (or (select a2 k1) (select a2 k2) (select a2 k3))))
(push 1)
(assert (distinct (g a1) (g a2)))
(check-sat)
(assert (not (or (select a3 k1) (select a3 k2) (select a3 k3))))
(check-sat)
(assert (distinct (g a1) (g a2) (g a3)))
(check-sat)
(pop 1)
(assert (distinct (g a1) (g a2) (g a3)))
(check-sat)
