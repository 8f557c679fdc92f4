; x < y < z <= x is a cycle of negative length (in the infinitesimal); with
; z < x + 1 instead the reals leave room: x = 0, y and z strictly between.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (((and (< x y) (< y z) (< z (+ x 1))) true))
(set-logic QF_RDL)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (< x y))
(assert (< y z))
(push 1)
(assert (<= z x))
(check-sat)
(pop 1)
(assert (< (- z x) 1))
(check-sat)
(get-value ((and (< x y) (< y z) (< z (+ x 1)))))
