// nat_set: a set of small natural numbers that is emptied in constant time.
//
// x is in the set when marks[x] > stamp. reset() empties the set by raising
// the stamp instead of clearing the marks; only when the stamp would reach
// 0xffffffff are the marks cleared and the stamp restarted at 0.
// The marks are one block from realloc that grows geometrically: a set by
// term id grows with the terms to hundreds of megabytes, and realloc moves a
// large block without copying it (the new part alone is written).
// Invariant: every mark is at most stamp + 1; size <= cap.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

class nat_set {
    uint32_t stamp = 0;
    uint32_t* marks = nullptr;
    std::size_t size = 0; // marks covered by the last reset
    std::size_t cap = 0;  // marks allocated

public:
    nat_set() = default;
    nat_set(nat_set&& o) noexcept
        : stamp(o.stamp), marks(std::exchange(o.marks, nullptr)), size(std::exchange(o.size, 0)),
          cap(std::exchange(o.cap, 0)) {}
    nat_set& operator=(nat_set&& o) noexcept {
        if (this != &o) {
            std::free(marks);
            stamp = o.stamp;
            marks = std::exchange(o.marks, nullptr);
            size = std::exchange(o.size, 0);
            cap = std::exchange(o.cap, 0);
        }
        return *this;
    }
    nat_set(nat_set const&) = delete;
    nat_set& operator=(nat_set const&) = delete;
    ~nat_set() { std::free(marks); }

    // Empties the set and makes it able to hold 0 ... n. Throws
    // std::bad_alloc (the set unchanged) when the marks cannot grow.
    void reset(uint32_t n) {
        std::size_t const need = std::size_t(n) + 1;
        if (size < need) {
            if (cap < need) {
                std::size_t const c = need > 2 * cap ? need : 2 * cap;
                void* p = std::realloc(marks, c * sizeof(uint32_t));
                if (p == nullptr) throw std::bad_alloc();
                marks = static_cast<uint32_t*>(p);
                cap = c;
            }
            std::memset(marks + size, 0, (need - size) * sizeof(uint32_t));
            size = need;
        }
        if (++stamp == 0xffffffffu) {
            std::memset(marks, 0, size * sizeof(uint32_t));
            stamp = 0;
        }
    }
    // Adds x; x must be covered by the last reset.
    void insert(uint32_t x) {
        assert(x < size);
        marks[x] = stamp + 1;
    }
    // Whether x is in the set; x must be covered by the last reset.
    bool contains(uint32_t x) const {
        assert(x < size);
        return marks[x] > stamp;
    }

    // Exposes the stamp so the wrap-around can be exercised without 2^32 resets.
    friend struct NatSetTestAccess;
};
