; Three pigeons in two holes: p_i_j says pigeon i sits in hole j.
; Propositional only; run under QF_UF, whose terms include the Booleans.
; Each pigeon needs a hole and no hole takes two pigeons. By counting, three
; pigeons need three holes: unsat. Dropping pigeon 2's clause leaves two
; pigeons for two holes (0 in hole 0, 1 in hole 1): sat.
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-fun p00 () Bool)
(declare-fun p01 () Bool)
(declare-fun p10 () Bool)
(declare-fun p11 () Bool)
(declare-fun p20 () Bool)
(declare-fun p21 () Bool)
(assert (or p00 p01))
(assert (or p10 p11))
(assert (not (and p00 p10)))
(assert (not (and p00 p20)))
(assert (not (and p10 p20)))
(assert (not (and p01 p11)))
(assert (not (and p01 p21)))
(assert (not (and p11 p21)))
(push 1)
(assert (or p20 p21))
(check-sat)
(pop 1)
(check-sat)
