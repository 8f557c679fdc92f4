// WideValue<T>: the type in which sums of difference-logic costs are kept
// (path lengths, reduced lengths, model values): exact and far wider than
// the constants. For Delta that is Delta itself, for SafeInt a 128-bit
// integer: a sum of 2^32 costs of 64 bits cannot leave it.
#pragma once

#include "foundation/Delta.h"
#include "foundation/FastRational.h"
#include "foundation/SafeInt.h"

#include <cstdint>
#include <string>

namespace tallisk {

template <class T> struct WideValue {
    using type = T;
    static type of(T const& v) { return v; }
};

template <> struct WideValue<SafeInt> {
    using type = __int128;
    static type of(SafeInt v) { return v.value(); }
    // The exact value, also beyond 64 bits.
    static FastRational rational(type v) {
        bool const negative = v < 0;
        unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
            m /= 10;
        } while (m != 0);
        if (negative) digits.insert(digits.begin(), '-');
        return FastRational(digits.c_str());
    }
};

} // namespace tallisk
