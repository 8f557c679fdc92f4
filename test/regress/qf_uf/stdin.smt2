; The same script on standard input (commands run as they arrive): p and
; (not p) is unsat; after the pop p alone is sat.  Commands after exit do
; not run, so the last check-sat writes nothing.
; INPUT: stdin
; EXPECT: unsat
; EXPECT: sat
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(push 1)
(assert (not p))
(check-sat)
(pop 1)
(check-sat)
(exit)
(check-sat)
