; x1 - x4 > 4 and x2 <= x3 refute both sides of the disjunction: unsat.
; The root's theory check deduced both literals false without propagating
; them; the clause turned up false one level higher (an empty level of the
; empty frame's assumption) with no literal at that level, and the
; lookahead search's conflict analysis ran off the start of the trail
; (sat with a clause left false, then a crash).
; EXPECT: unsat
(set-option :picky 1)
(set-logic QF_RDL)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(declare-fun x3 () Real)
(declare-fun x4 () Real)
(assert (or (<= (+ x3 7.5) x2) (not (>= 8 (- x4 x1)))))
(assert (> (- x1 x4) 4))
(assert (<= x2 x3))
(push 1)
(assert true)
(check-sat)
