; push and pop take a numeral: (push) is a syntax error, and nothing of the
; script runs.
; EXPECT: At line 7: syntax error, unexpected ')', expecting TK_NUM
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(push)
(assert p)
(check-sat)
