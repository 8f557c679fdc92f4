#include "foundation/StampMarks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace tallisk {

// Reaches the stamp so the wrap-around can be tested without 2^32 clears.
struct StampMarksTestAccess {
    static uint32_t& stamp(StampMarks& m) { return m.stamp; }
    static std::vector<uint32_t> const& stamps(StampMarks const& m) { return m.stamps; }
};

namespace {

TEST(StampMarks, MarksOneNumberAndGrowsOnDemand) {
    StampMarks m;
    EXPECT_FALSE(m.isMarked(0));
    EXPECT_FALSE(m.isMarked(1000000)); // beyond the table: unmarked
    m.mark(7);
    EXPECT_TRUE(m.isMarked(7));
    for (uint32_t x : {0u, 6u, 8u, 100u}) EXPECT_FALSE(m.isMarked(x)) << x;
    EXPECT_FALSE(m.testAndMark(3));
    EXPECT_TRUE(m.testAndMark(3));
    EXPECT_TRUE(m.testAndMark(7));
}

TEST(StampMarks, ClearAllUnmarksEverything) {
    StampMarks m;
    for (uint32_t x = 0; x < 50; x += 3) m.mark(x);
    m.clearAll();
    for (uint32_t x = 0; x < 50; x++) EXPECT_FALSE(m.isMarked(x)) << x;
    m.mark(4);
    EXPECT_TRUE(m.isMarked(4));
    m.release();
    EXPECT_FALSE(m.isMarked(4));
    EXPECT_TRUE(StampMarksTestAccess::stamps(m).empty());
}

// Marks from the last stamps before the wrap must not pass for marks of the
// first stamps after it.
TEST(StampMarks, WrapClearsTheTableAndKeepsMarksRight) {
    StampMarks m;
    StampMarksTestAccess::stamp(m) = 0xfffffffeu;
    m.mark(1); // stamp 0xfffffffe
    m.clearAll();
    m.mark(2); // stamp 0xffffffff
    EXPECT_FALSE(m.isMarked(1));
    EXPECT_TRUE(m.isMarked(2));
    m.clearAll(); // wraps
    EXPECT_EQ(StampMarksTestAccess::stamp(m), 1u);
    EXPECT_EQ(StampMarksTestAccess::stamps(m), std::vector<uint32_t>(3, 0));
    for (uint32_t x = 0; x < 3; x++) EXPECT_FALSE(m.isMarked(x)) << x;
    m.mark(0);
    m.clearAll(); // stamp 2: neither an old 0xffffffff nor the 1 just set
    for (uint32_t x = 0; x < 3; x++) EXPECT_FALSE(m.isMarked(x)) << x;
    m.mark(1);
    EXPECT_TRUE(m.isMarked(1));
}

TEST(StampMarks, RandomRoundsMatchStdSet) {
    std::mt19937 rng(99);
    StampMarks m;
    for (int round = 0; round < 300; round++) {
        if (round == 150) StampMarksTestAccess::stamp(m) = 0xffffffa0u; // wraps in round 246
        m.clearAll();
        std::set<uint32_t> ref;
        uint32_t const n = 1 + rng() % 300;
        for (int k = 0; k < 60; k++) {
            uint32_t const x = rng() % n;
            if (rng() % 2) {
                EXPECT_EQ(m.testAndMark(x), ref.count(x) == 1);
                ref.insert(x);
            }
            uint32_t const y = rng() % (n + 10);
            ASSERT_EQ(m.isMarked(y), ref.count(y) == 1) << "round " << round << " y " << y;
        }
    }
}

} // namespace
} // namespace tallisk
