; The assertion reads back the element it writes, so n32 holds in every
; model (an equality over reals, which the search meets as inequalities).
; EXPECT: sat
; EXPECT: ((n32 true))
(set-logic QF_AUFLRA)
(declare-sort I0 0)
(declare-fun x7 () Real)
(declare-fun c11 () I0)
(declare-fun c18 () (Array I0 Bool))
(declare-fun r0 () Real)
(assert (select (store c18 c11 (! (= x7 r0) :named n32)) c11))
(check-sat)
(get-assignment)
