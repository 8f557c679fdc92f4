// SRef and SSymRef: the handles of a sort and of a sort symbol (a sort
// constructor with its arity), word indices of their records in the sort and
// sort-symbol arenas. Compared and hashed by value.
#pragma once

#include <cstdint>

namespace tallisk {

struct SRef {
    uint32_t x; // word index of the sort's record

    static const SRef Undef;

    constexpr bool operator==(SRef o) const { return x == o.x; }
    constexpr bool operator!=(SRef o) const { return x != o.x; }
    constexpr bool operator<(SRef o) const { return x < o.x; }
};

inline constexpr SRef SRef::Undef{0x7fffffff};

// A handle hashes to its own value.
struct SRefHash {
    uint32_t operator()(SRef s) const { return s.x; }
};

struct SSymRef {
    uint32_t x; // word index of the sort symbol's record

    static const SSymRef Undef;

    constexpr bool operator==(SSymRef o) const { return x == o.x; }
    constexpr bool operator!=(SSymRef o) const { return x != o.x; }
    constexpr bool operator<(SSymRef o) const { return x < o.x; }
};

inline constexpr SSymRef SSymRef::Undef{0x7fffffff};

// A handle hashes to its own value.
struct SSymRefHash {
    uint32_t operator()(SSymRef s) const { return s.x; }
};

} // namespace tallisk
