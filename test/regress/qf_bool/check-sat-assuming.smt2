; check-sat-assuming checks the assertions together with its literals and
; keeps none of them. The assertions are (or a b) and (=> a c).
; 1: (not b) forces a, a forces c, but (not c) is assumed: unsat.
; 2: the literals are gone: b true satisfies both assertions: sat.
; 3: (not b) alone: a and c true: sat.
; 4: b and (not b) contradict each other: unsat.
; 5: no literals is a plain check: sat.
; 6: (not a) and (not b) falsify (or a b): unsat.
; 7: a given twice forces c against (not c): unsat.
; 8: a plain check afterwards: still sat.
; 9: under :status sat, an unsat answer gets the same remark as check-sat.
; check-sat-assuming writes its answer and no success.
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: success
; EXPECT: unsat
; EXPECT: (error "check status which says sat")
(set-option :print-success true)
(set-logic QF_UF)
(declare-fun a () Bool)
(declare-fun b () Bool)
(declare-fun c () Bool)
(assert (or a b))
(assert (=> a c))
(check-sat-assuming ((not b) (not c)))
(check-sat)
(check-sat-assuming ((not b)))
(check-sat-assuming (b (not b)))
(check-sat-assuming ())
(check-sat-assuming ((not a) (not b)))
(check-sat-assuming (a a (not c)))
(check-sat)
(set-info :status sat)
(check-sat-assuming ((not a) (not b)))
