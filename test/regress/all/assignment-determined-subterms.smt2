; Named subterms that the search never sees, in a logic without models.
; n1: the substitution e := f makes it (= (select a f) (select a f)), true.
; n2: a conjunct of an assertion; n3: asserted false as written (the
; search sees its atom with mod taken out).
; n4: under the value the search gave r, both sides read one element; it
; comes from a popped frame, named for good by :global-declarations.
; n5: a free constant that occurs nowhere else has no value to answer.
; n6: the search makes s false, so the assertion holds through its else
; branch (its atom, with mod taken out, is not n6).
; EXPECT: sat
; EXPECT: sat
; EXPECT: ((n1 true) (n2 true) (n3 false) (n4 true) (n5 unknown) (n6 true))
(set-option :global-declarations true)
(set-logic ALL)
(declare-sort I 0)
(declare-sort E 0)
(declare-fun a () (Array I E))
(declare-fun b () (Array Int Bool))
(declare-fun e () I)
(declare-fun f () I)
(declare-fun c () E)
(declare-fun d () E)
(declare-fun k () Int)
(declare-fun m () Int)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun r () Bool)
(declare-fun s () Bool)
(assert (= e f))
(assert (or p (! (= (select a e) (select a f)) :named n1)))
(assert (and (! (= k 0) :named n2) (select b k)))
(assert (= false (! (< m (mod k 7)) :named n3)))
(push 1)
(assert (! (= (ite r c d) (ite (not r) d c)) :named n4))
(assert r)
(check-sat)
(pop 1)
(assert (or true (! q :named n5)))
(assert (select (store b 5 (not s)) 5))
(assert (ite s r (! (<= (mod m 3) k) :named n6)))
(check-sat)
(get-assignment)
