; Both checks are sat: f8, f9 and f10 are free, so each assertion only
; fixes a value of a function. The model of the second check must print:
; parameter names of the function tables never clash with names made for
; an earlier model.
; EXPECT: sat
; EXPECT: sat
(set-logic QF_UFLRA)
(declare-sort U0 0)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun c4 () U0)
(declare-fun x5 () Real)
(declare-fun x6 () Real)
(declare-fun x7 () Real)
(declare-fun f8 (Bool Bool Bool) U0)
(declare-fun f9 (Real Real U0) Real)
(declare-fun f10 (Bool Real Real) Bool)
(assert (and (= (f8 p2 p1 p2) c4) (f10 p2 x7 x6)))
(check-sat)
(assert (= x6 (f9 x6 x5 c4)))
(check-sat)
