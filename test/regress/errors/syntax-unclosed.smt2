; An unclosed command on the last line (line 6, no line break after it):
; the parser reports the end of file there and nothing runs, not even the
; complete set-logic before it.
; EXPECT: At line 6: syntax error, unexpected end of file, expecting ')'
; EXIT: 1
(set-logic QF_UF) (assert (and true true)