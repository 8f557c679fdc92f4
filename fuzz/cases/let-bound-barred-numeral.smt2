; A let may bind the symbol |5|; the numeral 5 in its body is still five
; (the checker once read it as the bound value and rejected a good model).
(set-logic QF_LIA)
(declare-fun n4 () Int)
(assert (= (let ((v7 3) (|5| n4)) (div n4 5)) 2))
(assert (> n4 9))
(check-sat)
