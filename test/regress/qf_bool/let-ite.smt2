; let and ite in propositional terms.
; Propositional only; run under QF_UF, whose terms include the Booleans.
; 1: (let ((x (and a b))) (ite x c (not c))) with a, b gives c; with not c:
;    unsat.
; 2: with (not a) the let variable is false and the ite gives (not c),
;    which holds with (not c): sat.
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-fun a () Bool)
(declare-fun b () Bool)
(declare-fun c () Bool)
(assert (let ((x (and a b))) (ite x c (not c))))
(assert (not c))
(push 1)
(assert a)
(assert b)
(check-sat)
(pop 1)
(assert (not a))
(check-sat)
