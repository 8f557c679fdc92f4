; An array over Bool indices is its reads at true and at false, so arrays
; told apart only through functions, never by an array equality, are
; counted: (Array Bool Bool) has four values (four arrays fit, five do
; not), and two arrays over Bool indices that agree at true and at false
; are equal, whatever the element sort. Indices may be atoms or ites:
; under s, (< x y) and the ite read both places, under (not s) one place
; twice. A store at p keeps the arrays' agreement at (not p). Unsat
; answers by hand proof, z3 and cvc5 agreeing; the sat ones have no model
; in this logic. Last, arrays known at an index only through arrays
; weakly equivalent to them: stores at p into arrays that agree at (not
; p) are equal, and a store at false into c that agrees with d at true
; and at false is d's store at false.
; EXPECT: sat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: sat
; EXPECT: sat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: sat
; EXPECT: unsat
(set-logic QF_AUFLIA)
(declare-sort E 0)
(declare-fun a () (Array Bool Bool))
(declare-fun b () (Array Bool Bool))
(declare-fun d () (Array Bool Bool))
(declare-fun e () (Array Bool Bool))
(declare-fun h () (Array Bool Bool))
(declare-fun g ((Array Bool Bool)) Int)
(declare-fun u () (Array Bool E))
(declare-fun v () (Array Bool E))
(declare-fun fu ((Array Bool E)) Int)
(declare-fun m () (Array Bool Int))
(declare-fun n () (Array Bool Int))
(declare-fun fm ((Array Bool Int)) Bool)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun p () Bool)
(declare-fun s () Bool)
(declare-fun c () (Array Bool Int))
(declare-fun k () (Array Bool Int))
(push 1)
(assert (distinct (g a) (g b) (g d) (g e)))
(check-sat)
(push 1)
(assert (distinct (g a) (g b) (g d) (g e) (g h)))
(check-sat)
(pop 1)
(check-sat)
(pop 1)
(push 1)
(assert (= (select u true) (select v true)))
(assert (= (select u false) (select v false)))
(assert (not (= (fu u) (fu v))))
(check-sat)
(pop 1)
(push 1)
(assert (= (select m true) (+ (select n true) x)))
(assert (= (select m false) (select n false)))
(assert (distinct (fm m) (fm n)))
(push 1)
(assert (= x 0))
(check-sat)
(pop 1)
(check-sat)
(pop 1)
(push 1)
(assert (= (select m (< x y)) (select n (< x y))))
(assert (= (select m (ite s (>= x y) (< x y))) (select n (ite s (>= x y) (< x y)))))
(assert (distinct (fm m) (fm n)))
(push 1)
(assert (not s))
(check-sat)
(pop 1)
(check-sat)
(assert s)
(check-sat)
(pop 1)
(push 1)
(assert (= (fm m) (not (fm n))))
(assert (= (fm (store m p 1)) (not (fm (store n p 1)))))
(assert (= (select m (not p)) (select n (not p))))
(check-sat)
(pop 1)
(push 1)
(assert (= (select c (not p)) (select k (not p))))
(assert (not (= (fm (store c p x)) (fm (store k p x)))))
(check-sat)
(pop 1)
(push 1)
(assert (= (select c p) (select k (not p))))
(assert (not (= (fm (store c p x)) (fm (store k p x)))))
(check-sat)
(pop 1)
(assert (= (select c false) (select k false)))
(assert (= (select (store c false 3) true) (select k true)))
(assert (not (= (fm (store c false 3)) (fm (store k false 3)))))
(check-sat)
