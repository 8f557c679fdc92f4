; Two :named annotations with the same name.
; EXPECT: (error "name n already exists")
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(declare-fun q () Bool)
(assert (! p :named n))
(assert (! q :named n))
