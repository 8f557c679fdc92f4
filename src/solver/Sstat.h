// sstat: the answer of a solver in one signed byte: true 1, false -1,
// undefined 0, error 2 (error only when the integer difference-logic solver
// overflows during a search).
#pragma once

#include <cstdint>

namespace tallisk {

class sstat {
    int8_t value; // 1 true, -1 false, 0 undefined, 2 error

public:
    // The undefined answer.
    constexpr sstat() : value(0) {}
    // The answer of that code (1, -1, 0 or 2); other codes are stored as given.
    explicit constexpr sstat(int v) : value(static_cast<int8_t>(v)) {}

    constexpr bool operator==(sstat s) const { return value == s.value; }
    constexpr bool operator!=(sstat s) const { return value != s.value; }

    // The code: 1, -1, 0 or 2.
    constexpr int8_t getValue() const { return value; }
};

// The answer of an integer code.
constexpr sstat toSstat(int v) { return sstat(v); }

inline constexpr sstat s_True{1};
inline constexpr sstat s_False{-1};
inline constexpr sstat s_Undef{0};
inline constexpr sstat s_Error{2};

} // namespace tallisk
