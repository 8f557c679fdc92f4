; A :status that disagrees with the answer adds an ordinary output line and
; the script goes on. p and not p is unsat while :status says sat; then p
; alone is sat while :status says unsat.
; EXPECT: unsat
; EXPECT: (error "check status which says sat")
; EXPECT: after
; EXPECT: sat
; EXPECT: (error "check status which says unsat")
(set-logic QF_UF)
(set-info :status sat)
(declare-fun p () Bool)
(push 1)
(assert p)
(assert (not p))
(check-sat)
(pop 1)
(echo "after")
(set-info :status unsat)
(assert p)
(check-sat)
