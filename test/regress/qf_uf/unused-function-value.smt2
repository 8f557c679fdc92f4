; Preprocessing removes every application of f5 (the ite has equal
; branches once c4 = c3 and p1 = true), so no solver sees it. Sat; the
; model must still give its applications values (get-value answered the
; application itself).
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U0 0)
(declare-fun p1 () Bool)
(declare-fun c3 () U0)
(declare-fun c4 () U0)
(declare-fun f5 (Bool U0) Bool)
(assert p1)
(assert (= c4 c3))
(assert (ite (f5 p1 c4) (f5 true c3) p1))
(check-sat)
