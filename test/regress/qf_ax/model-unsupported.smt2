; Model requests in QF_AX are answered with an error response and the
; script goes on.
; 1: b = store(a, j, v) with a read of b at i: sat; get-model, get-value
;    and get-assignment follow (the assignment needs no model).
; 2: a read over the store at its own index differs from the stored value:
;    unsat, so the later commands did run.
; EXPECT: sat
; EXPECT: (error "Model computation not supported for the used theory yet!")
; EXPECT: (error "Model computation not supported for the used theory yet!")
; EXPECT: ((p true))
; EXPECT: unsat
(set-option :produce-models true)
(set-option :produce-assignments true)
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-fun a () (Array I E))
(declare-fun b () (Array I E))
(declare-fun i () I)
(declare-fun j () I)
(declare-fun v () E)
(push 1)
(assert (= b (store a j v)))
(assert (! (= (select b i) v) :named p))
(check-sat)
(get-model)
(get-value ((select b i)))
(get-assignment)
(pop 1)
(assert (not (= (select (store a i v) i) v)))
(check-sat)
