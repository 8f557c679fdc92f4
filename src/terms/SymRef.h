// SymRef: the handle of a function symbol, the word index of its record in
// the symbol arena. Compared and hashed by value.
#pragma once

#include <cstdint>

namespace tallisk {

struct SymRef {
    uint32_t x; // word index of the symbol's record

    static const SymRef Undef;

    constexpr bool operator==(SymRef o) const { return x == o.x; }
    constexpr bool operator!=(SymRef o) const { return x != o.x; }
    constexpr bool operator<(SymRef o) const { return x < o.x; }
};

inline constexpr SymRef SymRef::Undef{0x7fffffff};

// A handle hashes to its own value.
struct SymRefHash {
    uint32_t operator()(SymRef s) const { return s.x; }
};

} // namespace tallisk
