; Sat at both checks: p1 and p3 true, p2 false and f true everywhere
; satisfy every assertion (f(true, false) and f(true, true) are the only
; entries needed). The first check must not leave anything behind that
; makes the second unsat; asked once, the whole set is sat.
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun p3 () Bool)
(declare-fun f (Bool Bool) Bool)
(assert (f p3 (=> p1 p2)))
(assert (not (= p3 p2)))
(check-sat)
(assert p1)
(assert (f true (=> (f p3 p3) (f p1 p2))))
(assert p3)
(check-sat)
