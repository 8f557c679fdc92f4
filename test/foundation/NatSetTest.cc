/*
 * Checks a set of small natural numbers that is emptied by moving a generation stamp instead of
 * clearing its marks. Each case calls reset with a bound, inserts numbers up to it and reads
 * membership back. NatSetTestAccess exposes the stamp and the marks, so a case can put the stamp
 * close to its wrap and see when marks are really rewritten. The last case runs many generations
 * on one set against std::set.
 */
#include "foundation/NatSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

// Reaches the generation stamp so the wrap-around can be tested directly.
struct NatSetTestAccess {
    static uint32_t& stamp(nat_set& s) { return s.stamp; }
    // Returns a copy, so the marks can still be compared after a later reset.
    static std::vector<uint32_t> marks(nat_set const& s) { return std::vector<uint32_t>(s.marks, s.marks + s.size); }
};

namespace {

// Membership of 0 .. n as a vector of flags.
std::vector<bool> members(nat_set const& s, uint32_t n) {
    // Callers first reset s with a bound of at least n. n must stay below UINT32_MAX, or x would
    // wrap to 0 and the loop would not end.
    std::vector<bool> out;
    for (uint32_t x = 0; x <= n; x++) out.push_back(s.contains(x));
    return out;
}

TEST(NatSet, InsertAddsExactlyOneNumber) {
    constexpr uint32_t n = 20;
    for (uint32_t x = 0; x <= n; x++) {
        nat_set s;
        s.reset(n);
        EXPECT_EQ(members(s, n), std::vector<bool>(n + 1, false));
        s.insert(x);
        std::vector<bool> expected(n + 1, false);
        expected[x] = true;
        EXPECT_EQ(members(s, n), expected) << "x = " << x;
    }
}

TEST(NatSet, SecondResetEmptiesWithoutTouchingMarks) {
    nat_set s;
    s.reset(10);
    s.insert(3);
    s.insert(10);
    std::vector<uint32_t> const marks = NatSetTestAccess::marks(s);
    s.reset(10);
    EXPECT_EQ(NatSetTestAccess::marks(s), marks);
    EXPECT_EQ(members(s, 10), std::vector<bool>(11, false));
    // 10 still carries its mark from the previous generation; only the stamp keeps it out when 3
    // comes back.
    s.insert(3);
    EXPECT_TRUE(s.contains(3));
    EXPECT_FALSE(s.contains(10));
}

TEST(NatSet, ResetGrowsToCoverTheBound) {
    nat_set s;
    s.reset(2);
    s.insert(2);
    s.reset(100);
    // The bound itself is a legal member, hence 101 marks for 0 to 100.
    EXPECT_EQ(NatSetTestAccess::marks(s).size(), 101u);
    EXPECT_EQ(members(s, 100), std::vector<bool>(101, false));
    s.insert(100);
    EXPECT_TRUE(s.contains(100));
    s.reset(5); // a smaller bound keeps the marks
    EXPECT_EQ(NatSetTestAccess::marks(s).size(), 101u);
    EXPECT_FALSE(s.contains(100));
}

TEST(NatSet, StampWrapClearsMarksAndKeepsMembershipRight) {
    nat_set s;
    s.reset(8);
    s.insert(1);
    NatSetTestAccess::stamp(s) = 0xfffffffd;
    s.reset(8); // stamp 0xfffffffe: the last generation before the wrap
    EXPECT_EQ(NatSetTestAccess::stamp(s), 0xfffffffeu);
    EXPECT_EQ(members(s, 8), std::vector<bool>(9, false));
    s.insert(4);
    s.insert(6);
    EXPECT_TRUE(s.contains(4));
    EXPECT_TRUE(s.contains(6));
    EXPECT_FALSE(s.contains(5));

    s.reset(8); // would be 0xffffffff: marks cleared, stamp restarted
    EXPECT_EQ(NatSetTestAccess::stamp(s), 0u);
    EXPECT_EQ(NatSetTestAccess::marks(s), std::vector<uint32_t>(9, 0));
    // Marks and stamp are all 0 here, so a mark equal to the stamp must not count as membership.
    EXPECT_EQ(members(s, 8), std::vector<bool>(9, false));
    s.insert(6);
    EXPECT_TRUE(s.contains(6));
    EXPECT_FALSE(s.contains(4));
    s.reset(8);
    EXPECT_FALSE(s.contains(6));
}

TEST(NatSet, MoveKeepsMembership) {
    nat_set a;
    a.reset(5);
    a.insert(2);
    nat_set b(std::move(a));
    EXPECT_TRUE(b.contains(2));
    EXPECT_FALSE(b.contains(3));
}

TEST(NatSet, RandomGenerationsMatchStdSet) {
    std::mt19937 rng(4242);
    nat_set s;
    for (int generation = 0; generation < 300; generation++) {
        // Bounds from 0 to 199 come in random order, so the same set meets growing and shrinking
        // resets. n + 1 is at least 1, which keeps the modulo below defined.
        uint32_t const n = rng() % 200;
        s.reset(n);
        std::set<uint32_t> ref;
        for (int k = 0; k < 50; k++) {
            uint32_t const x = rng() % (n + 1);
            if (rng() % 2) {
                s.insert(x);
                ref.insert(x);
            }
            uint32_t const y = rng() % (n + 1);
            ASSERT_EQ(s.contains(y), ref.count(y) == 1) << "generation " << generation << " y " << y;
        }
    }
}

} // namespace
