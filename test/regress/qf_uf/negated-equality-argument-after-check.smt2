; A negated equality as a Bool argument, deduced before the search asserts
; it: its negation must still join the opposite constant, or congruence over
; f9 misses that both applications have equal arguments.
; EXPECT: sat
; EXPECT: sat
(set-option :produce-models true)
(set-logic QF_UF)
(declare-sort U0 0)
(declare-const p2 Bool)
(declare-fun p3 () Bool)
(declare-fun c4 () U0) (declare-fun c5 () U0) (declare-fun c6 () U0)
(declare-const c7 U0) (declare-const c8 U0)
(declare-fun f9 (Bool U0 Bool) Bool)
(declare-fun f11 (U0 U0) Bool)
(assert (=> (f9 true c6 false) p2))
(assert (not (= p2 p3)))
(push 1)
(assert (f11 c8 (ite (= c8 c4) (ite (= (= p3 p2) (= c4 c8)) c7 c5) c7)))
(check-sat)
(assert (f9 true c6 (not (! (= c5 c7) :named n1))))
(check-sat)
