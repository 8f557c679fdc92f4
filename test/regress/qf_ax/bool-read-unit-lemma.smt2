; p1 and p3 are true, so both stores write c14 at true; the three arrays
; can differ only at true, where there are two values. Unsat. A read over
; write lemma whose index conditions fold away is a single Bool equality,
; which the search took for a malformed clause (an internal error).
; EXPECT: unsat
(set-logic QF_AX)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun p3 () Bool)
(declare-fun c14 () (Array Bool Bool))
(assert p1)
(assert p3)
(assert (distinct (store c14 p1 p2) c14 (store c14 p3 p1)))
(check-sat)
