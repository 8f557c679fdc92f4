; f false everywhere satisfies the assertion: sat. The model must agree
; with itself: the value of (>= x y) that selects f's table entry is the
; one the arithmetic values give. The unused definition of d changes the
; order in which terms are made.
; EXPECT: sat
(set-logic QF_UFLRA)
(declare-fun p () Bool)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun f (Bool) Bool)
(define-fun d () Real y)
(assert (not (f (xor (>= x y) p))))
(check-sat)
