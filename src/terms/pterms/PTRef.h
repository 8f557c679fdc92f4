// PTRef: the handle of a term, the word index of its record in the term arena.
//
// A handle stays valid when the arena grows and moves; only references to the
// record itself go stale. Handles compare, order and hash by their value.
#pragma once

#include <cstdint>

namespace tallisk {

struct PTRef {
    uint32_t x; // word index of the term's record

    static const PTRef Undef;

    constexpr bool operator==(PTRef o) const { return x == o.x; }
    constexpr bool operator!=(PTRef o) const { return x != o.x; }
    // Unsigned order of the word index; commutative arguments are sorted by it.
    constexpr bool operator<(PTRef o) const { return x < o.x; }
};

inline constexpr PTRef PTRef::Undef{0x7fffffff};

// A handle hashes to its own value.
struct PTRefHash {
    uint32_t operator()(PTRef s) const { return s.x; }
};

} // namespace tallisk
