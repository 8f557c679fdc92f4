; Named and unnamed assertions: the core lists the names of the named ones
; it needs, one per line, in the order the terms were made; the unnamed
; (= y x) is needed but has no name, q is not needed. The full core prints
; the needed terms themselves.
; EXPECT: unsat
; EXPECT: (
; EXPECT: a1
; EXPECT: a2
; EXPECT: )
; EXPECT: (
; EXPECT: (= y z)
; EXPECT: (= y x)
; EXPECT: (not (= (f x) (f z)))
; EXPECT: )
(set-option :produce-unsat-cores true)
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun f (U) U)
(declare-const x U)
(declare-const y U)
(declare-const z U)
(declare-const q Bool)
(assert (! (= y z) :named a1))
(assert (= y x))
(assert (! q :named a3))
(assert (! (not (= (f x) (f z))) :named a2))
(check-sat)
(get-unsat-core)
(set-option :print-cores-full true)
(get-unsat-core)
