; With clause elimination (":incremental" 0), p1 is eliminated at the first
; check, where it stands only in the clause of its assumption. The assertion
; that follows passes p1 to f11, so the theory reads p1's value; left
; eliminated, p1 was never decided, and the model gave f11's table for p1
; true while p1 got false: (= p2 (distinct 1.25 (f11 p1 x8 x8))) was false.
; EXPECT: sat
; EXPECT: sat
(set-option :incremental 0)
(set-logic QF_UFLRA)
(set-option :produce-models true)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun x8 () Real)
(declare-fun f11 (Bool Real Real) Real)
(check-sat-assuming ((not p1)))
(assert (= p2 (distinct 1.25 (f11 p1 x8 x8))))
(check-sat)
