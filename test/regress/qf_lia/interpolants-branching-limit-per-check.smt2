; The branch limit while interpolants are produced holds for one check: the
; first check spends all of it on a problem that branching cannot refute
; (x <= y <= z <= x, x even, y odd), and the check after the pop still
; branches to its answer (2x + 3y = 5 with 0 <= y <= 1 needs a branch).
; Ten thousand branches take minutes in a sanitizer build.
; LABEL: slow
; EXPECT: unknown
; EXPECT: sat
; EXPECT: ((x 1)(y 1))
(set-option :produce-interpolants true)
(set-option :produce-models true)
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun a () Int)
(declare-fun b () Int)
(push 1)
(assert (and (<= x y) (<= y z) (<= z x)))
(assert (= x (* 2 a)))
(assert (= y (+ (* 2 b) 1)))
(check-sat)
(pop 1)
(assert (= (+ (* 2 x) (* 3 y)) 5))
(assert (and (<= 0 y) (<= y 1)))
(check-sat)
(get-value (x y))
