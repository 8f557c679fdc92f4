; check-sat-assuming between push and pop: its literals never become a
; frame the script can see or pop.
; 1: frame 1 has (not p); with (not q), (or p q) fails: unsat.
; 2: without the literal q can be true: sat.
; 3: q assumed: sat.
; 4: pop 1 removes (not p); (not q) with p true: sat.
; 5: frame 1 now has (=> p r); (not q) forces p, hence r, against (not r):
;    unsat.
; 6: after pop 1 the same literals are satisfiable (p true, r false): sat.
; 7: frame 1 with (not p) and (not q) is unsat on its own, so it stays
;    unsat with any literal...
; 8: ...and for a plain check in it.
; 9: popping it makes the assertions satisfiable again: sat.
; 10: the level is 0 now: there is no hidden frame left to pop.
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: (error "Attempt to pop beyond the top of the stack")
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(assert (or p q))
(push 1)
(assert (not p))
(check-sat-assuming ((not q)))
(check-sat)
(check-sat-assuming (q))
(pop 1)
(check-sat-assuming ((not q)))
(push 1)
(assert (=> p r))
(check-sat-assuming ((not q) (not r)))
(pop 1)
(check-sat-assuming ((not q) (not r)))
(push 1)
(assert (not p))
(assert (not q))
(check-sat-assuming (r))
(check-sat)
(pop 1)
(check-sat)
(pop 1)
