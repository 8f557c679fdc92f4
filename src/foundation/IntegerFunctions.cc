/*
 * Integer gcd, lcm and division on FastRational, plus rounding and denominator clearing built on
 * them. The four basic operations compute on 32-bit words when both operands have a valid word
 * form, and otherwise on GMP numerators, with the result passing through the per-thread
 * FastRational::temp. They read numerators alone, so operands must be integers, which only
 * assertions check.
 */
#include "foundation/IntegerFunctions.h"

#include <cassert>
#include <cstdint>
#include <stdexcept>

namespace tallisk {

namespace {

// Negates in unsigned arithmetic, so INT32_MIN gives 2^31 without signed overflow.
uint32_t magnitude(int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); }

// A zero operand yields the other one, and a smaller first operand is swapped by the first step:
// (4, 6), (6, 4), (4, 2), (2, 0) gives 2.
uint32_t euclid(uint32_t a, uint32_t b) {
    while (b != 0) {
        uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

[[noreturn]] void divisionByZero(char const* where) {
    throw std::domain_error(std::string(where) + ": division by zero");
}

} // namespace

FastRational gcd(FastRational const& a, FastRational const& b) {
    assert(a.isInteger() && b.isInteger());
    if (a.wordPartValid() && b.wordPartValid()) {
        // On magnitudes, so the result is never negative and INT32_MIN % -1
        // is never evaluated; gcd(INT32_MIN, 0) = 2^31 leaves the word form.
        return FastRational(euclid(magnitude(a.num), magnitude(b.num)));
    }
    // Changes only the representation, not the value, which is why it works on const operands.
    a.ensure_mpq_valid();
    b.ensure_mpq_valid();
    mpz_gcd(FastRational::temp.get_mpz_t(), mpq_numref(a.mpq), mpq_numref(b.mpq));
    return FastRational(FastRational::temp.get_mpz_t());
}

template <> FastRational lcm<int>(int a, int b) {
    if (a == 0 || b == 0) return FastRational(0);
    uint32_t x = magnitude(a), y = magnitude(b);
    uint32_t g = euclid(x, y);
    // At most 2^62, so the product is exact in 64 bits.
    return FastRational(static_cast<unsigned long>(uint64_t(x / g) * y));
}

FastRational lcm(FastRational const& a, FastRational const& b) {
    assert(a.isInteger() && b.isInteger());
    if (a.wordPartValid() && b.wordPartValid()) return lcm<int>(a.num, b.num);
    a.ensure_mpq_valid();
    b.ensure_mpq_valid();
    mpz_lcm(FastRational::temp.get_mpz_t(), mpq_numref(a.mpq), mpq_numref(b.mpq));
    return FastRational(FastRational::temp.get_mpz_t());
}

FastRational fastrat_fdiv_q(FastRational const& n, FastRational const& d) {
    assert(n.isInteger() && d.isInteger());
    if (d.isZero()) divisionByZero("fastrat_fdiv_q");
    // INT32_MIN / -1 would overflow, so that numerator goes to GMP.
    if (n.wordPartValid() && d.wordPartValid() && n.num != INT32_MIN) {
        int32_t q = n.num / d.num;
        // Division truncates toward zero, so an inexact negative quotient is lowered by one: -7 /
        // 2 gives -3 remainder -1, hence -4.
        if (n.num % d.num != 0 && ((n.num < 0) != (d.num < 0))) --q;
        return FastRational(q);
    }
    n.ensure_mpq_valid();
    d.ensure_mpq_valid();
    mpz_fdiv_q(FastRational::temp.get_mpz_t(), mpq_numref(n.mpq), mpq_numref(d.mpq));
    return FastRational(FastRational::temp.get_mpz_t());
}

FastRational divexact(FastRational const& n, FastRational const& d) {
    assert(n.isInteger() && d.isInteger());
    if (d.isZero()) divisionByZero("divexact");
    if (n.wordPartValid() && d.wordPartValid() && !(n.num == INT32_MIN && d.num == -1)) {
        assert(n.num % d.num == 0);
        return FastRational(n.num / d.num);
    }
    n.ensure_mpq_valid();
    d.ensure_mpq_valid();
    assert(mpz_divisible_p(mpq_numref(n.mpq), mpq_numref(d.mpq)));
    // Correct only when d divides n, as mpz_divexact requires.
    mpz_divexact(FastRational::temp.get_mpz_t(), mpq_numref(n.mpq), mpq_numref(d.mpq));
    return FastRational(FastRational::temp.get_mpz_t());
}

// Computes floor(x + 1/2), so ties go up: 5/2 becomes 3 and -5/2 becomes -2.
FastRational fastrat_round_to_int(FastRational const& x) {
    FastRational y = x + FastRational(1, 2u);
    return fastrat_fdiv_q(y.get_num(), y.get_den());
}

// Least positive integer that makes every value integral when multiplied by it: 1/4 and 5/6 give
// 12. An empty vector gives 1.
FastRational get_multiplicand(std::vector<FastRational> const& values) {
    FastRational mult(1);
    for (FastRational const& v : values)
        if (!v.isInteger()) mult = lcm(mult, v.get_den());
    return mult;
}

} // namespace tallisk
