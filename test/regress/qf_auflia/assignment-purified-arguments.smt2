; Named reads and applications whose arguments preprocessing replaces by
; variables (a sum as an index or argument, a connective as a Bool
; argument): the search knows the replaced form. k1: the ite is false unless
; the read holds; k2: the read at n4, which equals n3 + 1, is false; k3, k4:
; equal to asserted terms (and arguments in another order). Checked by z3
; and cvc5: each negated value is unsat with the assertions.
; EXPECT: sat
; EXPECT: ((k1 true) (k2 false) (k3 true) (k4 true))
(set-option :global-declarations true)
(set-logic QF_AUFLIA)
(declare-sort U0 0)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun n2 () Int)
(declare-fun n3 () Int)
(declare-fun n4 () Int)
(declare-fun c6 () (Array Int Bool))
(declare-fun g (Int) U0)
(declare-fun q (Bool) Bool)
(declare-fun u () U0)
(assert (ite (not (select c6 (+ n3 n3 n2))) (! (select c6 (+ n3 n3 n2)) :named k1) p1))
(assert (= n4 (+ n3 1)))
(assert (not (select c6 n4)))
(assert (= (g (* 2 n2)) u))
(assert (q (and p1 p2)))
(push 1)
(assert (! (select c6 (+ n3 1)) :named k2))
(assert (! (= u (g (* 2 n2))) :named k3))
(assert (! (q (and p2 p1)) :named k4))
(pop 1)
(check-sat)
(get-assignment)
