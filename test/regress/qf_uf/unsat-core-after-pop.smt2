; The second contradiction (b and not b) arises in frame 0 while its clauses
; are added, after a proof of false that rested on a popped frame: the core
; is the new one. Right after the pop no core is available.
; EXPECT: unsat
; EXPECT: (
; EXPECT: n2
; EXPECT: n1
; EXPECT: )
; EXPECT: unsat
; EXPECT: (
; EXPECT: n3
; EXPECT: n4
; EXPECT: )
; EXPECT: (error "Unsat core cannot be extracted if solver is not in UNSAT state")
; EXIT: 1
(set-option :produce-unsat-cores true)
(set-logic QF_UF)
(declare-const a Bool)
(declare-const b Bool)
(assert (! (not a) :named n1))
(push 1)
(assert (! a :named n2))
(check-sat)
(get-unsat-core)
(pop 1)
(assert (! b :named n3))
(assert (! (not b) :named n4))
(check-sat)
(get-unsat-core)
(push 1)
(pop 1)
(get-unsat-core)
