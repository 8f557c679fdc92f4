// Handles of the linear-arithmetic solver: solver variables (LVRef), bound
// records (LABoundRef), the kind of a bound (BoundT) and the pair of bounds
// that the two literals of one atom activate (LABoundRefPair).
//
// All are plain 32-bit values compared by value. Variables are numbered
// 0, 1, 2, ... in creation order; a bound handle is the word index of its
// record in the bound arena. 0x7fffffff is "none" for both.
#pragma once

#include <cstdint>

namespace tallisk {

// A term's sequential id in its term store (Pterm::getId).
using PTId = uint32_t;

struct LVRef {
    uint32_t x; // the variable's number

    static const LVRef Undef;

    constexpr bool operator==(LVRef o) const { return x == o.x; }
    constexpr bool operator!=(LVRef o) const { return x != o.x; }
    constexpr bool operator<(LVRef o) const { return x < o.x; }
};

inline constexpr LVRef LVRef::Undef{0x7fffffff};

// A variable hashes to its number.
struct LVRefHash {
    uint32_t operator()(LVRef v) const { return v.x; }
};

// Orders variables by number.
struct LVRefComp {
    bool operator()(LVRef a, LVRef b) const { return a.x < b.x; }
};

// The kind of a bound: Lower is variable >= value, Upper is variable <= value.
enum class BoundT : uint8_t { Lower = 0, Upper = 1 };

struct LABoundRef {
    uint32_t x; // word index of the bound record

    static const LABoundRef Undef;

    constexpr bool operator==(LABoundRef o) const { return x == o.x; }
    constexpr bool operator!=(LABoundRef o) const { return x != o.x; }
};

inline constexpr LABoundRef LABoundRef::Undef{0x7fffffff};

// The bounds an atom's literals activate: pos for the true literal, neg for
// the false one. Fill entries hold LABoundRef::Undef in both.
struct LABoundRefPair {
    LABoundRef pos; // activated when the atom is asserted true
    LABoundRef neg; // activated when the atom is asserted false

    constexpr bool operator==(LABoundRefPair o) const { return pos == o.pos && neg == o.neg; }
    constexpr bool operator!=(LABoundRefPair o) const { return !(*this == o); }
};

inline constexpr LABoundRefPair LABoundRefPair_Undef{LABoundRef::Undef, LABoundRef::Undef};

} // namespace tallisk
