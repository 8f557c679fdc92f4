#include "foundation/BitMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>

namespace tallisk {
namespace {

// Word edges (63, 64, 127, 128), several bits of one word, bounds that grow
// and shrink between resets, and a move in the middle, against std::set.
TEST(BitMarks, RandomWalksMatchStdSet) {
    std::mt19937 rng(977);
    BitMarks s;
    for (int walk = 0; walk < 400; walk++) {
        uint32_t const n = walk % 7 == 0 ? 130 : rng() % (walk % 3 == 0 ? 5000 : 200);
        s.reset(n);
        std::set<uint32_t> ref;
        for (uint32_t y = 0; y <= n; y += n / 16 + 1) {
            ASSERT_FALSE(s.contains(y)) << "walk " << walk << " y " << y;
        }
        for (int k = 0; k < 60; k++) {
            uint32_t const edges[] = {0, 63, 64, 127, 128, n};
            uint32_t const x = k % 5 == 0 ? std::min(edges[rng() % 6], n) : rng() % (n + 1);
            s.insert(x);
            ref.insert(x);
            uint32_t const y = rng() % 2 ? x ^ 1u : rng() % (n + 1);
            if (y <= n) {
                ASSERT_EQ(s.contains(y), ref.count(y) == 1) << "walk " << walk << " y " << y;
            }
        }
        for (uint32_t y = 0; y <= n && y < 300; y++) {
            ASSERT_EQ(s.contains(y), ref.count(y) == 1) << "walk " << walk << " y " << y;
        }
        if (walk == 200) {
            BitMarks moved(std::move(s));
            for (uint32_t x : ref) ASSERT_TRUE(moved.contains(x));
            s = std::move(moved);
        }
    }
}

// A smaller bound after a larger one empties the whole set, bits beyond the
// new bound included: they show again once a reset covers them.
TEST(BitMarks, ResetEmptiesBitsBeyondASmallerBound) {
    BitMarks s;
    s.reset(1000);
    s.insert(999);
    s.insert(3);
    s.reset(10);
    EXPECT_FALSE(s.contains(3));
    s.reset(1000);
    EXPECT_FALSE(s.contains(999));
    EXPECT_FALSE(s.contains(3));
}

} // namespace
} // namespace tallisk
