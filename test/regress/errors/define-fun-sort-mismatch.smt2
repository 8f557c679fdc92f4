; The body is Bool but the declared sort is U; the message names the body's
; sort first and ends with a line break inside the quotes.
; EXPECT: (error "define-fun term and return sort do not match: Bool and U
; EXPECT: ")
; EXIT: 1
(set-logic QF_UF)
(declare-sort U 0)
(define-fun g () U true)
