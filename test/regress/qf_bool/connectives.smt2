; Boolean connectives and how their arguments group.
; Propositional only; run under QF_UF, whose terms include the Booleans.
; 1: (=> a (=> b c)) with a false holds whatever b and c are, so with
;    (not a) and (not c): sat.
; 2: (=> (=> a b) c) with (not a) is (=> true c) = c; with (not c): unsat.
; 3: = is chainable: (= a b c) is a = b and b = c; with a and (not c): unsat.
; 4: (xor a b), (xor b c) and (xor a c) cannot all hold: their sum mod 2 is
;    2(a + b + c) = 0, but three true terms sum to 1: unsat.
; 5: two of them, (xor a b) and (xor b c), hold with a = c = true,
;    b = false: sat.
; 6: (xor (xor a b) c) with a, b, c all true is false xor true = true:
;    sat.
; EXPECT: sat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-fun a () Bool)
(declare-fun b () Bool)
(declare-fun c () Bool)
(push 1)
(assert (=> a (=> b c)))
(assert (not a))
(assert (not c))
(check-sat)
(pop 1)
(push 1)
(assert (=> (=> a b) c))
(assert (not a))
(assert (not c))
(check-sat)
(pop 1)
(push 1)
(assert (= a b c))
(assert a)
(assert (not c))
(check-sat)
(pop 1)
(push 1)
(assert (xor a b))
(assert (xor b c))
(assert (xor a c))
(check-sat)
(pop 1)
(push 1)
(assert (xor a b))
(assert (xor b c))
(check-sat)
(pop 1)
(assert (xor (xor a b) c))
(assert (and a b c))
(check-sat)
