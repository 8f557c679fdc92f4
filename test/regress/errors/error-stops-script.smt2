; Answers before an error stay written; nothing after the error runs.
; 1: p alone: sat. Then an undeclared sort ends the script, so the second
; check-sat (which would be unsat) writes nothing.
; EXPECT: sat
; EXPECT: (error "Unknown return sort V of g")
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat)
(declare-fun g () V)
(assert (not p))
(check-sat)
