; Ghost-variable search: b occurs in no clause, only as an argument of f.
; It is still true or false, so f(b) equals f(true) or f(false); leaving b
; undecided would let the congruence solver keep f(b) apart from both.
; EXPECT: unsat
; EXPECT: sat
(set-option :ghost-vars 1)
(set-option :produce-models true)
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun f (Bool) U)
(declare-fun b () Bool)
(declare-fun c () Bool)
(push 1)
(assert (distinct (f b) (f true)))
(assert (distinct (f b) (f false)))
(check-sat)
(pop 1)
(assert (or c (distinct (f b) (f true))))
(assert (distinct (f b) (f false)))
(check-sat)
