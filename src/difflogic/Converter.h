// Converter<T>: the conversions the difference-logic solver needs for its
// value type T, SafeInt (integer difference logic) or Delta (real difference
// logic, values r + d·δ for a positive infinitesimal δ).
//
// negate gives the cost of the negated constraint: not (u - v <= w) is
// v - u <= -w - 1 over the integers and v - u <= -w - δ over the reals.
#pragma once

#include "foundation/Delta.h"
#include "foundation/FastRational.h"
#include "foundation/SafeInt.h"

#include <string>

namespace tallisk {

template <class T> struct Converter;

template <> struct Converter<SafeInt> {
    // q truncated toward zero, exactly. Throws std::overflow_error when the
    // result lies outside the signed 64-bit range.
    static SafeInt getValue(FastRational const& q);
    static SafeInt getValue(long a) { return SafeInt(a); }
    // -x - 1 (the bitwise complement), which never leaves the range.
    static SafeInt negate(SafeInt x) { return SafeInt(~x.value()); }
    // Decimal text, "-" before negatives.
    static std::string show(SafeInt x) { return std::to_string(x.value()); }
};

template <> struct Converter<Delta> {
    static Delta getValue(FastRational const& q) { return Delta(q, 0); }
    static Delta getValue(long a) { return Delta(FastRational(a), 0); }
    // (-x.r, -1); the δ part of x is not read.
    static Delta negate(Delta const& x) { return Delta(-x.R(), -1); }
    // "(r | d)".
    static std::string show(Delta const& x);
};

} // namespace tallisk
