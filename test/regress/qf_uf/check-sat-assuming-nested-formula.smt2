; A literal is a symbol or its negation, not a formula: (and a b) is
; refused, and the error names the term by its head.
; EXPECT: (error "check-sat-assuming expects a Boolean symbol or its negation, got (and ...)")
; EXIT: 1
(set-logic QF_UF)
(declare-fun a () Bool)
(declare-fun b () Bool)
(check-sat-assuming ((and a b)))
(check-sat)
