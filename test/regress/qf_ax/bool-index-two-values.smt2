; A Bool index has two values: p and (not p) are true and false in some
; order, so a[p] and a[(not p)] are a[true] and a[false]. Unsat.
; EXPECT: unsat
(set-logic QF_AX)
(declare-fun p () Bool)
(declare-fun a () (Array Bool Bool))
(assert (not (= (select a p) (select a (not p)))))
(assert (= (select a true) (select a false)))
(check-sat)
