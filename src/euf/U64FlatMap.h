// U64FlatMap: a map from 64-bit keys to small values for the counters and
// marks that explanations touch once per literal or argument pair.
//
// Open addressing with linear probing over a power-of-two array of
// (key, value) slots, at most half full; entries are never removed one by
// one. The key with all bits set marks an empty slot and cannot be a key.
#pragma once

#include "foundation/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallisk {

template <class V> class U64FlatMap {
    static constexpr uint64_t empty = ~uint64_t(0);
    struct Slot {
        uint64_t key;
        V value;
    };
    std::vector<Slot> slots = std::vector<Slot>(16, Slot{empty, V{}});
    std::size_t count = 0;

    std::size_t home(uint64_t k, std::size_t mask) const {
        // Fibonacci hashing of the folded key: keys are handles, close together.
        uint64_t const f = k ^ (k >> 29);
        return static_cast<std::size_t>((f * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    void grow() {
        std::vector<Slot> old(2 * slots.size(), Slot{empty, V{}});
        old.swap(slots);
        std::size_t const mask = slots.size() - 1;
        for (Slot const& s : old) {
            if (s.key == empty) continue;
            std::size_t i = home(s.key, mask);
            while (slots[i].key != empty) i = (i + 1) & mask;
            slots[i] = s;
        }
    }

public:
    // The value of k, or null when k has none.
    V const* find(uint64_t k) const {
        if (k == empty) return nullptr;
        std::size_t const mask = slots.size() - 1;
        for (std::size_t i = home(k, mask);; i = (i + 1) & mask) {
            if (slots[i].key == k) return &slots[i].value;
            if (slots[i].key == empty) return nullptr;
        }
    }
    // Loads the home slot of k ahead of a find.
    void prefetch(uint64_t k) const { __builtin_prefetch(&slots[home(k, slots.size() - 1)]); }
    // The value of k, entered as V{} when missing. The reference is valid
    // until the next insertion. Throws InternalException for the empty mark.
    V& operator[](uint64_t k) {
        if (k == empty) throw InternalException("Key out of a flat map's range");
        std::size_t mask = slots.size() - 1;
        std::size_t i = home(k, mask);
        for (; slots[i].key != empty; i = (i + 1) & mask)
            if (slots[i].key == k) return slots[i].value;
        if (2 * (count + 1) > slots.size()) {
            grow();
            mask = slots.size() - 1;
            for (i = home(k, mask); slots[i].key != empty; i = (i + 1) & mask) {
            }
        }
        slots[i] = Slot{k, V{}};
        count++;
        return slots[i].value;
    }
    std::size_t size() const { return count; }
    void clear() {
        slots.assign(16, Slot{empty, V{}});
        count = 0;
    }
};

} // namespace tallisk
