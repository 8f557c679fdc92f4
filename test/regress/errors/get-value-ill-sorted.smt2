; A get-value term without a value (1 is no constant of QF_UF) is an error,
; not left out of the answer.
; EXPECT: sat
; EXPECT: (error "Error parsing the term (and ...)")
; EXIT: 1
(set-logic QF_UF)
(declare-const p Bool)
(declare-const q Bool)
(assert q)
(check-sat)
(get-value ((and p 1) q))
