// Shared helpers of the rational tests: GMP references, a check of the
// representation invariants, and operand generators at the word boundaries.
#pragma once

#include "foundation/FastRational.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tallisk {

// Read access to the representation, for the invariant checks.
struct FastRationalTestAccess {
    static int state(FastRational const& x) { return x.state; }
    static int32_t num(FastRational const& x) { return x.num; }
    static uint32_t den(FastRational const& x) { return x.den; }
    // In state 3 this rational is attached but out of date, so its value counts only when
    // mpqPartValid() holds.
    static mpq_srcptr mpq(FastRational const& x) { return x.mpq; }
};

namespace rattest {

using Access = FastRationalTestAccess;

// Gives lowest terms with a positive denominator: 6/-4 becomes -3/2. GMP tests rationals for
// equality part by part, so both sides must be in this form. The denominator must not be 0.
inline mpq_class canon(mpq_class q) {
    q.canonicalize();
    return q;
}

// The reference value of x, read from the representation that holds it.
inline mpq_class toMpq(FastRational const& x) {
    // The word form is tried first because the attached rational may be stale. The fraction is
    // built without reducing, so the result is canonical only if the word form is.
    if (x.wordPartValid()) return mpq_class(mpz_class(long(Access::num(x))), mpz_class((unsigned long)Access::den(x)));
    return mpq_class(Access::mpq(x));
}

inline bool fitsWord(mpq_class const& q) {
    // q must be canonical: 2147483648/2 would be refused here although its value, 2^30, fits.
    return mpz_fits_sint_p(q.get_num_mpz_t()) && q.get_den() <= mpz_class((unsigned long)UINT32_MAX);
}

// Every invariant of the representation, and the value equal to ref.
inline ::testing::AssertionResult matches(FastRational const& x, mpq_class const& ref) {
    int s = Access::state(x);
    // The state is a set of bits: 1 for a valid word form, 2 for an attached rational, 4 for that
    // rational being valid. At least one form must be valid, and 4 needs 2, which leaves these
    // four.
    if (s != 1 && s != 3 && s != 6 && s != 7) return ::testing::AssertionFailure() << "state " << s;
    if (x.wordPartValid()) {
        int32_t n = Access::num(x);
        uint32_t d = Access::den(x);
        mpz_class g;
        mpz_class zn(static_cast<long>(n)), zd(static_cast<unsigned long>(d));
        mpz_gcd(g.get_mpz_t(), zn.get_mpz_t(), zd.get_mpz_t());
        // gcd(0, d) is d, so zero passes only as 0/1. A denominator of 0 is tested apart because
        // gcd(1, 0) is also 1.
        if (d == 0 || g != 1) return ::testing::AssertionFailure() << "word form " << n << "/" << d << " not canonical";
    }
    if (x.mpqPartValid()) {
        mpq_class q(Access::mpq(x));
        if (q != canon(q) || q.get_den() <= 0) return ::testing::AssertionFailure() << "GMP form not canonical";
        if (x.wordPartValid() && q != toMpq(x))
            return ::testing::AssertionFailure() << "forms disagree: " << q << " vs " << toMpq(x);
    }
    mpq_class v = toMpq(x);
    // The value alone decides the form, in both directions: 1/4294967295 must have a valid word
    // form, 1/4294967296 must not.
    if (x.wordPartValid() != fitsWord(v))
        return ::testing::AssertionFailure() << v << (x.wordPartValid() ? " in word form" : " not in word form");
    if (v != ref) return ::testing::AssertionFailure() << "value " << v << ", expected " << ref;
    return ::testing::AssertionSuccess();
}

// A value of q in one of the representations a computation can leave:
// variant 0 as read from text (state 1 or 6), 1 with the GMP form made valid
// too (7), 2 with a stale rational attached (3).
inline FastRational make(mpq_class const& q, int variant = 0) {
    FastRational x(q.get_str().c_str());
    if (variant == 1) {
        x.ensure_mpq_valid();
    } else if (variant == 2 && x.wordPartValid()) {
        // This number is far past the word limits, so y starts with a rational of its own.
        // Assigning the word value x leaves that rational attached but stale. A q that does not
        // fit words skips this branch and comes back as in variant 0.
        FastRational y("123456789012345678901234567890");
        y = x;
        return y;
    }
    return x;
}

inline mpz_class bigInt(std::mt19937_64& rng, int bits) {
    mpz_class z((unsigned long)rng());
    z <<= 64;
    z += (unsigned long)rng();
    // Keeps the top bits of 128 random ones, giving 0 to 2^bits - 1; for bits = 33 the shift is
    // 95. bits must not exceed 128, or the shift count turns negative.
    z >>= 128 - bits;
    return z;
}

// Random values, mixed: small, next to the int32 and uint32 limits, full
// 32-bit words, and well past them.
inline mpq_class randomValue(std::mt19937_64& rng) {
    // Both ends are included: pick(-3, 3) adds 0 to 6 to -3. hi must not be below lo.
    auto pick = [&](long lo, long hi) { return lo + long(rng() % uint64_t(hi - lo + 1)); };
    auto signs = [&](mpz_class z) { return (rng() & 1) ? mpz_class(-z) : z; };
    // The shifts need a 64-bit long. 46341 is the smallest number whose square, 2147488281, passes
    // INT32_MAX. The moduli used as indexes below must match the table lengths, 7 and 5.
    static const long nearNum[] = {INT32_MAX, INT32_MIN, 1L << 30, 1L << 31, -(1L << 31) - 1, 65536, 46341};
    static const long nearDen[] = {UINT32_MAX, 1L << 32, 1L << 31, INT32_MAX, 65536};
    mpz_class n, d(1);
    switch (rng() % 7) {
    case 0:
        n = pick(-60, 60), d = pick(1, 60);
        break;
    case 1:
        n = nearNum[rng() % 7] + pick(-3, 3), d = (rng() & 1) ? 1 : pick(1, 7);
        break;
    case 2:
        n = (rng() & 1) ? mpz_class(pick(-60, 60)) : mpz_class(nearNum[rng() % 7] + pick(-3, 3));
        // The smallest possible result is 65536 - 3, so d stays positive.
        d = nearDen[rng() % 5] + pick(-3, 3);
        break;
    case 3:
        // Setting the low bit keeps d from being 0.
        n = long(int32_t(rng())), d = (unsigned long)(uint32_t(rng()) | 1u);
        break;
    case 4:
        // bigInt can return 0, so 1 is added to make d a legal denominator.
        n = signs(bigInt(rng, int(pick(33, 90)))), d = bigInt(rng, int(pick(1, 70))) + 1;
        break;
    case 5:
        // d keeps its initial 1, so this case yields integers.
        n = (rng() & 1) ? mpz_class(long(int32_t(rng()))) : signs(bigInt(rng, int(pick(32, 70))));
        break;
    default:
        n = pick(-1000, 1000), d = pick(1, 1000);
        break;
    }
    // n and d may share factors, such as 6/4, and must be reduced before the value serves as a
    // reference.
    return canon(mpq_class(n, d));
}

// Values at and next to the representation boundaries.
inline std::vector<mpq_class> boundaryValues() {
    // Many entries are neighbours across a limit: 2147483647 fits the word form, 2147483648 does
    // not, and 2147483648/4294967295 fails by its numerator alone. 4611686018427387904 is 2^62,
    // the square of -2147483648.
    std::vector<std::string> texts = {"0",
                                      "1",
                                      "-1",
                                      "2",
                                      "-2",
                                      "1/2",
                                      "-1/2",
                                      "7/2",
                                      "-7/2",
                                      "32768",
                                      "65536",
                                      "-65536",
                                      "65537",
                                      "46341",
                                      "2147483647",
                                      "2147483646",
                                      "-2147483648",
                                      "-2147483647",
                                      "2147483648",
                                      "-2147483649",
                                      "4294967295",
                                      "4294967296",
                                      "1/4294967295",
                                      "-1/4294967295",
                                      "1/4294967294",
                                      "2147483647/4294967295",
                                      "-2147483648/4294967295",
                                      "-2147483648/4294967293",
                                      "1/2147483648",
                                      "-1/2147483648",
                                      "1/4294967296",
                                      "2147483648/4294967295",
                                      "3/2147483648",
                                      "4611686018427387904",
                                      "-4611686018427387904",
                                      "18446744073709551617/3",
                                      "-1/18446744073709551616"};
    std::vector<mpq_class> out;
    for (auto const& t : texts) out.push_back(canon(mpq_class(t)));
    return out;
}

} // namespace rattest
} // namespace tallisk
