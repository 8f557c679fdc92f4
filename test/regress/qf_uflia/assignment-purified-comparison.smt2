; A named comparison over a function application, with models off: the
; search knows it over the variable that stands for the application. The
; assertions force the xor's other side true, so n24 is false (z3 and cvc5:
; the assertions with n24 are unsat).
; EXPECT: sat
; EXPECT: ((n24 false))
(set-option :produce-models false)
(set-logic QF_UFLIA)
(declare-sort U0 0)
(declare-fun p1 () Bool)
(declare-fun c3 () U0)
(declare-fun n6 () Int)
(declare-fun n8 () Int)
(declare-fun f10 (Int Int Bool) Int)
(declare-fun f12 (U0) Int)
(define-fun d23 ((a21 Bool) (a22 Bool)) Bool (> (f12 c3) n8))
(assert (xor (d23 true true) (! (>= 7 (f10 0 n6 p1)) :named n24)))
(assert (d23 true true))
(check-sat)
(get-assignment)
