; A graph kept for a state of the equality classes was taken back after
; the Egraph had popped below that state and grown its undo stack back to
; the same size (reanalysed signatures), so the classes differed: asked to
; explain an equality of terms in different classes, the extensionality
; check failed with an internal error. The lookahead search with the deep
; score is the order of decisions that met it. Satisfiable: n5 = n3 = 1,
; n4 = 0, c9 holding 0 at 1 and 2 elsewhere.
; EXPECT: sat
; EXPECT: sat
(set-option :pure-lookahead 1)
(set-option :lookahead-score-deep 1)
(set-logic QF_ALIA)
(declare-fun p1 () Bool)
(declare-fun n3 () Int)
(declare-fun n4 () Int)
(declare-fun n5 () Int)
(declare-fun c9 () (Array Int Int))
(assert (= 2 (select c9 (select c9 n5))))
(assert (= c9 (store (store c9 n3 n4) n5 (- n4))))
(assert (distinct 3 (ite p1 1 n3) (+ (select c9 n5) (div n4 3))))
(check-sat)
; The witness above is one (QF_ALIA answers give no model to check).
(assert (and (= n5 1) (= n3 1) (= n4 0) (= (select c9 1) 0) (= (select c9 0) 2)))
(check-sat)
