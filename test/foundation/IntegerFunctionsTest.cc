/*
 * Compares integer operations on FastRational values with GMP. Operands are drawn as GMP numbers,
 * turned into FastRational by make with a variant number from 0 to 2, and each result goes through
 * matches against a reference that GMP computed. checkPair holds the checks for two operands and
 * is fed both by a fixed list crossed with itself and by a seeded generator. Rounding and the
 * common multiple of denominators have reference loops of their own, and a table of literal
 * results and a test of zero divisors complete the set.
 */
#include "foundation/IntegerFunctions.h"

#include "RationalTestSupport.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using rattest::make;
using rattest::matches;

// Integers: small, next to the int32 limits, full words, and past them.
mpz_class randomInteger(std::mt19937_64& rng) {
    // 46341 is the smallest integer whose square passes INT32_MAX (46341 * 46341 = 2147488281),
    // and 65536 squared is exactly 2^32, so products of these values leave the 32-bit range.
    static const long near[] = {INT32_MAX, INT32_MIN, 1L << 31, -(1L << 31) - 1, 65536, 65537, 46341, 1L << 30};
    switch (rng() % 5) {
    case 0:
        return mpz_class(long(rng() % 41) - 20);
    case 1:
        // The offset runs from -3 to 3, so a pick of INT32_MAX gives 2147483644 to 2147483650, on
        // both sides of the limit. The sum is taken in long, where it cannot wrap.
        return mpz_class(near[rng() % 8] + long(rng() % 7) - 3);
    case 2:
        return mpz_class(long(int32_t(rng())));
    case 3: {
        mpz_class z = rattest::bigInt(rng, 32 + int(rng() % 40));
        return (rng() & 1) ? mpz_class(-z) : z;
    }
    default:
        // The shift of 0 to 30 bits spreads the magnitudes: 0 keeps a full word, 30 leaves only -2
        // to 1.
        return mpz_class(long(int32_t(rng()) >> (rng() % 31)));
    }
}

// Written as text because the last value, 2^64 + 1, fits no built-in 64-bit type.
std::vector<mpz_class> boundaryIntegers() {
    std::vector<mpz_class> out;
    for (char const* t : {"0",
                          "1",
                          "-1",
                          "2",
                          "-2",
                          "6",
                          "-4",
                          "7",
                          "12",
                          "-18",
                          "65536",
                          "65537",
                          "-65536",
                          "46341",
                          "2147483647",
                          "-2147483647",
                          "-2147483648",
                          "2147483648",
                          "-2147483649",
                          "4294967295",
                          "4294967296",
                          "-4611686018427387904",
                          "18446744073709551617"})
        out.push_back(mpz_class(t));
    return out;
}

// gcd, lcm, floor quotient and exact quotient of (a, b) against GMP.
void checkPair(mpz_class const& a, mpz_class const& b, int va, int vb) {
    // The callers run thousands of pairs, so the trace attaches operands and variants to a failure
    // reported below.
    SCOPED_TRACE(a.get_str() + ", " + b.get_str() + " variants " + std::to_string(va) + std::to_string(vb));
    FastRational const x = make(mpq_class(a), va), y = make(mpq_class(b), vb);
    mpz_class r;
    mpz_gcd(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    EXPECT_TRUE(matches(gcd(x, y), mpq_class(r)));
    mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    EXPECT_TRUE(matches(lcm(x, y), mpq_class(r)));
    // GMP itself fails on a zero divisor, so the reference quotient can only be formed for b != 0.
    // ZeroDivisorsThrow covers the other case.
    if (b != 0) {
        // Rounds toward negative infinity, which differs from C++ division when the signs differ:
        // -18 by 7 gives -3, not -2.
        mpz_fdiv_q(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        EXPECT_TRUE(matches(fastrat_fdiv_q(x, y), mpq_class(r)));
        // Exact division needs a dividend that b divides, so one is built by multiplying, and a is
        // the answer: 12 * -18 = -216, and -216 / -18 = 12.
        mpz_class product = a * b;
        EXPECT_TRUE(matches(divexact(make(mpq_class(product), va), y), mpq_class(a)));
    }
    if (a.fits_sint_p() && b.fits_sint_p()) {
        // r was overwritten by the quotient above, so the lcm is computed again. It may exceed int
        // although both arguments fit: 65536 and 65537 give 4295032832.
        mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        EXPECT_TRUE(matches(lcm<int>(int(a.get_si()), int(b.get_si())), mpq_class(r)));
    }
}

// Both operand orders and all nine variant pairs are covered: 23 * 23 * 9 = 4761 calls.
TEST(IntegerFunctionsTest, BoundaryPairsAgreeWithGmp) {
    auto values = boundaryIntegers();
    for (auto const& a : values)
        for (auto const& b : values)
            for (int va = 0; va < 3; ++va)
                for (int vb = 0; vb < 3; ++vb) checkPair(a, b, va, vb);
}

TEST(IntegerFunctionsTest, RandomPairsAgreeWithGmp) {
    std::mt19937_64 rng(1107);
    // Stops at the first failing pair instead of repeating similar reports.
    for (int i = 0; i < 5000 && !HasFailure(); ++i)
        checkPair(randomInteger(rng), randomInteger(rng), int(rng() % 3), int(rng() % 3));
}

TEST(IntegerFunctionsTest, RoundToIntAgreesWithGmp) {
    std::mt19937_64 rng(42);
    std::vector<mpq_class> values = rattest::boundaryValues();
    for (int i = 0; i < 4000; ++i) values.push_back(rattest::randomValue(rng));
    for (auto const& q : values) {
        // floor(q + 1/2) = floor((2 num + den) / (2 den))
        mpz_class r, n = 2 * q.get_num() + q.get_den(), d = 2 * q.get_den();
        // Halves go up: -3/2 gives n = -4, d = 4 and so -1, while 5/2 gives n = 12, d = 4 and so
        // 3.
        mpz_fdiv_q(r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
        EXPECT_TRUE(matches(fastrat_round_to_int(make(q, int(rng() % 3))), mpq_class(r))) << q;
    }
}

TEST(IntegerFunctionsTest, GetMultiplicandAgreesWithGmp) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 500; ++i) {
        std::vector<FastRational> values;
        // Starting from 1 makes the reference right for an empty vector too, which occurs when
        // count is 0.
        mpz_class ref(1);
        int count = int(rng() % 6);
        for (int k = 0; k < count; ++k) {
            mpq_class q = rattest::randomValue(rng);
            values.push_back(make(q, int(rng() % 3)));
            // Folds in one denominator at a time; GMP allows the result to be one of the operands.
            mpz_lcm(ref.get_mpz_t(), ref.get_mpz_t(), q.get_den_mpz_t());
        }
        EXPECT_TRUE(matches(get_multiplicand(values), mpq_class(ref)));
    }
}

TEST(IntegerFunctionsTest, Table) {
    auto F = [](char const* t) { return FastRational(t); };
    struct Case {
        FastRational got;
        char const* expected;
    };
    // Expected values are literals, independent of GMP's arithmetic. In the last row the
    // denominators are consecutive integers, hence coprime, and the result is their full product,
    // just below 2^64.
    Case cases[] = {
        {gcd(F("0"), F("7")), "7"},
        {gcd(F("12"), F("18")), "6"},
        {gcd(F("-6"), F("4")), "2"},
        {gcd(F("-6"), F("-4")), "2"},
        {gcd(F("-7"), F("0")), "7"},
        {gcd(F("0"), F("0")), "0"},
        {gcd(F("-2147483648"), F("-1")), "1"},
        {gcd(F("-2147483648"), F("0")), "2147483648"},
        {gcd(F("-2147483648"), F("-2147483648")), "2147483648"},
        {gcd(F("36893488147419103232"), F("55340232221128654848")), "18446744073709551616"},
        {lcm<int>(4, 6), "12"},
        {lcm<int>(0, 5), "0"},
        {lcm<int>(1, 9), "9"},
        {lcm<int>(-4, 6), "12"},
        {lcm<int>(65536, 65537), "4295032832"},
        {lcm<int>(INT32_MIN, -1), "2147483648"},
        {lcm<int>(INT32_MIN, 3), "6442450944"},
        {lcm(F("-4"), F("-6")), "12"},
        {fastrat_fdiv_q(F("-7"), F("2")), "-4"},
        {fastrat_fdiv_q(F("7"), F("-2")), "-4"},
        {fastrat_fdiv_q(F("7"), F("2")), "3"},
        {fastrat_fdiv_q(F("-7"), F("-2")), "3"},
        {fastrat_fdiv_q(F("-2147483648"), F("2")), "-1073741824"},
        {fastrat_fdiv_q(F("-2147483648"), F("-1")), "2147483648"},
        {fastrat_fdiv_q(F("2147483647"), F("-2147483648")), "-1"},
        {divexact(F("-2147483648"), F("-1")), "2147483648"},
        {divexact(F("-12"), F("4")), "-3"},
        {fastrat_round_to_int(F("1/2")), "1"},
        {fastrat_round_to_int(F("-1/2")), "0"},
        {fastrat_round_to_int(F("3/2")), "2"},
        {fastrat_round_to_int(F("-3/2")), "-1"},
        {fastrat_round_to_int(F("5/2")), "3"},
        {fastrat_round_to_int(F("-5/2")), "-2"},
        {fastrat_round_to_int(F("7/3")), "2"},
        {fastrat_round_to_int(F("0")), "0"},
        {fastrat_round_to_int(F("2147483647")), "2147483647"},
        {fastrat_round_to_int(F("-2147483648")), "-2147483648"},
        {get_multiplicand({F("1/2"), F("1/3"), F("5/6"), F("7")}), "6"},
        {get_multiplicand({F("1/4"), F("1/6"), F("1/9")}), "36"},
        {get_multiplicand({}), "1"},
        {get_multiplicand({F("3"), F("-2")}), "1"},
        {get_multiplicand({F("1/4294967295"), F("1/4294967294")}), "18446744060824649730"},
    };
    for (auto const& c : cases) EXPECT_TRUE(matches(c.got, mpq_class(c.expected))) << c.expected;
}

TEST(IntegerFunctionsTest, ZeroDivisorsThrow) {
    FastRational zero(0), big("123456789012345678901");
    // The dividends cover a small value, the int32 minimum, zero and one beyond 64 bits; 0 / 0 has
    // to throw like the rest.
    for (FastRational const& n : {FastRational(7), FastRational(INT32_MIN), FastRational(0), big}) {
        EXPECT_THROW(fastrat_fdiv_q(n, zero), std::domain_error);
        EXPECT_THROW(divexact(n, zero), std::domain_error);
    }
}

} // namespace
} // namespace tallisk
