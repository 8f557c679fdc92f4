; One push allows one pop; the second pop is beyond the top. The check-sat
; before it runs (nothing asserted: sat), the one after does not.
; EXPECT: sat
; EXPECT: (error "Attempt to pop beyond the top of the stack")
; EXIT: 1
(set-logic QF_UF)
(push 1)
(pop 1)
(check-sat)
(pop 1)
(check-sat)
