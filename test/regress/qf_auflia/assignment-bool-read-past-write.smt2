; A Bool read past a write at an index that may be the read's, named in a
; popped frame: n1 is true whether c11 is c12 (the written true) or not (the
; asserted read of c19); n2 holds whether or not c11 is c12.
; EXPECT: sat
; EXPECT: ((n1 true) (n2 true))
(set-option :global-declarations true)
(set-logic QF_AUFLIA)
(declare-sort I0 0)
(declare-fun c11 () I0)
(declare-fun c12 () I0)
(declare-fun c13 () I0)
(declare-fun c19 () (Array I0 Bool))
(push 1)
(assert (! (select (store c19 c12 true) c11) :named n1))
(assert (! (or (select (store (store c19 c13 false) c12 true) c11) (not (select c19 c11)) (= c11 c13)) :named n2))
(pop 1)
(assert (select c19 c11))
(check-sat)
(get-assignment)
