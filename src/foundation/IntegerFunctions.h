// Integer functions on integer-valued FastRationals.
//
// The arithmetic code uses them to normalise coefficients. Arguments must be
// integers (only their numerators are read); results are new values, in word
// form whenever they fit. The word paths work on 64-bit intermediates and
// unsigned magnitudes; everything else is computed by GMP into the per-thread
// scratch integer FastRational::temp and converted from there.
#pragma once

#include "foundation/FastRational.h"

#include <vector>

namespace tallisk {

// Greatest common divisor of the numerators, never negative; gcd(0, x) = |x|.
FastRational gcd(FastRational const& a, FastRational const& b);
// Least common multiple of the numerators, never negative; 0 when either is 0.
FastRational lcm(FastRational const& a, FastRational const& b);
// lcm for machine integers; only int is provided.
template <typename T> FastRational lcm(T a, T b) {
    static_assert(sizeof(T) == 0, "lcm is provided for int only");
    return FastRational();
}
template <> FastRational lcm<int>(int a, int b);
// The integer floor(n / d). Throws std::domain_error when d is 0.
FastRational fastrat_fdiv_q(FastRational const& n, FastRational const& d);
// The nearest integer to x, halves rounded up: floor(x + 1/2).
FastRational fastrat_round_to_int(FastRational const& x);
// n / d for a d that divides n. Throws std::domain_error when d is 0.
FastRational divexact(FastRational const& n, FastRational const& d);
// The least common multiple of the denominators of the values (1 for none).
FastRational get_multiplicand(std::vector<FastRational> const& values);

} // namespace tallisk
