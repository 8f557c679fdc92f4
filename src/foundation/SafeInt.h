// SafeInt: a signed 64-bit integer whose sums and differences are checked.
//
// The difference-logic solver adds path lengths of arbitrary edge costs; a
// wrap-around there would turn a real negative cycle into a positive one (or
// the reverse) and give a wrong answer, so every sum and difference whose
// exact value leaves [INT64_MIN, INT64_MAX] throws instead. Layout: one
// int64_t. Invariant: the held value is the exact result of the operations
// that produced it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace tallisk {

class SafeInt {
    int64_t x;

public:
    // The value 0.
    constexpr SafeInt() : x(0) {}
    constexpr SafeInt(int64_t v) : x(v) {}
    // A floating-point value would be truncated silently; convert explicitly.
    template <typename F, std::enable_if_t<std::is_floating_point_v<F>, int> = 0> SafeInt(F) = delete;

    // The held integer.
    constexpr int64_t value() const { return x; }

    // Sum; throws std::overflow_error when the exact sum leaves the signed
    // 64-bit range (above or below).
    friend SafeInt operator+(SafeInt a, SafeInt b) {
        int64_t r;
        if (__builtin_add_overflow(a.x, b.x, &r))
            throw std::overflow_error("Overflow detected during SafeInt addition");
        return SafeInt(r);
    }
    // Difference; throws std::underflow_error when the exact difference leaves
    // the signed 64-bit range (above or below).
    friend SafeInt operator-(SafeInt a, SafeInt b) {
        int64_t r;
        if (__builtin_sub_overflow(a.x, b.x, &r))
            throw std::underflow_error("Underflow detected during SafeInt subtraction");
        return SafeInt(r);
    }
    // Compound forms; on a throw the left operand is unchanged.
    SafeInt& operator+=(SafeInt b) { return *this = *this + b; }
    SafeInt& operator-=(SafeInt b) { return *this = *this - b; }

    friend constexpr bool operator==(SafeInt a, SafeInt b) { return a.x == b.x; }
    friend constexpr bool operator!=(SafeInt a, SafeInt b) { return a.x != b.x; }
    friend constexpr bool operator<(SafeInt a, SafeInt b) { return a.x < b.x; }
    friend constexpr bool operator<=(SafeInt a, SafeInt b) { return a.x <= b.x; }
    friend constexpr bool operator>(SafeInt a, SafeInt b) { return a.x > b.x; }
    friend constexpr bool operator>=(SafeInt a, SafeInt b) { return a.x >= b.x; }
};

} // namespace tallisk
