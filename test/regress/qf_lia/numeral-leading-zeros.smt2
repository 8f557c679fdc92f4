; A numeral written with leading zeros is one numeral: 012 read as the two
; numerals 0 and 12 made (= x 012) the chain x = 0 = 12, answered unsat.
; EXPECT: sat
; EXPECT: ((x 12)(012 12)((+ 007 1) 8))
; EXPECT: unsat
(set-option :produce-models true)
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (= x 012))
(check-sat)
(get-value (x 012 (+ 007 1)))
(assert (distinct x 12))
(check-sat)
