; With clause elimination (":incremental" 0), eliminating b removes both
; clauses of the atom (> x 0): their resolvent is a tautology. The atom is
; still read when the model is extended to b, so the search must decide it
; and the theory must see it; left open, b got false while x got 0.
; EXPECT: sat
; EXPECT: sat
(set-option :incremental 0)
(set-option :produce-models true)
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun b () Bool)
(assert (or b (> x 0)))
(assert (or (not b) (not (> x 0))))
(check-sat)
(assert (or b (< y x)))
(check-sat)
