/*
 * Checks FastRational against GMP: arithmetic, comparison, rounding, parsing, printing and the
 * handling of its storage. A typical check builds operands with make in one of the variants 0 to
 * 2, runs an operation and hands the result to matches together with an mpq_class computed beside
 * it. checkOperations, checkQueries and checkAddMultiplied bundle such checks, and the tests feed
 * them boundary tables and random values from fixed seeds, so a failure repeats. Access exposes
 * the state number and the attached rational, which lets tests follow the hand-over between word
 * form and GMP and see who owns a rational.
 */
#include "foundation/FastRational.h"

#include "RationalTestSupport.h"
#include "foundation/Exceptions.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stay in
// tallisk itself; inside the unnamed namespace below, that lookup would not see it.
void PrintTo(FastRational const& x, std::ostream* os) { *os << x.get_str(); }

namespace {

using rattest::Access;
using rattest::make;
using rattest::matches;

// Reduces comparison results to -1, 0 or 1, because compare and GMP's cmp are matched by sign
// only: -7 gives 0 - 1 = -1. Calls with an mpq_class go to GMP's own sgn instead.
int sgn(int x) { return (x > 0) - (x < 0); }

// Rounds towards plus infinity, so -7/2 gives -3, where truncation would agree but 7/2 gives 4,
// where it would not.
mpq_class mpqCeil(mpq_class const& q) {
    mpz_class r;
    mpz_cdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return mpq_class(r);
}
// Rounds towards minus infinity: -7/2 gives -4, not the -3 of C++ integer division.
mpq_class mpqFloor(mpq_class const& q) {
    mpz_class r;
    mpz_fdiv_q(r.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
    return mpq_class(r);
}

// Every operation on (a, b), in the given representations, against GMP.
void checkOperations(mpq_class const& qa, mpq_class const& qb, int va, int vb, int vd) {
    SCOPED_TRACE(qa.get_str() + " op " + qb.get_str() + " variants " + std::to_string(va) + std::to_string(vb) +
                 std::to_string(vd));
    // The operands are const, yet an operation may attach a rational to them, so their values are
    // checked once more at the end.
    FastRational const a = make(qa, va);
    FastRational const b = make(qb, vb);

    EXPECT_TRUE(matches(a + b, qa + qb));
    EXPECT_TRUE(matches(a - b, qa - qb));
    EXPECT_TRUE(matches(a * b, qa * qb));
    EXPECT_TRUE(matches(-a, mpq_class(-qa)));
    // The reference side cannot divide by zero, since GMP traps; DivisionByZeroThrows tests that
    // case for FastRational.
    if (qb != 0) {
        EXPECT_TRUE(matches(a / b, qa / qb));
        EXPECT_TRUE(matches(b.inverse(), mpq_class(1 / qb)));
    }

    FastRational c = make(qa, va);
    additionAssign(c, b);
    EXPECT_TRUE(matches(c, qa + qb));
    // This runs on whatever form the sum left behind, so it tests the way back as well as the
    // subtraction. The rebuild with make after it gives the next operation a fresh operand in form
    // va.
    c -= b;
    EXPECT_TRUE(matches(c, qa));
    c = make(qa, va);
    c -= b;
    EXPECT_TRUE(matches(c, qa - qb));
    c = make(qa, va);
    multiplicationAssign(c, b);
    EXPECT_TRUE(matches(c, qa * qb));
    if (qb != 0) {
        c = make(qa, va);
        divisionAssign(c, b);
        EXPECT_TRUE(matches(c, qa / qb));
        // Multiplying back has to restore qa exactly, from whichever form the quotient ended in.
        c *= b;
        EXPECT_TRUE(matches(c, qa));
    }
    // The destination may hold anything beforehand.
    FastRational dst = make(qb - qa, vd);
    multiplication(dst, a, b);
    EXPECT_TRUE(matches(dst, qa * qb));

    EXPECT_EQ(sgn(a.compare(b)), sgn(cmp(qa, qb)));
    EXPECT_EQ(a == b, qa == qb);
    EXPECT_EQ(a != b, qa != qb);
    EXPECT_EQ(a < b, qa < qb);
    EXPECT_EQ(a <= b, qa <= qb);
    EXPECT_EQ(a > b, qa > qb);
    EXPECT_EQ(a >= b, qa >= qb);
    // a and b may hold one value in different representations, and the hash must not tell them
    // apart.
    if (qa == qb) {
        EXPECT_EQ(a.hash(), b.hash());
    }

    // The operands are untouched, whatever the operations attached to them.
    EXPECT_TRUE(matches(a, qa));
    EXPECT_TRUE(matches(b, qb));
}

// The unary queries of one value against GMP.
void checkQueries(mpq_class const& q, int variant) {
    SCOPED_TRACE(q.get_str() + " variant " + std::to_string(variant));
    FastRational const x = make(q, variant);
    EXPECT_TRUE(matches(x.ceil(), mpqCeil(q)));
    EXPECT_TRUE(matches(x.floor(), mpqFloor(q)));
    EXPECT_TRUE(matches(x.get_num(), mpq_class(q.get_num())));
    EXPECT_TRUE(matches(x.get_den(), mpq_class(q.get_den())));
    EXPECT_EQ(x.isInteger(), q.get_den() == 1);
    EXPECT_EQ(x.sign(), sgn(q)) << x.get_str();
    EXPECT_EQ(x.isZero(), q == 0);
    EXPECT_EQ(x.isOne(), q == 1);
    EXPECT_EQ(x.get_str(), q.get_str());
    double ref = q.get_d();
    // The tolerance is relative, a few units in the last place of a double, because GMP truncates
    // where another conversion may round. For q = 0 it shrinks to 0, so the result must be exactly
    // zero.
    EXPECT_NEAR(x.get_d(), ref, std::fabs(ref) * 1e-15);
    FastRational copy(x);
    EXPECT_TRUE(matches(copy, q));
    // Without a valid word part the rational is the sole holder of the value. A shared one would
    // let a change to the copy alter x, and both would give it back.
    if (!x.wordPartValid()) {
        EXPECT_NE(Access::mpq(copy), Access::mpq(x)) << "a copy shares the rational";
    }
}

TEST(FastRationalTest, BoundaryPairsAgreeWithGmp) {
    // Both loops run over the whole table, so a pair comes up in both orders and a value also
    // meets itself, which brings in equality, a - b = 0 and a / b = 1.
    auto values = rattest::boundaryValues();
    int variant = 0;
    for (auto const& qa : values) {
        checkQueries(qa, 0);
        checkQueries(qa, 1);
        checkQueries(qa, 2);
        for (auto const& qb : values) {
            for (int va = 0; va < 3; ++va)
                for (int vb = 0; vb < 3; ++vb) checkOperations(qa, qb, va, vb, variant++ % 3);
        }
    }
}

TEST(FastRationalTest, RandomPairsAgreeWithGmp) {
    std::mt19937_64 rng(20261226);
    for (int i = 0; i < 6000; ++i) {
        mpq_class qa = rattest::randomValue(rng), qb = rattest::randomValue(rng);
        checkOperations(qa, qb, int(rng() % 3), int(rng() % 3), int(rng() % 3));
        checkQueries(qa, int(rng() % 3));
        // Stops at the first failing round, which would otherwise be buried under thousands of
        // similar reports.
        if (HasFailure()) break;
    }
}

TEST(FastRationalTest, ReducesEverySmallFraction) {
    // Numerators and denominators on both sides of the small-gcd table.
    for (int n = -300; n <= 300; ++n) {
        for (unsigned d = 1; d <= 300; ++d) {
            // The braces matter: with parentheses around the two mpz_class(...) arguments, this
            // line would declare a function instead of a variable. The constructor does not
            // reduce, hence the canonicalize that follows.
            mpq_class ref{mpz_class(n), mpz_class(d)};
            ref.canonicalize();
            ASSERT_TRUE(matches(FastRational(n, d), ref)) << n << "/" << d;
        }
    }
}

TEST(FastRationalTest, SmallDomainStaysInWordFormWithoutThePool) {
    std::vector<mpq_class> values;
    for (int n = -6; n <= 6; ++n)
        for (int d = 1; d <= 6; ++d) values.push_back(rattest::canon(mpq_class{mpz_class(n), mpz_class(d)}));
    // Taken before the loops as a baseline; the rationals of unrelated live values are part of it.
    std::size_t inUse = FastRational::pool.inUse();
    for (auto const& qa : values) {
        for (auto const& qb : values) {
            FastRational a(qa.get_str().c_str()), b(qb.get_str().c_str());
            // Keeps the results alive until the pool is counted below, so a rational held by one
            // of them would show up in that count.
            std::vector<std::pair<FastRational, mpq_class>> results;
            results.emplace_back(a + b, qa + qb);
            results.emplace_back(a - b, qa - qb);
            results.emplace_back(a * b, qa * qb);
            results.emplace_back(-a, -qa);
            if (qb != 0) results.emplace_back(a / b, qa / qb);
            FastRational c = a;
            c += b;
            results.emplace_back(c, qa + qb);
            c *= b;
            results.emplace_back(c, (qa + qb) * qb);
            for (auto const& [got, ref] : results) {
                EXPECT_TRUE(matches(got, ref));
                // State 1 is the word form with nothing attached. A correct value in state 3 or 7
                // would pass matches but fail here.
                EXPECT_EQ(Access::state(got), 1) << ref;
            }
            EXPECT_EQ(FastRational::pool.inUse(), inUse);
        }
    }
}

TEST(FastRationalTest, ChainsCrossTheBoundaryBothWays) {
    // Accumulate products and sums far past 32 bits and back again, as a
    // pivoting sequence does; the value must follow GMP at every step.
    std::mt19937_64 rng(7);
    // Each run starts again from 1, and its 40 steps apply the same random q to x and to ref.
    for (int run = 0; run < 200; ++run) {
        mpq_class ref(1);
        FastRational x(1);
        for (int step = 0; step < 40; ++step) {
            mpq_class q = rattest::randomValue(rng);
            switch (rng() % 4) {
            case 0:
                // The comma joins both updates into one statement. In the division case below that
                // is what puts both under the if, so a zero q leaves x and ref alike unchanged.
                x += make(q, int(rng() % 3)), ref += q;
                break;
            case 1:
                x -= make(q, int(rng() % 3)), ref -= q;
                break;
            case 2:
                x *= make(q, int(rng() % 3)), ref *= q;
                break;
            default:
                if (q != 0) x /= make(q, int(rng() % 3)), ref /= q;
                break;
            }
            ASSERT_TRUE(matches(x, ref)) << "run " << run << " step " << step;
            // Undo now and then so that values come back to the word form.
            if (rng() % 3 == 0) {
                // Subtracting the reference must give exactly 0, however large x has grown. x then
                // takes a fresh random value while keeping the storage it has gathered, so later
                // steps also run on reused objects.
                x -= make(ref, int(rng() % 3));
                ASSERT_TRUE(matches(x, 0));
                ref = rattest::randomValue(rng);
                x += make(ref, int(rng() % 3));
                ASSERT_TRUE(matches(x, ref));
            }
        }
    }
}

// An operation must read what it needs from its operands before it writes the result, since here
// they are one object. A product that overwrote x too early would return something other than q *
// q.
TEST(FastRationalTest, OperandsMayAliasTheResult) {
    for (auto const& q : rattest::boundaryValues()) {
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(q.get_str());
            FastRational x = make(q, v);
            additionAssign(x, x);
            EXPECT_TRUE(matches(x, q + q));
            x = make(q, v);
            x -= x;
            EXPECT_TRUE(matches(x, 0));
            x = make(q, v);
            // Destination and both factors are the same object, the tightest case for the
            // three-argument form.
            multiplication(x, x, x);
            EXPECT_TRUE(matches(x, q * q));
            x = make(q, v);
            multiplicationAssign(x, x);
            EXPECT_TRUE(matches(x, q * q));
            if (q != 0) {
                x = make(q, v);
                divisionAssign(x, x);
                EXPECT_TRUE(matches(x, 1));
            }
        }
    }
}

// Representation states the word/GMP hand-over must produce.
TEST(FastRationalTest, StatesAcrossTheBoundary) {
    // The expected states read as bits: 1 for a valid word part, 2 for an attached rational, 4 for
    // that rational being current. So 1 is a word alone, 3 a word with a stale rational, 6 a value
    // only GMP holds and 7 one held by both. 2147483647 + 1 passes INT32_MAX and ends in 6.
    FastRational x(2147483647);
    additionAssign(x, FastRational(1));
    EXPECT_EQ(Access::state(x), 6);
    EXPECT_EQ(x.get_str(), "2147483648");
    std::ostringstream out;
    x.print(out);
    EXPECT_EQ(out.str(), "2147483648");
    // The subtraction starts from a GMP value, and its result 2147483647 fits the word again, so
    // both forms are valid and the state is 7.
    x -= 1;
    EXPECT_EQ(Access::state(x), 7);
    EXPECT_TRUE(matches(x, 2147483647));
    // A later word result keeps the rational attached, stale.
    x += 1;
    x -= 1;
    x *= 1;
    // 2147483647 - 1 fits, so the word part is updated to 2147483646 and the rational still
    // attached keeps its older value, giving state 3.
    additionAssign(x, FastRational(-1));
    EXPECT_EQ(Access::state(x), 3);
    EXPECT_TRUE(matches(x, 2147483646));

    FastRational m(-65536);
    // -65536 * 32768 is exactly -2147483648, which fits the word. The in-place product still ends
    // with a current rational attached, while the binary product further down ends in state 1.
    multiplicationAssign(m, FastRational(32768));
    EXPECT_EQ(Access::state(m), 7);
    EXPECT_TRUE(matches(m, mpq_class(-2147483648L)));
    // The binary product takes -2^31 in the word form directly.
    FastRational p = FastRational(-65536) * FastRational(32768);
    EXPECT_EQ(Access::state(p), 1);

    // The int32 range is not symmetric: negating -2147483648 gives 2147483648, one too large, so
    // the result lives in GMP. Negating it again fits and yields state 7.
    FastRational n = -FastRational(INT32_MIN);
    EXPECT_EQ(Access::state(n), 6);
    EXPECT_TRUE(matches(n, mpq_class(2147483648L)));
    FastRational back = -n;
    EXPECT_EQ(Access::state(back), 7);
    EXPECT_TRUE(matches(-FastRational(5, 3u), mpq_class("-5/3")));
    EXPECT_EQ(Access::state(-FastRational(5, 3u)), 1);

    // With a shared denominator only the numerators are added, and 2/4294967295 is already in
    // lowest terms because the denominator is odd.
    FastRational u = FastRational(1, 4294967295u) + FastRational(1, 4294967295u);
    EXPECT_EQ(Access::state(u), 1);
    EXPECT_TRUE(matches(u, mpq_class("2/4294967295")));
    // The denominators are consecutive integers and so coprime. The sum cannot be reduced, and its
    // denominator, their product, needs about 64 bits.
    FastRational v = FastRational(1, 4294967295u) + FastRational(1, 4294967294u);
    EXPECT_FALSE(v.wordPartValid());
    EXPECT_TRUE(matches(v, mpq_class("1/4294967295") + mpq_class("1/4294967294")));
}

TEST(FastRationalTest, ConstructorsGiveCanonicalValues) {
    struct Case {
        FastRational value;
        char const* expected;
        int state;
    };
    // The numerator is signed and the denominator unsigned, so the limits differ: 2147483647u
    // stays in the word while 2147483648u goes to state 6, although both fit 32 bits; as a
    // denominator 4294967295 still fits. Reduction comes before the choice of form, so "6/4" is
    // stored as 3/2.
    Case cases[] = {
        {FastRational(0), "0", 1},
        {FastRational(INT32_MIN), "-2147483648", 1},
        {FastRational(6, 4u), "3/2", 1},
        {FastRational(-6, 4u), "-3/2", 1},
        {FastRational(0, 7u), "0", 1},
        {FastRational(INT32_MIN, 4294967295u), "-2147483648/4294967295", 1},
        {FastRational(INT32_MIN, 2u), "-1073741824", 1},
        {FastRational(2147483647u), "2147483647", 1},
        {FastRational(2147483648u), "2147483648", 6},
        {FastRational(4294967295u), "4294967295", 6},
        {FastRational(-2147483649L), "-2147483649", 6},
        {FastRational(long(INT32_MIN)), "-2147483648", 1},
        {FastRational(18446744073709551615UL), "18446744073709551615", 6},
        {FastRational("6/4"), "3/2", 1},
        {FastRational("-0/5"), "0", 1},
        {FastRational("4294967296"), "4294967296", 6},
        {FastRational("2/4294967295"), "2/4294967295", 1},
        {FastRational("1/4294967296"), "1/4294967296", 6},
        {FastRational("ff", 16), "255", 1},
        {FastRational(mpz_class(-7).get_mpz_t()), "-7", 1},
        {FastRational(mpz_class("-2147483649").get_mpz_t()), "-2147483649", 6},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.value.get_str(), c.expected);
        EXPECT_EQ(Access::state(c.value), c.state) << c.expected;
        EXPECT_TRUE(matches(c.value, mpq_class(c.expected)));
    }
    // A fitting text gives its rational back at once.
    EXPECT_FALSE(FastRational("6/4").mpqMemoryAllocated());
    // "2/6" is reduced while it is read, so it compares equal to 1/3, whether that came from text
    // or from two integers.
    EXPECT_EQ(FastRational("1/3").compare(FastRational("2/6")), 0);
    EXPECT_TRUE(FastRational(1, 3u) == FastRational("2/6"));
}

TEST(FastRationalTest, BadTextAndZeroDenominatorsThrow) {
    // Each failing constructor below has to leave this count as it was, even where reading had
    // already begun.
    std::size_t inUse = FastRational::pool.inUse();
    // GMP ignores white space inside a number, so "3 4x" is rejected for its x, not for the gap. A
    // zero denominator in text raises ApiException, whereas the integer constructor below raises
    // std::domain_error.
    for (char const* text : {"", "abc", "1/0", "-5/0", "1/", "/3", "1.5", "3 4x", "0x1g"})
        EXPECT_THROW(FastRational{text}, ApiException) << text;
    EXPECT_THROW(FastRational(static_cast<char const*>(nullptr)), ApiException);
    // GMP reads the bases 2 to 62, and 0 for a base taken from the prefix, so 1, 63 and -2 lie
    // outside on either side.
    EXPECT_THROW(FastRational("12", 1), ApiException);
    EXPECT_THROW(FastRational("12", 63), ApiException);
    EXPECT_THROW(FastRational("12", -2), ApiException);
    EXPECT_THROW(FastRational(1, 0u), std::domain_error);
    // The rational taken for reading goes back to the pool.
    EXPECT_EQ(FastRational::pool.inUse(), inUse);
}

TEST(FastRationalTest, DivisionByZeroThrows) {
    FastRational zero(0), big("123456789012345678901");
    // Covers a small dividend, 0 / 0 and a dividend held by GMP; the error must not depend on the
    // form of the left operand.
    for (FastRational const& x : {FastRational(3), FastRational(0), big}) {
        EXPECT_THROW(x / zero, std::domain_error);
        FastRational y = x;
        EXPECT_THROW(divisionAssign(y, zero), std::domain_error);
        EXPECT_THROW(y /= zero, std::domain_error);
        // A failed division leaves its target unchanged, so a caller can catch the error and go on
        // using y.
        EXPECT_TRUE(y == x);
    }
    EXPECT_THROW(zero.inverse(), std::domain_error);
}

TEST(FastRationalTest, RoundingTable) {
    struct Case {
        char const* x;
        char const* ceil;
        char const* floor;
    };
    // -2147483648/3 is -715827882.67, so the two roundings give -715827882 and -715827883. The
    // rows near the limit split the forms: -4294967297/2 is -2147483648.5, whose ceiling fits the
    // word and whose floor does not.
    Case cases[] = {
        {"-7/2", "-3", "-4"},
        {"7/2", "4", "3"},
        {"1/2", "1", "0"},
        {"-1/2", "0", "-1"},
        {"5", "5", "5"},
        {"-2147483648", "-2147483648", "-2147483648"},
        {"-2147483648/3", "-715827882", "-715827883"},
        {"2147483647/2", "1073741824", "1073741823"},
        {"4294967293/4294967294", "1", "0"},
        {"-4294967293/4294967294", "0", "-1"},
        {"2147483647/4294967295", "1", "0"},
        {"-4294967297/2", "-2147483648", "-2147483649"},
        {"4294967295/2", "2147483648", "2147483647"},
        {"-4294967296", "-4294967296", "-4294967296"},
    };
    for (auto const& c : cases) {
        for (int v = 0; v < 3; ++v) {
            // mpq_class does not reduce its text, so the rows of the table have to be in lowest
            // terms already.
            FastRational x = make(mpq_class(c.x), v);
            EXPECT_TRUE(matches(x.ceil(), mpq_class(c.ceil))) << c.x;
            EXPECT_TRUE(matches(x.floor(), mpq_class(c.floor))) << c.x;
        }
    }
}

TEST(FastRationalTest, PrintForms) {
    struct Case {
        char const* value;
        char const* smtlib;
        char const* plain;
    };
    // SMT-LIB has no negative literals, so -5 becomes (- 5). In a fraction the minus stays with
    // the numerator: -3/4 is printed as (/ (- 3) 4), not as a negated quotient.
    Case cases[] = {
        {"0", "0", "0"},
        {"5", "5", "5"},
        {"-5", "(- 5)", "-5"},
        {"3/4", "(/ 3 4)", "3/4"},
        {"-3/4", "(/ (- 3) 4)", "-3/4"},
        {"-2147483648", "(- 2147483648)", "-2147483648"},
        {"-2147483648/3", "(/ (- 2147483648) 3)", "-2147483648/3"},
        {"2147483648", "2147483648", "2147483648"},
        {"-4294967296", "(- 4294967296)", "-4294967296"},
        {"4294967297/2", "(/ 4294967297 2)", "4294967297/2"},
        {"-4294967297/2", "(/ (- 4294967297) 2)", "-4294967297/2"},
        {"1/4294967296", "(/ 1 4294967296)", "1/4294967296"},
    };
    for (auto const& c : cases) {
        for (int v = 0; v < 3; ++v) {
            FastRational x = make(mpq_class(c.value), v);
            std::ostringstream smt, plain;
            // Comparing addresses shows that print returns the very stream it was given, which
            // chained output relies on.
            EXPECT_EQ(&x.print(smt), &smt);
            x.print_(plain);
            EXPECT_EQ(smt.str(), c.smtlib);
            EXPECT_EQ(plain.str(), c.plain);
            EXPECT_EQ(x.get_str(), c.plain);
        }
    }
}

TEST(FastRationalTest, CopyMoveAndRelease) {
    FastRational big("98765432109876543210/7");
    FastRational copy(big);
    // Two owners of one rational would see each other's changes; adding 1 to the copy and checking
    // big again confirms they are separate.
    EXPECT_NE(Access::mpq(copy), Access::mpq(big));
    copy += 1;
    EXPECT_TRUE(matches(big, mpq_class("98765432109876543210/7")));

    // Noted before the move, because big no longer holds the rational afterwards. Finding the same
    // pointer in moved shows that it was handed over, not copied.
    mpq_srcptr q = Access::mpq(big);
    FastRational moved(std::move(big));
    EXPECT_EQ(Access::mpq(moved), q);
    // The source becomes an ordinary 0 with nothing attached, so it can still be used or
    // destroyed.
    EXPECT_TRUE(matches(big, 0));
    EXPECT_FALSE(big.mpqMemoryAllocated());

    FastRational assigned(3);
    // The target held a plain word before, so it has to obtain a rational of its own; moved keeps
    // its value and is used again below.
    assigned = moved;
    EXPECT_TRUE(matches(assigned, mpq_class("98765432109876543210/7")));
    assigned = FastRational(4);
    EXPECT_TRUE(matches(assigned, 4));
    FastRational& alias = assigned;
    // Self-assignment: an assignment that gave up its storage before reading the source would lose
    // the value.
    assigned = alias;
    EXPECT_TRUE(matches(assigned, 4));

    // kill_mpq releases a stale rational but never the one holding the value.
    moved.kill_mpq();
    EXPECT_TRUE(matches(moved, mpq_class("98765432109876543210/7")));
    EXPECT_TRUE(moved.mpqMemoryAllocated());
    // Variant 2 yields state 3, a word value with an outdated rational beside it, which is the
    // case where kill_mpq has something to release.
    FastRational stale = make(mpq_class(9), 2);
    EXPECT_EQ(Access::state(stale), 3);
    stale.kill_mpq();
    EXPECT_EQ(Access::state(stale), 1);
    EXPECT_TRUE(matches(stale, 9));

    // Unlike kill_mpq, reset gives up the value too, so even a rational that is the sole holder
    // goes and a plain 0 remains.
    moved.reset();
    EXPECT_EQ(Access::state(moved), 1);
    EXPECT_TRUE(matches(moved, 0));
}

// The int operands convert to FastRational implicitly. big exists only in GMP form, so its
// comparisons mix the two representations, and the last two do so from either side.
TEST(FastRationalTest, ComparisonsWithSmallIntegers) {
    FastRational half(1, 2u), big("-99999999999999999999");
    EXPECT_TRUE(half > 0);
    EXPECT_TRUE(half < 1);
    EXPECT_TRUE(big < 0);
    EXPECT_TRUE(big != 0);
    EXPECT_FALSE(big == FastRational(-1));
    EXPECT_TRUE(FastRational(0) == 0);
    EXPECT_LT(big.compare(half), 0);
    EXPECT_GT(half.compare(big), 0);
}

// Operand shapes that reach each reduction path of the word form: a common
// denominator whose numerator sum passes 32 bits and may still reduce,
// gcds with an operand 1, unbalanced and near-limit magnitudes.
TEST(FastRationalTest, ReductionPathsAgreeWithGmp) {
    std::mt19937_64 rng(4242);
    // Returns a random value below 2^bits. The case of 32 bits is separate because shifting a
    // 32-bit 1 by 32 is undefined in C++.
    auto word = [&](uint32_t bits) { return bits >= 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << bits) - 1); };
    std::vector<mpq_class> cases;
    for (int i = 0; i < 4000; ++i) {
        // At most 31 random bits plus 1 give a denominator from 1 to 2^31, never 0.
        uint32_t const d = 1 + word(1 + uint32_t(rng() % 31));
        // The cast can give a negative number only when all 32 bits were drawn; shorter draws stay
        // positive or zero.
        long n = long(int32_t(word(1 + uint32_t(rng() % 32))));
        switch (i % 4) {
        case 0: // near the numerator limits, so sums leave 32 bits
            // Within 63 of either limit, so adding two such numerators of the same sign passes the
            // int32 range.
            n = (rng() & 1) ? INT32_MAX - long(rng() % 64) : INT32_MIN + long(rng() % 64);
            break;
        case 1: // numerator ±1
            n = (rng() & 1) ? 1 : -1;
            break;
        default:
            break;
        }
        cases.push_back(rattest::canon(mpq_class(mpz_class(n), mpz_class((unsigned long)d))));
    }
    // Neighbours in the list form the pairs, so the loop ends one short of the last entry.
    for (std::size_t i = 0; i + 1 < cases.size(); ++i) {
        mpq_class const& qa = cases[i];
        // Half of the partners share the denominator of qa.
        mpq_class qb = cases[i + 1];
        // canon may cancel part of the borrowed denominator, so the two can end up with one
        // dividing the other instead of being equal.
        if (i % 2 == 0) qb = rattest::canon(mpq_class(qb.get_num(), qa.get_den()));
        FastRational a = make(qa), b = make(qb);
        EXPECT_TRUE(matches(a + b, qa + qb)) << qa << " + " << qb;
        EXPECT_TRUE(matches(a - b, qa - qb)) << qa << " - " << qb;
        EXPECT_TRUE(matches(a * b, qa * qb)) << qa << " * " << qb;
        if (qb != 0) {
            EXPECT_TRUE(matches(a / b, qa / qb)) << qa << " / " << qb;
        }
        FastRational c = a;
        c += b;
        EXPECT_TRUE(matches(c, qa + qb));
        c = a;
        c *= b;
        EXPECT_TRUE(matches(c, qa * qb));
        if (HasFailure()) break;
    }
}

// 2147483647/3 + 2147483645/3 has the numerator 4294967292, beyond INT32_MAX, and reduces to
// 1431655764. For denominators 6 and 10 the sum 8 * 2147483647/30 reduces by 2 to 8589934588/15,
// too wide for the word.
TEST(FastRationalTest, WideNumeratorSumsReduceExactly) {
    struct Case {
        char const *a, *b, *sum;
    };
    // Sums whose intermediate numerator passes 32 bits: over a common
    // denominator, and over denominators sharing a factor (6 and 10), where
    // only that factor may cancel.
    Case const cases[] = {
        {"2147483647/3", "2147483645/3", "1431655764"},      {"-2147483648/3", "-2147483647/3", "-1431655765"},
        {"-2147483648/3", "-2147483648/3", "-4294967296/3"}, {"2147483647/6", "2147483645/6", "715827882"},
        {"2147483647/5", "2147483647/5", "4294967294/5"},    {"2147483647/6", "2147483647/10", "8589934588/15"},
        {"2147483647/6", "2147483643/10", "8589934582/15"},  {"2147483647/4294967295", "2147483648/4294967295", "1"},
    };
    for (auto const& c : cases) {
        FastRational a(c.a), b(c.b);
        EXPECT_TRUE(matches(a + b, mpq_class(c.sum))) << c.a << " + " << c.b;
        // The in-place sum has to agree with the binary one for the same inputs; a is overwritten
        // only after the binary check has used it.
        additionAssign(a, b);
        EXPECT_TRUE(matches(a, mpq_class(c.sum))) << c.a << " + " << c.b;
    }
}

// a += b * c against GMP, in every representation of the three operands,
// and with a aliasing b or c.
void checkAddMultiplied(mpq_class const& qa, mpq_class const& qb, mpq_class const& qc, int va, int vb, int vc) {
    SCOPED_TRACE(qa.get_str() + " + " + qb.get_str() + " * " + qc.get_str());
    FastRational a = make(qa, va);
    FastRational const b = make(qb, vb), c = make(qc, vc);
    addMultiplied(a, b, c);
    EXPECT_TRUE(matches(a, qa + qb * qc));
    EXPECT_TRUE(matches(b, qb));
    EXPECT_TRUE(matches(c, qc));
    // The target is also the first factor, so x + x * c needs the old x twice; adding into x
    // before forming the product would give a wrong value.
    FastRational x = make(qb, vb);
    addMultiplied(x, x, c);
    EXPECT_TRUE(matches(x, qb + qb * qc));
    x = make(qc, vc);
    // The same with the target as second factor: the old x is needed both as the term and as the
    // multiplier of b.
    addMultiplied(x, b, x);
    EXPECT_TRUE(matches(x, qc + qb * qc));
}

// Pairs cover the whole boundary table, but the third operand is drawn at random four times per
// pair, because full triples would multiply the work by the table size.
TEST(FastRationalTest, AddMultipliedAgreesWithGmp) {
    auto values = rattest::boundaryValues();
    std::mt19937_64 rng(20261227);
    for (auto const& qa : values)
        for (auto const& qb : values)
            for (int i = 0; i < 4; ++i)
                checkAddMultiplied(qa, qb, values[rng() % values.size()], int(rng() % 3), int(rng() % 3),
                                   int(rng() % 3));
    for (int i = 0; i < 6000 && !HasFailure(); ++i)
        checkAddMultiplied(rattest::randomValue(rng), rattest::randomValue(rng), rattest::randomValue(rng),
                           int(rng() % 3), int(rng() % 3), int(rng() % 3));
}

// Products past the word form whose sums fit it again (the cancellations of
// a row merge): the result must come back in word form, exactly.
TEST(FastRationalTest, AddMultipliedWithWideProductsAndSmallSums) {
    struct Case {
        char const *a, *b, *c, *result;
    };
    // In the first row 65536 * 32768 = 2147483648 is one too large for the word, yet adding
    // -2147483647 leaves 1. The last row is the counterpart: the sum -8589934592/3 stays wide and
    // has to remain in GMP.
    Case const cases[] = {
        {"-2147483647", "65536", "32768", "1"},
        {"2147483647", "-65536", "32768", "-1"},
        {"-2147483648", "65536", "32768", "0"},
        {"1/3", "4294967295/2", "2/4294967295", "4/3"},
        {"-1/6", "3037000499/10", "5/3037000499", "1/3"},
        {"2147483647/65536", "-65536", "2147483647/4294967296", "0"},
        {"-1", "2147483647/2147483646", "2147483646/2147483647", "0"},
        {"-2147483648/3", "-65536", "32768", "-8589934592/3"},
    };
    for (auto const& k : cases) {
        FastRational a(k.a);
        addMultiplied(a, FastRational(k.b), FastRational(k.c));
        EXPECT_TRUE(matches(a, mpq_class(k.result))) << k.a << " + " << k.b << " * " << k.c;
    }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000 && !HasFailure(); ++i) {
        // a = s - b·c for a small s, whenever that a fits the word form.
        mpq_class const qb = rattest::randomValue(rng), qc = rattest::randomValue(rng);
        // The numerator runs from -1000 to 1000 and the denominator from 1 to 12. The pair may be
        // unreduced, such as 4/6, so qa is canonicalized before fitsWord judges its parts.
        mpq_class const qs(static_cast<long>(rng() % 2001) - 1000, static_cast<unsigned long>(1 + rng() % 12));
        mpq_class qa = qs - qb * qc;
        qa.canonicalize();
        // Wide values of a are skipped, since this loop is about a word-form target that meets
        // products of any width.
        if (!rattest::fitsWord(qa)) continue;
        checkAddMultiplied(qa, qb, qc, int(rng() % 3), int(rng() % 3), int(rng() % 3));
    }
}

// The GMP paths branch on integers of one or more limbs, on denominators of
// 1, of one limb and wider, on factors 1 and -1, and on cancellation. Every
// pair and triple of values at those edges, in mixed representations, against
// GMP; then sums built to cancel down to small values.
TEST(FastRationalTest, GmpPathsAgreeWithGmpAcrossLimbEdges) {
    // The integers sit on both sides of 2^31, 2^63 and 2^64 and just above 2^128, so operands take
    // one, two or three 64-bit limbs. The last rows have denominators that share factors, such as
    // 6, 10 and 15.
    std::vector<mpq_class> values;
    for (char const* t : {"1",
                          "-1",
                          "3",
                          "-2147483648",
                          "2147483648",
                          "9223372036854775807",
                          "-9223372036854775808",
                          "18446744073709551615",
                          "18446744073709551616",
                          "-18446744073709551617",
                          "340282366920938463463374607431768211457",
                          "9223372036854775809500/3",
                          "-922337203685477580950/7",
                          "1/18446744073709551615",
                          "-5/18446744073709551614",
                          "18446744073709551617/18446744073709551615",
                          "7/340282366920938463463374607431768211456",
                          "-340282366920938463463374607431768211455/340282366920938463463374607431768211454",
                          "1/6",
                          "-25/6",
                          "49/10",
                          "-4294967297/10",
                          "36893488147419103232/15",
                          "-12/36893488147419103233"})
        values.push_back(rattest::canon(mpq_class(t)));
    std::mt19937_64 rng(20261228);
    for (auto const& qa : values) {
        for (auto const& qb : values) {
            checkOperations(qa, qb, int(rng() % 3), int(rng() % 3), int(rng() % 3));
            for (auto const& qc : values)
                checkAddMultiplied(qa, qb, qc, int(rng() % 3), int(rng() % 3), int(rng() % 3));
            // a + b·c that cancels to a small value or to 0.
            for (auto const& qs : {mpq_class(0), mpq_class(1, 3), mpq_class(-7)}) {
                // Solves for the first operand: qa2 + qb * qa equals qs by construction, so wide
                // terms must cancel to exactly 0, 1/3 or -7.
                mpq_class const qa2 = rattest::canon(qs - qb * qa);
                checkAddMultiplied(qa2, qb, qa, int(rng() % 3), int(rng() % 3), int(rng() % 3));
            }
            // Leaves the whole test, not just the inner loop, because a failure here would repeat
            // for thousands of further triples.
            if (HasFailure()) return;
        }
    }
}

// Integers around 64 and 128 bits with common factors (small ones and a
// large prime), so that the reductions of sums and products matter: the
// two-limb arithmetic, and its hand-over to GMP where an intermediate passes
// 128 bits, against GMP.
TEST(FastRationalTest, TwoLimbArithmeticAgreesWithGmp) {
    std::mt19937_64 rng(20261227);
    mpz_class const factors[] = {mpz_class(1),
                                 mpz_class(2),
                                 mpz_class(6),
                                 mpz_class(1024),
                                 mpz_class(1000003),
                                 mpz_class("18446744073709551557"),
                                 mpz_class("9223372036854775837")};
    // Draws an integer whose width is taken half the time from the list of limb edges. With
    // positive set, the result can serve as a denominator.
    auto integer = [&](bool positive) {
        static const int edges[] = {1, 31, 32, 33, 63, 64, 65, 95, 126, 127, 128, 129};
        int const bits = (rng() & 1) ? edges[rng() % 12] : int(1 + rng() % 130);
        // Widths above 128 are reached by shifting a 128-bit draw, so 129 bits means a shift by 1.
        // The 1 added next turns a zero draw into 1.
        mpz_class z = rattest::bigInt(rng, bits > 128 ? 128 : bits);
        if (bits > 128) z <<= bits - 128;
        z += 1;
        if (rng() % 3 == 0) z *= factors[rng() % 7];
        // Replaces z by 2^64 or 2^128 less 0, 1 or 2, which puts it on the limb boundary or just
        // below it.
        if (rng() % 8 == 0) z = (mpz_class(1) << (rng() % 2 ? 64 : 128)) - int(rng() % 3);
        return positive || (rng() & 1) ? z : mpz_class(-z);
    };
    // One value in ten comes from the general generator, which mixes other operands in with the
    // wide ones. Of the rest, a quarter are integers, since a denominator of 1 may take a shorter
    // path.
    auto value = [&] {
        if (rng() % 10 == 0) return rattest::randomValue(rng);
        mpz_class const d = (rng() % 4 == 0) ? mpz_class(1) : integer(true);
        return rattest::canon(mpq_class(integer(false), d));
    };
    for (int i = 0; i < 4000 && !HasFailure(); ++i) {
        // The same three values serve both checks, and qa is then replaced so that the sum cancels
        // to 0 or 5/7.
        mpq_class const qa = value(), qb = value(), qc = value();
        checkAddMultiplied(qa, qb, qc, int(rng() % 3), int(rng() % 3), int(rng() % 3));
        checkOperations(qa, qb, int(rng() % 3), int(rng() % 3), int(rng() % 3));
        // Sums that cancel to 0 or to a word.
        for (auto const& qs : {mpq_class(0), mpq_class(5, 7)})
            checkAddMultiplied(rattest::canon(qs - qb * qc), qb, qc, int(rng() % 3), int(rng() % 3), int(rng() % 3));
    }
}

// Numerators of 64 to 128 bits over the denominators that decimal and
// small fractional constants give (powers of two, small odd numbers and
// their products, and one-word ones), so that the gcds of two-limb values
// with a word take each of their routes: a power of two, a divisor below 32
// bits, and a wide one.
TEST(FastRationalTest, TwoLimbValuesOverSmallDenominatorsAgreeWithGmp) {
    std::mt19937_64 rng(20261229);
    mpz_class const denominators[] = {mpz_class(1),
                                      mpz_class(2),
                                      mpz_class(8),
                                      mpz_class(3),
                                      mpz_class(10),
                                      mpz_class(125),
                                      mpz_class(96),
                                      mpz_class(1) << 40,
                                      mpz_class(1) << 63,
                                      mpz_class("4294967311"),
                                      mpz_class("12157665459056928801"),
                                      mpz_class("9223372036854775837")};
    // The numerator starts with up to 126 bits and is multiplied by a listed denominator half the
    // time. Where the denominator drawn at the end shares that factor, canon cancels it; otherwise
    // the numerator may stay well beyond 128 bits.
    auto value = [&] {
        int const bits = int(1 + rng() % 126);
        mpz_class n = rattest::bigInt(rng, bits) + 1;
        // Common factors with the denominators, so that reductions happen.
        if (rng() % 2 == 0) n *= denominators[rng() % 12];
        if (rng() & 1) n = -n;
        return rattest::canon(mpq_class(n, denominators[rng() % 12]));
    };
    for (int i = 0; i < 6000 && !HasFailure(); ++i) {
        mpq_class const qa = value(), qb = value(), qc = value();
        checkAddMultiplied(qa, qb, qc, int(rng() % 3), int(rng() % 3), int(rng() % 3));
        checkOperations(qa, qb, int(rng() % 3), int(rng() % 3), int(rng() % 3));
        // The first operand is chosen so that the sum is exactly 1/3, which makes the large
        // numerators cancel and leaves a result that fits the word.
        checkAddMultiplied(rattest::canon(mpq_class(1, 3) - qb * qc), qb, qc, int(rng() % 3), int(rng() % 3),
                           int(rng() % 3));
    }
}

// Moving between the representations: the target takes the value, the
// source stays a valid value, and no pooled rational is lost or shared.
TEST(FastRationalTest, MoveAssignmentAcrossForms) {
    std::vector<mpq_class> const values = {mpq_class(0), mpq_class("-7/3"), mpq_class("98765432109876543210/7")};
    // Target and source run through a zero, a small fraction and a value only GMP can hold, each
    // in all three variants. The count is compared after every combination, once both objects are
    // destroyed, so one lost rational shows at once.
    std::size_t const inUse = FastRational::pool.inUse();
    for (auto const& qd : values)
        for (auto const& qs : values)
            for (int vd = 0; vd < 3; ++vd)
                for (int vs = 0; vs < 3; ++vs) {
                    {
                        FastRational dst = make(qd, vd), src = make(qs, vs);
                        dst = std::move(src);
                        EXPECT_TRUE(matches(dst, qs)) << qd << " <- " << qs;
                        // The test does not prescribe what the source holds after the move, only
                        // that it still reads as a consistent value.
                        mpq_class const left = rattest::toMpq(src);
                        EXPECT_TRUE(matches(src, left));
                        // If both still have a rational, it must not be the same one, or it would
                        // be returned to the pool twice.
                        if (src.mpqMemoryAllocated() && dst.mpqMemoryAllocated()) {
                            EXPECT_NE(Access::mpq(src), Access::mpq(dst));
                        }
                        // Reusing the source must work and must not reach into dst, which is why
                        // dst is checked again afterwards.
                        src = FastRational(5);
                        EXPECT_TRUE(matches(src, 5));
                        EXPECT_TRUE(matches(dst, qs));
                    }
                    EXPECT_EQ(FastRational::pool.inUse(), inUse);
                }
}

} // namespace
} // namespace tallisk
