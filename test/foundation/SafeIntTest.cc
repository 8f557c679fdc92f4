/*
 * Checks SafeInt arithmetic, comparison and construction against results obtained independently of
 * it. checkPair is the shared oracle: it computes the sum and difference of two operands in 128
 * bits, and whether each fits 64 bits decides if SafeInt must return that value or throw. A fixed
 * boundary table and a seeded random stream both feed it. The other tests pin exception types and
 * messages, the value left after a failed compound assignment, and the source types that may
 * construct a SafeInt.
 */
#include "foundation/SafeInt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

namespace tallisk {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Exact reference: 128-bit arithmetic cannot overflow for 64-bit operands.
bool fitsInt64(__int128 v) { return v >= kMin && v <= kMax; }

struct BoundaryCase {
    int64_t a;
    int64_t b;
};

// Operands at and next to the ends of the range, and the small values that
// push them over.
const BoundaryCase kBoundary[] = {
    {kMax, 0},
    {kMax, 1},
    {kMax, -1},
    {kMax, kMax},
    {kMax, kMin},
    {kMax - 1, 1},
    {kMax - 1, 2},
    {kMin, 0},
    {kMin, 1},
    {kMin, -1},
    {kMin, kMin},
    {kMin, kMax},
    {kMin + 1, -1},
    {kMin + 1, -2},
    {0, kMin},
    {0, kMax},
    {-1, kMin},
    {-1, kMax},
    {1, kMax},
    {1, kMin},
    {kMax / 2, kMax / 2 + 1},
    {kMax / 2 + 1, kMax / 2 + 1},
    {kMin / 2, kMin / 2},
    {kMin / 2, kMin / 2 - 1},
    {0, 0},
    {-5, 7},
    {7, -5},
};

// The expected exception type follows the operation, not the direction: kMin + -1 must throw
// overflow_error, while 0 - kMin, which is 2^63 and so one above kMax, must throw underflow_error.
void checkPair(int64_t a, int64_t b) {
    SCOPED_TRACE(std::to_string(a) + " op " + std::to_string(b));
    // Widening one operand is enough, since the other is then converted too. Casting the finished
    // sum instead would come after the 64-bit overflow.
    __int128 sum = static_cast<__int128>(a) + b;
    if (fitsInt64(sum)) {
        EXPECT_EQ((SafeInt(a) + SafeInt(b)).value(), static_cast<int64_t>(sum));
    } else {
        EXPECT_THROW(SafeInt(a) + SafeInt(b), std::overflow_error);
    }
    __int128 diff = static_cast<__int128>(a) - b;
    if (fitsInt64(diff)) {
        EXPECT_EQ((SafeInt(a) - SafeInt(b)).value(), static_cast<int64_t>(diff));
    } else {
        EXPECT_THROW(SafeInt(a) - SafeInt(b), std::underflow_error);
    }
}

TEST(SafeIntTest, BoundaryTableAgainstWideArithmetic) {
    for (auto const& c : kBoundary) {
        checkPair(c.a, c.b);
        // Order matters for subtraction: with {0, kMin}, 0 - kMin must throw but kMin - 0 fits.
        checkPair(c.b, c.a);
    }
}

TEST(SafeIntTest, SeededRandomAgainstWideArithmetic) {
    std::mt19937_64 rng(20261226);
    std::uniform_int_distribution<int64_t> any(kMin, kMax);
    std::uniform_int_distribution<int64_t> near(-1000, 1000);
    for (int i = 0; i < 20000; ++i) {
        int64_t a, b;
        switch (i % 3) {
        case 0:
            a = any(rng), b = any(rng);
            break;
        case 1:
            // The mask maps negative draws into 0..1023 as well (-1 becomes 1023), so a stays
            // within 1023 of kMax and this subtraction cannot overflow. With b up to 1000 either
            // way, both fitting and throwing pairs can arise.
            a = kMax - (near(rng) & 0x3ff), b = near(rng);
            break; // close to the top
        default:
            a = kMin + (near(rng) & 0x3ff), b = near(rng);
            break; // close to the bottom
        }
        checkPair(a, b);
    }
}

TEST(SafeIntTest, MessagesAndDirections) {
    // Leaving the range in either direction gives the same exception per operation.
    struct Case {
        int64_t a, b;
        bool add;
    } const cases[] = {{kMax, 1, true}, {kMin, -1, true}, {kMin, 1, false}, {kMax, -1, false}, {0, kMin, false}};
    for (auto const& c : cases) {
        try {
            if (c.add)
                (void)(SafeInt(c.a) + SafeInt(c.b));
            else
                (void)(SafeInt(c.a) - SafeInt(c.b));
            ADD_FAILURE() << c.a << (c.add ? " + " : " - ") << c.b << " did not throw";
        } catch (std::overflow_error const& e) {
            EXPECT_TRUE(c.add);
            EXPECT_STREQ(e.what(), "Overflow detected during SafeInt addition");
        } catch (std::underflow_error const& e) {
            EXPECT_FALSE(c.add);
            EXPECT_STREQ(e.what(), "Underflow detected during SafeInt subtraction");
        }
    }
}

TEST(SafeIntTest, CompoundAssignmentKeepsValueOnThrow) {
    SafeInt x(kMax);
    EXPECT_THROW(x += SafeInt(1), std::overflow_error);
    EXPECT_EQ(x.value(), kMax);
    SafeInt y(kMin);
    EXPECT_THROW(y -= SafeInt(1), std::underflow_error);
    EXPECT_EQ(y.value(), kMin);
    // The value kept after the throw must still work as an operand: kMax - kMax is 0, and below
    // kMin + kMax is -1.
    x -= SafeInt(kMax);
    EXPECT_EQ(x.value(), 0);
    y += SafeInt(kMax);
    EXPECT_EQ(y.value(), -1);
}

TEST(SafeIntTest, ComparisonsByValue) {
    const int64_t vals[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    for (int64_t a : vals) {
        for (int64_t b : vals) {
            SafeInt x(a), y(b);
            EXPECT_EQ(x < y, a < b);
            EXPECT_EQ(x <= y, a <= b);
            EXPECT_EQ(x == y, a == b);
            EXPECT_EQ(x != y, a != b);
            EXPECT_EQ(x > y, a > b);
            EXPECT_EQ(x >= y, a >= b);
        }
    }
}

TEST(SafeIntTest, NoSilentConversionFromFloatingPoint) {
    static_assert(std::is_constructible_v<SafeInt, int64_t>);
    static_assert(std::is_constructible_v<SafeInt, int>);
    // is_constructible also covers explicit construction, so a double is refused even when spelled
    // out. The float check below concerns implicit conversion only.
    static_assert(!std::is_constructible_v<SafeInt, double>);
    static_assert(!std::is_convertible_v<float, SafeInt>);
    EXPECT_EQ(SafeInt().value(), 0);
}

} // namespace
} // namespace tallisk
