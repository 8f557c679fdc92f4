; A literal of check-sat-assuming must be Boolean: x has sort U. The
; check before it runs; nothing after the error does.
; EXPECT: sat
; EXPECT: (error "check-sat-assuming expects a Boolean symbol or its negation, got x of sort U")
; EXIT: 1
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun x () U)
(declare-fun a () Bool)
(check-sat-assuming (a))
(check-sat-assuming (a (not x)))
(check-sat)
