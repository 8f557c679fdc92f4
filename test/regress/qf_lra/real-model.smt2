; Real values in models and get-value answers are Real literals: whole
; numbers carry ".0", negative values and fractions are applications.
; EXPECT: sat
; EXPECT: (
; EXPECT:   (define-fun x () Real
; EXPECT:     5.0)
; EXPECT:   (define-fun y () Real
; EXPECT:     (- 5.0))
; EXPECT:   (define-fun z () Real
; EXPECT:     (/ 1.0 3.0))
; EXPECT:   (define-fun w () Real
; EXPECT:     (/ (- 7.0) 2.0))
; EXPECT:   (define-fun o () Real
; EXPECT:     0.0)
; EXPECT: )
; EXPECT: ((x 5.0)(y (- 5.0))(z (/ 1.0 3.0))((+ x w) (/ 3.0 2.0))(o 0.0))
(set-option :produce-models true)
(set-logic QF_LRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(declare-fun w () Real)
(declare-fun o () Real)
(assert (= x 5))
(assert (= (+ x y) 0))
(assert (= (* 3 z) 1))
(assert (= w (- 3.5)))
(assert (and (<= o 0) (>= o 0)))
(check-sat)
(get-model)
(get-value (x y z (+ x w) o))
