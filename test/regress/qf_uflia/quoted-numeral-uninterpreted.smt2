; Symbols of an uninterpreted sort named |0| and |3| may be declared although
; the Int numerals 0 (made with the logic) and 3 exist.
; EXPECT: sat
(set-logic QF_UFLIA)
(declare-sort U 0)
(declare-fun |0| () U)
(declare-fun a () U)
(declare-fun f (Int) U)
(assert (= a (f 3)))
(declare-fun |3| () U)
(assert (= a |3|))
(assert (distinct |0| |3|))
(check-sat)
