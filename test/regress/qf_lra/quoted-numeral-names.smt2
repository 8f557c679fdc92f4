; |5| and |0| are symbols, not the numerals 5 and 0: declaring them is
; allowed whether or not the numerals were used before, and each stays a
; variable of its own.
; EXPECT: sat
; EXPECT: (
; EXPECT:   (define-fun |5| () Real
; EXPECT:     3.0)
; EXPECT:   (define-fun |0| () Real
; EXPECT:     (- 1.0))
; EXPECT: )
(set-logic QF_LRA)
(assert (< 5.0 6.0))
(declare-fun |5| () Real)
(declare-fun |0| () Real)
(assert (= |5| 3.0))
(assert (= (+ |0| 5.0) 4.0))
(assert (< |5| 5.0))
(check-sat)
(get-model)
