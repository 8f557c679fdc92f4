; get-model layout: "(", then per constant two lines "  (define-fun NAME
; () SORT" and "    VALUE)", then ")". The only model of (assert a) has a
; true.
; EXPECT: sat
; EXPECT: (
; EXPECT:   (define-fun a () Bool
; EXPECT:     true)
; EXPECT: )
(set-option :produce-models true)
(set-logic QF_UF)
(declare-fun a () Bool)
(assert a)
(check-sat)
(get-model)
