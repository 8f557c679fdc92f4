// The logic table: one LogicProperty per Logic_t (QFLogicToProperties), the
// display names of the codes (logicToName) and the name lookups.
//
// Both tables are process-wide constants. They are built during static
// initialisation by the first object file whose initialiser runs (every file
// that includes this header carries a counted initialiser, so they exist
// before any other static initialiser can read them) and destroyed at exit.
#pragma once

#include "terms/LogicTypes.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tallisk {

// The row of one logic.
struct LogicProperty {
    std::string name;              // the logic's name
    bool hasIntegers;              // the sort Int
    bool hasReals;                 // the sort Real
    ArithmeticKind arithmeticKind; // the kind of arithmetic
    bool hasArrays;                // arrays
    bool hasUF;                    // uninterpreted functions and sorts
    bool hasArrayDiff;             // the array-difference extension
    bool hasBitVectors;            // bit-vectors
};

using LogicPropertyTable = std::unordered_map<Logic_t, LogicProperty>;

// Exactly the 26 rows, one per code; at() of another value throws
// std::out_of_range.
extern LogicPropertyTable const& QFLogicToProperties;
// The display name of each code: "Undef", "Empty", then "QF_UF" ... "QF_AUFLIRA".
extern std::string const (&logicToName)[numLogics];

// A copy of logicToName[code]. Throws ApiException for a value outside the
// 26 codes (they reach here as ints from the Java binding).
std::string getStringFromLogic(Logic_t code);
// The code named exactly (case-sensitive, whole text) by one of the fifteen
// supported names "QF_UF", "QF_AX", "QF_LRA", "QF_RDL", "QF_LIA", "QF_IDL",
// "QF_ALRA", "QF_ALIA", "QF_UFLRA", "QF_UFLIA", "QF_UFRDL", "QF_UFIDL",
// "QF_AUFLRA", "QF_AUFLIA", "QF_AUFLIRA"; UNDEF for any other text.
Logic_t getLogicFromString(std::string_view name);

namespace detail {
// Builds the tables on the first construction, destroys them on the last
// destruction.
struct LogicTablesInit {
    LogicTablesInit();
    ~LogicTablesInit();
};
static LogicTablesInit const logicTablesInit;
} // namespace detail

} // namespace tallisk
