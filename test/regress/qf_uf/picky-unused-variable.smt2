; Picky lookahead with a variable that no clause keeps: (or a b) is
; satisfied when it arrives, so b is no decision variable, yet it can sit at
; the front of the decision heap. The rounds must pass over it and branch
; on c or d.
; EXPECT: sat
(set-option :picky 1)
(set-option :do-substitutions 0)
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun a () Bool)
(declare-fun b () Bool)
(declare-fun c () Bool)
(declare-fun d () Bool)
(assert (or c d))
(assert (or (not c) (not d)))
(assert a)
(assert (or a b))
(check-sat)
