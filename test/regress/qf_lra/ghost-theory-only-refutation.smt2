; Ghost-variable search: the clause (or (> x 1) (> y 1)) holds only theory
; atoms, and nothing propagates them; only the theory, once one of them is
; chosen, sees the contradiction with x + y < 1 and x, y >= 0. The clause
; must count for its atoms although it arrives before they are declared to
; the theory.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
(set-option :ghost-vars 1)
(set-option :produce-models true)
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (or (> x 1) (> y 1)))
(assert (>= x 0))
(assert (>= y 0))
(push 1)
(assert (< (+ x y) 1))
(check-sat)
(pop 1)
(check-sat)
(assert (< x 1))
(check-sat)
