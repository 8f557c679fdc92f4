; A check on a frame already unsat answers from the mark the first check
; left; a simplify in between must not lose that status, or the core and
; the proof are refused.
; EXPECT: unsat
; EXPECT: unsat
; EXPECT: (
; EXPECT: a
; EXPECT: b
; EXPECT: )
(set-option :produce-unsat-cores true)
(set-logic QF_UF)
(declare-const p Bool)
(assert (! p :named a))
(assert (! (not p) :named b))
(check-sat)
(simplify)
(check-sat)
(get-unsat-core)
