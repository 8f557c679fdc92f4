; The search may make x3 <= -(2^63 - 1) true (asking for models after each
; check steers it there); x1, x4 and others must then lie below -2^63, and
; their values are given exactly rather than answered unknown.
; EXPECT: sat
; EXPECT: sat
; EXPECT: sat
(set-logic QF_IDL)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(declare-fun x4 () Int)
(declare-fun x5 () Int)
(check-sat)
(assert true)
(assert (and (distinct x1 x3 x2) (or (<= x4 1) (distinct x3 x2))))
(assert (or (<= x5 1) (= x5 x3)))
(check-sat)
(assert (and (not (<= x2 x1)) (> (ite (<= x3 (- 9223372036854775807)) x1 x3) x4)))
(check-sat)
