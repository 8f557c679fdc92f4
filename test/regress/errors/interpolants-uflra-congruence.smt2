; The combination of uninterpreted functions and arithmetic has no theory
; interpolants: a clear error after the unsat answer, not an internal failure.
; EXPECT: unsat
; EXPECT: (error "Interpolants of theory lemmas are not supported for logic QF_UFLRA")
; EXIT: 1
(set-option :produce-interpolants true)
(set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun x () Real)
(declare-fun y () Real)
(assert (! (= (f x) 1) :named a1))
(assert (! (= x y) :named a2))
(assert (! (= (f y) 2) :named b1))
(check-sat)
(get-interpolants a1 a2)
