; Both checks are sat (q of f of anything may be true). At the second
; check b is true, so the argument (distinct (distinct x y) b) becomes
; (= x y), an equality whose negation gets an enode only then; the opaque
; Bool term made at the first check must keep its role. Internal error
; "Term has no enode" at the second check.
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UF)
(declare-sort U 0)
(declare-sort V 0)
(declare-const x U)
(declare-const y U)
(declare-const b Bool)
(declare-fun f (Bool) V)
(declare-fun q (V) Bool)
(assert (or (q (f b)) (q (f (distinct (distinct x y) b)))))
(check-sat)
(assert b)
(check-sat)
