; A numeral beyond the 32 bits of an option is refused, not cut to -1.
; EXPECT: 5
; EXPECT: (error "set-option failed for :random-seed: integer value out of range (-2147483648 to 2147483647)")
; EXIT: 1
(set-option :random-seed 5)
(get-option :random-seed)
(set-option :random-seed 18446744073709551617)
(get-option :random-seed)
