// BitMarks: a set of small natural numbers (term ids) kept as one bit each,
// emptied by clearing only the words that got a bit since the last reset.
//
// Bit x lives in words[x / 64] at position x % 64; dirty lists the words that
// hold a bit, each once. A set by term id spans every term of the store, so
// a word per id would take hundreds of megabytes where a walk of one formula
// marks a few thousand ids; a bit per id is 1/32 of that, and reset costs
// the words the last walk touched.
// Invariant: a word is nonzero exactly when dirty lists it; size <= cap.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace tallisk {

class BitMarks {
    uint64_t* words = nullptr;
    std::size_t size = 0; // words covered by the last reset
    std::size_t cap = 0;  // words allocated
    std::vector<uint32_t> dirty;

public:
    BitMarks() = default;
    BitMarks(BitMarks&& o) noexcept
        : words(std::exchange(o.words, nullptr)), size(std::exchange(o.size, 0)), cap(std::exchange(o.cap, 0)),
          dirty(std::move(o.dirty)) {
        o.dirty.clear();
    }
    BitMarks& operator=(BitMarks&& o) noexcept {
        if (this != &o) {
            std::free(words);
            words = std::exchange(o.words, nullptr);
            size = std::exchange(o.size, 0);
            cap = std::exchange(o.cap, 0);
            dirty = std::move(o.dirty);
            o.dirty.clear();
        }
        return *this;
    }
    BitMarks(BitMarks const&) = delete;
    BitMarks& operator=(BitMarks const&) = delete;
    ~BitMarks() { std::free(words); }

    // Empties the set and makes it able to hold 0 ... n. Throws
    // std::bad_alloc when the words cannot grow (the set is then empty and
    // covers what it covered before).
    void reset(uint32_t n) {
        for (uint32_t w : dirty) words[w] = 0;
        dirty.clear();
        std::size_t const need = std::size_t(n) / 64 + 1;
        if (size < need) {
            if (cap < need) {
                std::size_t const c = need > 2 * cap ? need : 2 * cap;
                void* p = std::realloc(words, c * sizeof(uint64_t));
                if (p == nullptr) throw std::bad_alloc();
                words = static_cast<uint64_t*>(p);
                cap = c;
            }
            std::memset(words + size, 0, (need - size) * sizeof(uint64_t));
            size = need;
        }
    }
    // Adds x; x must be covered by the last reset. Throws std::bad_alloc
    // (x not added) when the list of words cannot grow.
    void insert(uint32_t x) {
        assert(x / 64 < size);
        uint64_t& w = words[x / 64];
        if (w == 0) dirty.push_back(x / 64);
        w |= uint64_t(1) << (x % 64);
    }
    // Whether x is in the set; x must be covered by the last reset.
    bool contains(uint32_t x) const {
        assert(x / 64 < size);
        return (words[x / 64] >> (x % 64)) & 1;
    }
};

} // namespace tallisk
