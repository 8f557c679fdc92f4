/*
 * Runs Delta arithmetic, ordering and hashing beside pairs of GMP rationals and compares both
 * parts of the results. RationalSource supplies operands as text, and sampleOf parses the same
 * text once into a Delta and once into a Ref, so neither side is built from the other. deltaIs
 * then judges a result part by part through partIs, which looks at the printed value and at the
 * storage form. Fixed tables cover order, division by zero and printing, and the closing test
 * counts the rationals of FastRational::pool before and after a block of copies and moves.
 */
#include "foundation/Delta.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

// Reference model: a pair of GMP rationals ordered lexicographically.
struct Ref {
    mpq_class r, d;
};

bool refLess(Ref const& a, Ref const& b) { return a.r < b.r || (a.r == b.r && a.d < b.d); }
bool refEqual(Ref const& a, Ref const& b) { return a.r == b.r && a.d == b.d; }

// mpq_class does not reduce what it parses, and GMP's equality expects lowest terms: without
// canonicalize, "6/4" would differ from 3/2.
mpq_class mpqOf(std::string const& text) {
    mpq_class q(text, 10);
    q.canonicalize();
    return q;
}

// Expects q in lowest terms, since it judges numerator and denominator as stored.
// -2147483648/4294967295 fits; 2147483648/1 and 1/4294967296 each miss by one.
bool fitsWord(mpq_class const& q) {
    return mpz_fits_sint_p(q.get_num_mpz_t()) && mpz_sgn(q.get_den_mpz_t()) > 0 &&
           mpz_cmp_ui(q.get_den_mpz_t(), UINT32_MAX) <= 0;
}

// The part equals the reference exactly and is in the form its size calls for.
::testing::AssertionResult partIs(FastRational const& x, mpq_class const& want) {
    // Comparing text works as equality only because want is canonical: GMP prints the numerator
    // and denominator it stores.
    if (x.get_str() != want.get_str())
        return ::testing::AssertionFailure() << "got " << x.get_str() << ", want " << want.get_str();
    // Equal text would not notice a small value left in GMP form, so the word form has to be valid
    // exactly when the reference fits it.
    if (x.wordPartValid() != fitsWord(want))
        return ::testing::AssertionFailure() << want.get_str() << ": word form valid is " << x.wordPartValid();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult deltaIs(Delta const& x, Ref const& want) {
    auto r = partIs(x.R(), want.r);
    if (!r) return ::testing::AssertionFailure() << "real part: " << r.message();
    auto d = partIs(x.D(), want.d);
    if (!d) return ::testing::AssertionFailure() << "delta part: " << d.message();
    return ::testing::AssertionSuccess();
}

// Rational texts drawn from small values, values at the edges of the word
// form (numerator int32, denominator uint32) and values far past it.
class RationalSource {
    std::mt19937_64 rng;

    // With bits = 33, chunks is 2 and z grows to 1 + 60 = 61 bits; the shift by 60 + 1 - 33 = 28
    // leaves 33. The leading 1 survives the shift, so the result is nonzero and can be a
    // denominator.
    std::string bigInt(int bits) {
        // A leading 1 and then random bits: exactly `bits` bits long.
        int const chunks = (bits + 29) / 30;
        mpz_class z = 1;
        for (int i = 0; i < chunks; i++) z = (z << 30) + static_cast<unsigned long>(rng() & 0x3fffffff);
        z >>= 30 * chunks + 1 - bits;
        return z.get_str();
    }
    template <class T> T pick(std::vector<T> const& v) { return v[rng() % v.size()]; }

public:
    explicit RationalSource(uint64_t seed) : rng(seed) {}

    // The text may be unreduced or a signed zero, such as "6/4" or "-0/3", so both parsers have to
    // normalize it. The denominator is at least 1 in all four cases.
    std::string text() {
        static std::vector<std::string> const edgeNums = {
            "2147483647", "2147483646", "2147483648", "1073741824", "65536", "4294967295", "4294967296", "1", "0"};
        static std::vector<std::string> const edgeDens = {"1",          "2",          "3",     "4294967295",
                                                          "4294967294", "4294967296", "65536", "65537"};
        std::string sign = (rng() & 1) ? "-" : "";
        switch (rng() % 4) {
        case 0: // small
            return sign + std::to_string(rng() % 13) + "/" + std::to_string(1 + rng() % 6);
        case 1: // at the word-form edges
            return sign + pick(edgeNums) + "/" + pick(edgeDens);
        case 2: // beyond the word form
            // The numerator has 33 to 92 bits and the denominator 1 to 45, so a shared factor can
            // still shrink the value; fitsWord decides on the reduced one.
            return sign + bigInt(33 + static_cast<int>(rng() % 60)) + "/" + bigInt(1 + static_cast<int>(rng() % 45));
        default: // word form, any size
            // The cast already yields negative numbers, so no sign is prefixed here: it could give
            // "--5". The remainder runs from 0 to 4294967294, and adding 1 makes the denominator 1
            // to 4294967295.
            return std::to_string(static_cast<int32_t>(rng())) + "/" +
                   std::to_string(1 + (rng() & 0xffffffffu) % 0xffffffffu);
        }
    }
    bool coin(int percent) { return static_cast<int>(rng() % 100) < percent; }
};

struct Sample {
    Delta x;
    Ref ref;
};

Sample sampleOf(std::string const& r, std::string const& d) {
    return {Delta(FastRational(r.c_str(), 10), FastRational(d.c_str(), 10)), {mpqOf(r), mpqOf(d)}};
}

TEST(DeltaTest, ArithmeticAndOrderAgainstMpqPairs) {
    RationalSource src(0x5eed0108);
    for (int i = 0; i < 4000; ++i) {
        std::string const ar = src.text(), ad = src.text();
        // Equal real parts are frequent, so the δ parts get to decide.
        std::string const br = src.coin(35) ? ar : src.text();
        // Both parts agree in about 0.35 * 0.15, or 5 percent, of the rounds. That is some 200 of
        // 4000, enough to exercise the equality and equal-hash checks below.
        std::string const bd = src.coin(15) ? ad : src.text();
        std::string ct = src.text();
        Sample a = sampleOf(ar, ad), b = sampleOf(br, bd);
        FastRational const c(ct.c_str(), 10);
        mpq_class const cq = mpqOf(ct);
        SCOPED_TRACE("a = (" + ar + ", " + ad + "), b = (" + br + ", " + bd + "), c = " + ct);

        EXPECT_TRUE(deltaIs(a.x + b.x, {a.ref.r + b.ref.r, a.ref.d + b.ref.d}));
        EXPECT_TRUE(deltaIs(a.x - b.x, {a.ref.r - b.ref.r, a.ref.d - b.ref.d}));
        EXPECT_TRUE(deltaIs(-a.x, {-a.ref.r, -a.ref.d}));
        EXPECT_TRUE(deltaIs(c * a.x, {cq * a.ref.r, cq * a.ref.d}));
        EXPECT_TRUE(deltaIs(a.x * c, {cq * a.ref.r, cq * a.ref.d}));
        // GMP traps on division by zero, so the reference quotient exists only for a nonzero c.
        // DivisionByZeroThrowsAndKeepsValue covers the zero divisor.
        if (cq != 0) {
            EXPECT_TRUE(deltaIs(a.x / c, {a.ref.r / cq, a.ref.d / cq}));
        }

        Delta acc = a.x;
        acc += b.x;
        EXPECT_TRUE(deltaIs(acc, {a.ref.r + b.ref.r, a.ref.d + b.ref.d}));
        acc -= b.x; // back to a, through whatever forms the sum took
        EXPECT_TRUE(deltaIs(acc, a.ref));
        // acc reached a's value by a detour and may store it differently; the hash has to depend
        // on the value alone.
        EXPECT_EQ(DeltaHash()(acc), DeltaHash()(a.x));
        acc *= c;
        EXPECT_TRUE(deltaIs(acc, {cq * a.ref.r, cq * a.ref.d}));
        Delta fused = a.x;
        fused.addMultiplied(c, b.x);
        EXPECT_TRUE(deltaIs(fused, {a.ref.r + cq * b.ref.r, a.ref.d + cq * b.ref.d}));
        if (cq != 0) {
            Delta quot = a.x;
            quot /= c;
            EXPECT_TRUE(deltaIs(quot, {a.ref.r / cq, a.ref.d / cq}));
        }

        bool const lt = refLess(a.ref, b.ref), gt = refLess(b.ref, a.ref), eq = refEqual(a.ref, b.ref);
        EXPECT_EQ(a.x < b.x, lt);
        EXPECT_EQ(a.x > b.x, gt);
        EXPECT_EQ(a.x <= b.x, lt || eq);
        EXPECT_EQ(a.x >= b.x, gt || eq);
        EXPECT_EQ(a.x == b.x, eq);
        EXPECT_EQ(a.x != b.x, !eq);
        int const cmp = a.x.compare(b.x);
        // Only the sign of compare is checked, not its magnitude.
        EXPECT_EQ(cmp < 0, lt);
        EXPECT_EQ(cmp == 0, eq);
        if (eq) {
            EXPECT_EQ(DeltaHash()(a.x), DeltaHash()(b.x));
        }

        // isGreater against the own real part (the δ part decides) and another value.
        EXPECT_EQ(a.x.isGreater(a.x.R()), a.ref.d > 0);
        // A plain rational c counts as (c, 0): on equal real parts, only a positive δ makes the
        // Delta greater.
        EXPECT_EQ(a.x.isGreater(c), a.ref.r > cq || (a.ref.r == cq && a.ref.d > 0));
    }
}

// (0, 5) < (1, -5) holds because 0 < 1 settles the order before the δ parts are looked at. The
// pair (1, 0) and (1, 0) pins the order as strict.
TEST(DeltaTest, OrderEdgeCases) {
    struct Case {
        int ar, ad, br, bd;
        bool less;
    } const cases[] = {
        {1, -1, 1, 0, true}, {0, 5, 1, -5, true}, {1, 0, 1, 0, false}, {1, 0, 1, -1, false}, {1, -5, 0, 5, false},
    };
    for (auto const& c : cases) {
        Delta const a(c.ar, c.ad), b(c.br, c.bd);
        EXPECT_EQ(a < b, c.less) << "(" << c.ar << ", " << c.ad << ") < (" << c.br << ", " << c.bd << ")";
    }
}

TEST(DeltaTest, IsGreaterEdgeCases) {
    struct Case {
        int r, d;
        bool greater;
    } const cases[] = {{2, 1, true}, {2, 0, false}, {2, -1, false}, {3, -7, true}, {1, 9, false}};
    // The bound is 2 throughout: (1, 9) stays below it however large δ is, and (3, -7) stays above
    // it.
    for (auto const& c : cases) EXPECT_EQ(Delta(c.r, c.d).isGreater(2), c.greater) << "(" << c.r << ", " << c.d << ")";
}

TEST(DeltaTest, ArithmeticEdgeCases) {
    EXPECT_TRUE(deltaIs(FastRational(2) * Delta(FastRational(1, 2), -1), {1, -2}));
    Delta const zero = Delta(1, 1) - Delta(1, 1);
    EXPECT_TRUE(deltaIs(zero, {0, 0}));
    // 1 - 1 is computed in word form, so the zero has no GMP rational attached.
    EXPECT_FALSE(zero.R().mpqMemoryAllocated());
    EXPECT_TRUE(deltaIs(Delta(), {0, 0}));
    EXPECT_TRUE(deltaIs(Delta(FastRational(-7, 3)), {mpq_class(-7, 3), 0}));

    // Parts are independent: one can leave the word form while the other stays.
    Delta const top(2147483647, 1);
    Delta const sum = top + Delta(1, 1);
    EXPECT_TRUE(deltaIs(sum, {mpq_class("2147483648"), 2}));
    EXPECT_FALSE(sum.R().wordPartValid());
    EXPECT_TRUE(sum.D().wordPartValid());
    // Going back under the limit has to restore the word form too, which deltaIs checks along with
    // the value.
    EXPECT_TRUE(deltaIs(sum - Delta(1, 1), {2147483647, 1}));
}

TEST(DeltaTest, DivisionByZeroThrowsAndKeepsValue) {
    Delta x(FastRational(3, 4), -1);
    EXPECT_THROW(x / FastRational(0), std::domain_error);
    EXPECT_THROW(x /= FastRational(0), std::domain_error);
    // The exception has to come before either part is overwritten; otherwise x would be left half
    // divided.
    EXPECT_TRUE(deltaIs(x, {mpq_class(3, 4), -1}));
}

TEST(DeltaTest, Print) {
    struct Case {
        const char* r;
        const char* d;
        const char* text;
    } const cases[] = {
        {"3", "1", "3|1"},
        {"-1/2", "-1", "(/ (- 1) 2)|(- 1)"},
        {"0", "0", "0|0"},
        {"3/4", "-5", "(/ 3 4)|(- 5)"},
        {"-2147483648", "2147483647", "(- 2147483648)|2147483647"},
        {"1099511627776", "-1099511627776", "1099511627776|(- 1099511627776)"},
    };
    for (auto const& c : cases) {
        std::ostringstream out;
        Delta(FastRational(c.r), FastRational(c.d)).print(out);
        EXPECT_EQ(out.str(), c.text);
    }
    std::ostringstream chained;
    // print returns its stream, so output can be chained after it.
    Delta(1, 2).print(chained) << "!";
    EXPECT_EQ(chained.str(), "1|2!");
}

TEST(DeltaTest, PrintValue) {
    struct Case {
        const char* r;
        const char* d;
        const char* text;
    } const cases[] = {
        {"5", "0", "(5 | 0)"},
        {"3", "1", "(3 | 1)"},
        {"-1/2", "0", "(-1/2 | 0)"},
        {"-3/4", "-1", "(-3/4 | -1)"},
        {"-1099511627776/3", "4294967296", "(-1099511627776/3 | 4294967296)"},
    };
    for (auto const& c : cases) {
        char* text = Delta(FastRational(c.r), FastRational(c.d)).printValue();
        ASSERT_NE(text, nullptr);
        // EXPECT rather than ASSERT, so that a mismatch still reaches the free below.
        EXPECT_STREQ(text, c.text);
        std::free(text); // the caller owns the text
    }
}

TEST(DeltaTest, ResetLeavesWordFormZeroWithNothingAttached) {
    Delta x(FastRational("1099511627776/3"), FastRational("-4294967296"));
    // Both parts must start with a rational attached, or the checks after reset would pass without
    // showing anything.
    ASSERT_TRUE(x.R().mpqMemoryAllocated());
    ASSERT_TRUE(x.D().mpqMemoryAllocated());
    x.reset();
    EXPECT_TRUE(deltaIs(x, {0, 0}));
    EXPECT_FALSE(x.R().mpqMemoryAllocated());
    EXPECT_FALSE(x.D().mpqMemoryAllocated());
}

TEST(DeltaTest, CopiesAndMovesGiveEveryPooledRationalBack) {
    // Other rationals may be alive already, so the test compares with this count and not with
    // zero.
    std::size_t const before = FastRational::pool.inUse();
    {
        Delta big(FastRational("-1099511627776/3"), FastRational("4294967296"));
        Delta copy = big;
        Delta moved = std::move(copy);
        Delta assigned(1, 1);
        assigned = moved;
        assigned = std::move(moved);
        std::vector<Delta> many(50, big);
        many.push_back(big + big);
        EXPECT_TRUE(deltaIs(assigned, {mpq_class("-1099511627776/3"), mpq_class("4294967296")}));
        // Shows that the block really drew on the pool; without it the final equality could hold
        // trivially.
        EXPECT_GT(FastRational::pool.inUse(), before);
    }
    EXPECT_EQ(FastRational::pool.inUse(), before);
}

} // namespace
} // namespace tallisk
