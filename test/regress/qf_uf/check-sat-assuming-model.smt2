; Model answers after check-sat-assuming are those of that check.
; 1: (or a b) with (not a): the only model has a false, b true.
; 2: with (not b) instead: a true, b false.
; 3: p implies x = y, and f(x) differs from f(y), so p makes it unsat.
; 4: the plain check that follows is sat, and p is false in every model.
; 5: (not p) is consistent with everything: sat.
; EXPECT: sat
; EXPECT: (
; EXPECT:   (define-fun a () Bool
; EXPECT:     false)
; EXPECT:   (define-fun b () Bool
; EXPECT:     true)
; EXPECT: )
; EXPECT: ((a false)(b true))
; EXPECT: sat
; EXPECT: (((not b) true)(a true))
; EXPECT: ((a true)(b false))
; EXPECT: unsat
; EXPECT: sat
; EXPECT: ((p false))
; EXPECT: sat
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun a () Bool)
(declare-fun b () Bool)
(assert (or a b))
(check-sat-assuming ((not a)))
(get-model)
(get-value (a b))
(check-sat-assuming ((not b)))
(get-value ((not b) a))
(get-value (a b))
(declare-sort U 0)
(declare-fun x () U)
(declare-fun y () U)
(declare-fun f (U) U)
(declare-fun p () Bool)
(assert (=> p (= x y)))
(assert (not (= (f x) (f y))))
(check-sat-assuming (p))
(check-sat)
(get-value (p))
(check-sat-assuming ((not p)))
