// lbool: a three-valued truth value in one byte: true 0, false 1, undefined 2.
//
// Any code with bit 1 set reads as undefined, so codes 2 and 3 compare equal.
// The SAT engine and the theory literals (PtAsgn) share this one type.
#pragma once

#include <cstdint>

namespace tallisk {

class lbool {
    uint8_t value; // 0 true, 1 false, bit 1 set undefined

public:
    // Undefined.
    constexpr lbool() : value(2) {}
    // Stores the code unchanged.
    explicit constexpr lbool(uint8_t v) : value(v) {}
    // true gives code 0, false code 1.
    explicit constexpr lbool(bool x) : value(!x) {}

    // Equal when both are undefined or both have the same defined code.
    constexpr bool operator==(lbool b) const {
        return ((b.value & 2) & (value & 2)) | (!(b.value & 2) & (value == b.value));
    }
    constexpr bool operator!=(lbool b) const { return !(*this == b); }
    // Flips a defined value when b is true; undefined stays undefined.
    constexpr lbool operator^(bool b) const { return lbool(static_cast<uint8_t>(value ^ static_cast<uint8_t>(b))); }

    constexpr lbool operator&&(lbool b) const {
        uint8_t sel = (this->value << 1) | (b.value << 3);
        uint8_t v = (0xF7F755F4 >> sel) & 3;
        return lbool(v);
    }
    constexpr lbool operator||(lbool b) const {
        uint8_t sel = (this->value << 1) | (b.value << 3);
        uint8_t v = (0xFCFCF400 >> sel) & 3;
        return lbool(v);
    }

    // The stored code, unchanged.
    constexpr uint8_t code() const { return value; }
    constexpr bool isUndef() const { return (value & 2) != 0; }
};

inline constexpr lbool l_True{static_cast<uint8_t>(0)};
inline constexpr lbool l_False{static_cast<uint8_t>(1)};
inline constexpr lbool l_Undef{static_cast<uint8_t>(2)};

// The stored code as an int.
constexpr int toInt(lbool l) { return l.code(); }
// The lbool of a code.
constexpr lbool toLbool(int v) { return lbool(static_cast<uint8_t>(v)); }

} // namespace tallisk
