; Arrays of Bool elements obey read over write at another index and
; store over store at one index, as arrays of any other element sort do:
; unsat three times. The Bool reads were unknown to the equality and array
; solvers, so each check answered sat.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
(set-logic QF_AX)
(declare-sort I 0)
(declare-const i I)
(declare-const j I)
(declare-const b Bool)
(declare-const a (Array I Bool))
(push 1)
(assert (distinct i j))
(assert (not (= (select (store a i b) j) (select a j))))
(check-sat)
(pop 1)
(push 1)
(assert (not (= (store (store a i b) i b) (store a i b))))
(check-sat)
(pop 1)
(push 1)
(assert (not (= (store (store a i false) i b) (store a i b))))
(check-sat)
(pop 1)
