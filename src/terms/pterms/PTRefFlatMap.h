// PTRefFlatMap: a map from terms to small values for the lookups that the
// theory solvers make on every assertion.
//
// Open addressing with linear probing over a power-of-two array of
// (term, value) slots, at most half full; entries are never removed. The
// term value 0xFFFFFFFF marks an empty slot and cannot be a key.
#pragma once

#include "foundation/Exceptions.h"
#include "terms/pterms/PTRef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallisk {

template <class V> class PTRefFlatMap {
    static constexpr uint32_t empty = 0xFFFFFFFFu;
    struct Slot {
        uint32_t term;
        V value;
    };
    std::vector<Slot> slots = std::vector<Slot>(16, Slot{empty, V{}});
    std::size_t count = 0;

    std::size_t home(PTRef t) const {
        // Fibonacci hashing: term handles are word indices, close together.
        return static_cast<std::size_t>((static_cast<uint64_t>(t.x) * 0x9E3779B97F4A7C15ull) >> 32) &
               (slots.size() - 1);
    }
    void grow() {
        std::vector<Slot> old(2 * slots.size(), Slot{empty, V{}});
        old.swap(slots);
        std::size_t const mask = slots.size() - 1;
        for (Slot const& s : old) {
            if (s.term == empty) continue;
            std::size_t i = home(PTRef{s.term});
            while (slots[i].term != empty) i = (i + 1) & mask;
            slots[i] = s;
        }
    }

public:
    // The value of t, or null when t has none.
    V const* find(PTRef t) const {
        std::size_t const mask = slots.size() - 1;
        for (std::size_t i = home(t);; i = (i + 1) & mask) {
            if (slots[i].term == t.x) return &slots[i].value;
            if (slots[i].term == empty) return nullptr;
        }
    }
    bool has(PTRef t) const { return find(t) != nullptr; }
    // Maps t to v, present or not. Throws InternalException for the term
    // value of the empty mark.
    void set(PTRef t, V v) {
        if (t.x == empty) throw InternalException("Term reference out of a term map's range");
        std::size_t mask = slots.size() - 1;
        std::size_t i = home(t);
        for (; slots[i].term != empty; i = (i + 1) & mask) {
            if (slots[i].term == t.x) {
                slots[i].value = v;
                return;
            }
        }
        if (2 * (count + 1) > slots.size()) {
            grow();
            mask = slots.size() - 1;
            for (i = home(t); slots[i].term != empty; i = (i + 1) & mask) {
            }
        }
        slots[i] = Slot{t.x, v};
        count++;
    }
    // The same, for the callers of the chained maps' interface.
    void insert(PTRef t, V v) { set(t, v); }
    std::size_t size() const { return count; }
    int getSize() const { return static_cast<int>(count); }
    void clear() {
        slots.assign(16, Slot{empty, V{}});
        count = 0;
    }
};

} // namespace tallisk
