; Parity without bounds while interpolants are produced: x = 2y, z = x + 1,
; z = 2w make z odd and even. Branching alone never ends here (every bound
; leaves a rational solution); the answer is unsat, and the interpolants
; state divisibility over the shared variables: x even (A: x = 2y), then
; z + 1 even (A: x = 2y and z = x + 1).
; 2: a sat check in the same mode, with a model checked.
; EXPECT: unsat
; EXPECT: ((= 0 (mod x 2))
; EXPECT:  (= 0 (mod (+ 1 z) 2)))
; EXPECT: sat
(set-option :produce-interpolants true)
(set-option :produce-models true)
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(declare-fun w () Int)
(push 1)
(assert (! (= x (* 2 y)) :named a1))
(assert (! (= z (+ x 1)) :named a2))
(assert (! (= z (* 2 w)) :named b1))
(check-sat)
(get-interpolants a1 a2)
(pop 1)
(assert (= x (* 2 y)))
(assert (= z (+ x 1)))
(assert (= z (+ (* 2 w) 1)))
(check-sat)
