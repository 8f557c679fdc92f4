; A simplify that finds frame 0 false after a popped frame was answered
; unsat: the core rests on the proof of that simplify, not on the earlier
; proof of false (whose only assertion was popped), which gave an empty core.
; EXPECT: unsat
; EXPECT: (
; EXPECT: a1
; EXPECT: )
; EXPECT: unsat
; EXPECT: (
; EXPECT: a3
; EXPECT: )
(set-option :produce-unsat-cores true)
(set-logic QF_UF)
(declare-const p Bool)
(declare-const q Bool)
(push 1)
(assert (! false :named a1))
(check-sat)
(get-unsat-core)
(pop 1)
(assert (! q :named a2))
(assert (! (and p false) :named a3))
(simplify)
(check-sat)
(get-unsat-core)
