; Names beginning with '.' are the solver's own: ".frame1" is the activation
; literal of the first pushed frame, so a script constant of that name would
; switch the frame off. The declaration is refused and the script ends.
; EXPECT: (error "Symbol .frame1 is reserved for the solver")
; EXIT: 1
(set-logic QF_UF)
(push 1)
(declare-const .frame1 Bool)
(assert .frame1)
(check-sat)
