; The connectives cannot be rebound by let.
; EXPECT: (error "Names marked as no scoping cannot be overloaded with let variables: and")
; EXIT: 1
(set-logic QF_UF)
(declare-fun p () Bool)
(assert (let ((and p)) and))
