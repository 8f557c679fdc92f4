; ALL is read as QF_AUFLIRA: integers, reals, functions and arrays together.
; 1: an integer strictly between 0 and 1 does not exist, while a real does:
;    with n = 2k and n + 1 = 2m (n even and odd) unsat.
; 2: r = g(n) with 0 < r < 1 and n = 3: sat (r = 1/2 say).
; 3: a[n] over a store at n of 2.5 differs from 2.5: unsat.
; Models are refused, as in every logic with arrays.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (error "Model computation not supported for the used theory yet!")
; EXPECT: unsat
(set-option :produce-models true)
(set-logic ALL)
(declare-fun n () Int)
(declare-fun k () Int)
(declare-fun m () Int)
(declare-fun r () Real)
(declare-fun g (Int) Real)
(declare-fun a () (Array Int Real))
(push 1)
(assert (= n (* 2 k)))
(assert (= (+ n 1) (* 2 m)))
(check-sat)
(pop 1)
(assert (= r (g n)))
(assert (< 0.0 r 1.0))
(assert (= n 3))
(check-sat)
(get-value (r))
(assert (not (= (select (store a n 2.5) n) 2.5)))
(check-sat)
