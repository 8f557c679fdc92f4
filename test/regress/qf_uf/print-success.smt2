; With :print-success, set-option (stored before it notifies), set-logic,
; declare-fun, assert, push and pop each write success; check-sat writes its
; answer. q alone is satisfiable.
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: success
; EXPECT: sat
; EXPECT: success
(set-option :print-success true)
(set-logic QF_UF)
(declare-fun q () Bool)
(push 1)
(assert q)
(check-sat)
(pop 1)
