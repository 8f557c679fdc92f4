; A store of a Bool element either changes the array at its index or is the
; array itself, since the old value is true or false. Here the arrays are
; told apart only through functions, never by an array equality: a and its
; stores of false and true at j cannot all differ, nor a, its store of false
; at j, a store of true at k and one of true at j and k. Unsat twice; the
; stores at two indices alone leave room (sat).
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_AUFLIA)
(declare-sort I 0)
(declare-fun j () I)
(declare-fun k () I)
(declare-fun a () (Array I Bool))
(declare-fun f ((Array I Bool)) Bool)
(declare-fun g ((Array I Bool)) Int)
(push 1)
(assert (not (f a)))
(assert (f (store a j false)))
(assert (f (store a j true)))
(check-sat)
(pop 1)
(push 1)
(assert (distinct (g a) (g (store a j false)) (g (store (store a j true) k true)) (g (store a k true))))
(check-sat)
(pop 1)
(assert (distinct (g a) (g (store a j false)) (g (store a k true))))
(check-sat)
