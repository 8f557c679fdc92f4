; Arrays over integers decided together with integer arithmetic.
; 1: b = store(a, i, 2y + 1) and b[i] = 2z: odd equals even, unsat.
; 2: b = store(a, i, 5), j = i + 1 - 1 (so j = i) and b[j] != 5: unsat by
;    read over write once the index terms are equal.
; 3: b = store(a, i, 5) and b[j] = 4 with j = i + 1: sat; the model is
;    refused in array logics, and the script goes on.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (error "Model computation not supported for the used theory yet!")
; EXPECT: (error "Model computation not supported for the used theory yet!")
(set-option :produce-models true)
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(push 1)
(assert (= b (store a i (+ (* 2 y) 1))))
(assert (= (select b i) (* 2 z)))
(check-sat)
(pop 1)
(assert (= b (store a i 5)))
(push 1)
(assert (= j (- (+ i 1) 1)))
(assert (not (= (select b j) 5)))
(check-sat)
(pop 1)
(assert (= j (+ i 1)))
(assert (= (select b j) 4))
(check-sat)
(get-model)
(get-value (j))
