; A theory lemma only the combination derives once failed inside the
; interpolation's conflict check (internal error, exit 2).
; EXPECT: unsat
; EXPECT: (error "Interpolants of theory lemmas are not supported for logic QF_UFLRA")
; EXIT: 1
(set-option :produce-interpolants true)
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (! (and (= x y) (> (f x) 0.0)) :named a1))
(assert (! (<= (f y) 0.0) :named a2))
(check-sat)
(get-interpolants a1 a2)
