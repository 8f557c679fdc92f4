// The codes of the problem logics and the kinds of arithmetic they contain.
// Codes cross the Java binding as ints, so their values are fixed.
#pragma once

#include <cstdint>

namespace tallisk {

enum Logic_t : int32_t {
    UNDEF = 0,
    EMPTY = 1,
    QF_UF = 2,
    QF_BV = 3,
    QF_RDL = 4,
    QF_IDL = 5,
    QF_LRA = 6,
    QF_LIA = 7,
    QF_NIA = 8,
    QF_NRA = 9,
    QF_LIRA = 10,
    QF_NIRA = 11,
    QF_UFRDL = 12,
    QF_UFIDL = 13,
    QF_UFLRA = 14,
    QF_UFLIA = 15,
    QF_UFBV = 16,
    QF_AX = 17,
    QF_AXDIFF = 18,
    QF_ALRA = 19,
    QF_ALIA = 20,
    QF_AUFLRA = 21,
    QF_AUFLIA = 22,
    QF_BOOL = 23,
    QF_AUFBV = 24,
    QF_AUFLIRA = 25
};

// The number of logic codes.
inline constexpr int numLogics = 26;

enum class ArithmeticKind : int32_t { None = 0, Difference = 1, Linear = 2, NonLinear = 3 };

} // namespace tallisk
