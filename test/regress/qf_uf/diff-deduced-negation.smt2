; f5(p1) is false by congruence with f5(true) = false when p1 is true, and
; f5(f5 p1) forces f5(false) true; either way (= false (f5 p1)) is
; f5-applied to a value that contradicts one of the assertions:
; p1 true: f5 p1 = f5 true = false, so (= false (f5 p1)) is true and
;   f5(true) must hold, but f5(true) = false.
; p1 false: f5 p1 = f5 false; if it is true then f5(f5 p1) = f5(true) = false
;   contradicts the first assertion; if it is false then f5(f5 p1) = f5(false)
;   = false, again a contradiction.
; A deduced-false predicate must still move its negation when asserted.
; EXPECT: unsat
(set-logic QF_UF)
(declare-fun p1 () Bool)
(declare-fun f5 (Bool) Bool)
(assert (f5 (f5 p1)))
(assert (f5 (= false (f5 p1))))
(assert (= (f5 true) false))
(check-sat)
