// WideValue<T>: the type in which sums of difference-logic costs are kept
// where their range must not matter (model values, reduced lengths): exact
// and far wider than the constants. For Delta that is Delta itself, for
// SafeInt a 128-bit integer, which sums of 2^64 costs of 64 bits cannot
// leave.
#pragma once

#include "foundation/Delta.h"
#include "foundation/SafeInt.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace tallisk {

template <class T> struct WideValue {
    using type = T;
    static type of(T const& v) { return v; }
    static T narrow(type const& v) { return v; }
};

template <> struct WideValue<SafeInt> {
    using type = __int128;
    static type of(SafeInt v) { return v.value(); }
    // Throws std::overflow_error when v lies outside the signed 64-bit range.
    static SafeInt narrow(type v) {
        if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
            throw std::overflow_error("Difference-logic value outside the 64-bit range");
        return SafeInt(static_cast<int64_t>(v));
    }
};

} // namespace tallisk
