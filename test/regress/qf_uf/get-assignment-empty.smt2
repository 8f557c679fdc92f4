; get-assignment without any :named term writes ().
; p alone is satisfiable.
; EXPECT: sat
; EXPECT: ()
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat)
(get-assignment)
