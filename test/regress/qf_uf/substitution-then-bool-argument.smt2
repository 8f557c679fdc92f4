; The first check learns P = (not (= b c)); at the second P is true, so
; h(P) is h(true): unsat. The negation of (= b c), an argument only from
; the second check on, never took the value true.
; EXPECT: sat
; EXPECT: unsat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun P () Bool)
(declare-fun h (Bool) U)
(assert (= P (not (= b c))))
(check-sat)
(assert (not (= (h P) (h true))))
(assert P)
(check-sat)
