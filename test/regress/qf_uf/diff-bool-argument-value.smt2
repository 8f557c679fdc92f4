; a and b differ, so (distinct a b) is true and f(true) = c is a model
; (f false anything): sat at both checks. The model's table for f must
; test its Bool parameter against true and false, not against an
; abstract value of sort Bool.
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(declare-fun f (Bool) U)
(assert (distinct a b))
(check-sat)
(assert (= c (f (distinct a b))))
(check-sat)
