; Declarations live in the logic and outlive pop (definitions made by
; define-fun do not): after the pop, a declares again with the same sort
; and is the same constant, f can be defined anew, and a declaration of a
; under another sort is refused.
; EXPECT: sat
; EXPECT: ((a true))
; EXPECT: unsat
; EXPECT: (error "Symbol `a` has conflicting definitions")
; EXIT: 1
(set-option :produce-models true)
(set-logic QF_UF)
(push 1)
(declare-fun a () Bool)
(define-fun f () Bool a)
(assert f)
(pop 1)
(declare-fun a () Bool)
(define-fun f () Bool (not a))
(assert a)
(check-sat)
(get-value (a))
(assert f)
(check-sat)
(declare-sort U 0)
(declare-fun a () U)
