; f true everywhere satisfies the assertion: sat. f is Bool-valued, so
; every entry of its table, f(false) included, is true or false.
; EXPECT: sat
(set-logic QF_UFLRA)
(declare-fun x () Real)
(declare-fun f (Bool) Bool)
(assert (f (=> (f false) (<= x 0.0))))
(check-sat)
