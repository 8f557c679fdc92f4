// nat_set: a set of small natural numbers that is emptied in constant time.
//
// x is in the set when marks[x] > stamp. reset() empties the set by raising
// the stamp instead of clearing the marks; only when the stamp would reach
// 0xffffffff are the marks cleared and the stamp restarted at 0.
// Invariant: every mark is at most stamp + 1.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

class nat_set {
    uint32_t stamp = 0;
    std::vector<uint32_t> marks;

public:
    nat_set() = default;
    nat_set(nat_set&&) = default;
    nat_set& operator=(nat_set&&) = default;

    // Empties the set and makes it able to hold 0 ... n.
    void reset(uint32_t n) {
        if (marks.size() <= n) marks.resize(std::size_t(n) + 1, 0);
        if (++stamp == 0xffffffffu) {
            for (uint32_t& m : marks) m = 0;
            stamp = 0;
        }
    }
    // Adds x; x must be covered by the last reset.
    void insert(uint32_t x) {
        assert(x < marks.size());
        marks[x] = stamp + 1;
    }
    // Whether x is in the set; x must be covered by the last reset.
    bool contains(uint32_t x) const {
        assert(x < marks.size());
        return marks[x] > stamp;
    }

    // Exposes the stamp so the wrap-around can be exercised without 2^32 resets.
    friend struct NatSetTestAccess;
};
