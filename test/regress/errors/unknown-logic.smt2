; A logic name the solver does not know, as written.
; EXPECT: (error "unknown logic QF_FOO")
; EXIT: 1
(set-logic QF_FOO)
