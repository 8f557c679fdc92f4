/*
 * Turns one constexpr list of rows into the property table and the display-name array, and answers
 * lookups between codes and names. Compile-time checks make each code usable as an index into the
 * rows. The first counted initialiser constructs both tables in reserved static storage, to which
 * the public references are already bound, and the last one to be destroyed tears them down.
 * Code-to-name lookup reads the built array, while name-to-code lookup reads only the constant
 * rows.
 */
#include "terms/Logics.h"

#include "foundation/Exceptions.h"

#include <new>

namespace tallisk {

namespace {

// Storage that is constant-initialised, so the references below are bound
// before any dynamic initialiser runs; the counted initialiser of the header
// constructs the objects in place.
union LogicTableStorage {
    char none;
    LogicPropertyTable table;
    // Making the char the active member keeps this constructor constexpr: space for the map is
    // reserved, but no map is built.
    constexpr LogicTableStorage() : none() {}
    // Empty because a union does not destroy its members; ~LogicTablesInit ends the table's
    // lifetime explicitly.
    ~LogicTableStorage() {}
};

union LogicNameStorage {
    char none;
    std::string names[numLogics];
    constexpr LogicNameStorage() : none() {}
    ~LogicNameStorage() {}
};

LogicTableStorage tableStorage;
LogicNameStorage nameStorage;
int initCount = 0; // number of live initialisers, zero-initialised before any of them runs

constexpr ArithmeticKind None = ArithmeticKind::None;
constexpr ArithmeticKind Diff = ArithmeticKind::Difference;
constexpr ArithmeticKind Lin = ArithmeticKind::Linear;
constexpr ArithmeticKind NonLin = ArithmeticKind::NonLinear;

// Names are plain pointers so that the rows can be constexpr; the tables make their own
// std::string copies.
struct Row {
    Logic_t code;
    char const* name;
    char const* displayName;
    bool hasIntegers, hasReals;
    ArithmeticKind arith;
    bool hasArrays, hasUF, hasArrayDiff, hasBitVectors;
};

// code, name, display name, int, real, arith, arrays, uf, array diff, bv
constexpr Row rows[] = {
    {UNDEF, "undef", "Undef", false, false, None, false, false, false, false},
    {EMPTY, "empty", "Empty", false, false, None, false, false, false, false},
    {QF_UF, "QF_UF", "QF_UF", false, false, None, false, true, false, false},
    {QF_BV, "QF_BV", "QF_BV", false, false, None, false, false, false, true},
    {QF_RDL, "QF_RDL", "QF_RDL", false, true, Diff, false, false, false, false},
    {QF_IDL, "QF_IDL", "QF_IDL", true, false, Diff, false, false, false, false},
    {QF_LRA, "QF_LRA", "QF_LRA", false, true, Lin, false, false, false, false},
    {QF_LIA, "QF_LIA", "QF_LIA", true, false, Lin, false, false, false, false},
    {QF_NIA, "QF_NIA", "QF_NIA", true, false, NonLin, false, false, false, false},
    {QF_NRA, "QF_NRA", "QF_NRA", false, true, NonLin, false, false, false, false},
    {QF_LIRA, "QF_LIRA", "QF_LIRA", true, true, Lin, false, false, false, false},
    {QF_NIRA, "QF_NIRA", "QF_NIRA", true, true, NonLin, false, false, false, false},
    {QF_UFRDL, "QF_UFRDL", "QF_UFRDL", false, true, Diff, false, true, false, false},
    {QF_UFIDL, "QF_UFIDL", "QF_UFIDL", true, false, Diff, false, true, false, false},
    {QF_UFLRA, "QF_UFLRA", "QF_UFLRA", false, true, Lin, false, true, false, false},
    {QF_UFLIA, "QF_UFLIA", "QF_UFLIA", true, false, Lin, false, true, false, false},
    {QF_UFBV, "QF_UFBV", "QF_UFBV", false, false, None, false, true, false, false},
    {QF_AX, "QF_AX", "QF_AX", false, false, None, true, false, false, false},
    {QF_AXDIFF, "QF_AXDIFF", "QF_AXDIFF", false, false, None, true, false, true, false},
    {QF_ALRA, "QF_ALRA", "QF_ALRA", false, true, Lin, true, false, false, false},
    {QF_ALIA, "QF_ALIA", "QF_ALIA", true, false, Lin, true, false, false, false},
    {QF_AUFLRA, "QF_AUFLRA", "QF_AUFLRA", false, true, Lin, true, true, false, false},
    {QF_AUFLIA, "QF_AUFLIA", "QF_AUFLIA", true, false, Lin, true, true, false, false},
    {QF_BOOL, "QF_BOOL", "QF_BOOL", false, false, None, false, false, false, false},
    {QF_AUFBV, "QF_AUFBV", "QF_AUFBV", false, false, None, true, true, false, true},
    {QF_AUFLIRA, "QF_AUFLIRA", "QF_AUFLIRA", true, true, Lin, true, true, false, false},
};
static_assert(sizeof(rows) / sizeof(rows[0]) == numLogics, "logic code without a row");

// Row i must hold code i, since getLogicFromString indexes rows by code and the name array is
// filled by row position.
constexpr bool rowsInCodeOrder() {
    for (int i = 0; i < numLogics; i++)
        if (rows[i].code != i) return false;
    return true;
}
static_assert(rowsInCodeOrder(), "logic rows out of code order");

// The names that scripts and the Java host may select.
constexpr Logic_t selectable[] = {QF_UF,    QF_AX,    QF_LRA,   QF_RDL,   QF_LIA,    QF_IDL,    QF_ALRA,   QF_ALIA,
                                  QF_UFLRA, QF_UFLIA, QF_UFRDL, QF_UFIDL, QF_AUFLRA, QF_AUFLIA, QF_AUFLIRA};
static_assert(sizeof(selectable) / sizeof(selectable[0]) == 15, "fifteen selectable logics");

} // namespace

// Binding needs only the address of the storage; reading through either reference is valid only
// while an initialiser is alive.
LogicPropertyTable const& QFLogicToProperties = tableStorage.table;
std::string const (&logicToName)[numLogics] = nameStorage.names;

namespace detail {

LogicTablesInit::LogicTablesInit() {
    // With two including files, the first constructor sees 0 and builds, and the second sees 1 and
    // returns, leaving the count at 2.
    if (initCount++ != 0) return;
    LogicPropertyTable* table = new (&tableStorage.table) LogicPropertyTable();
    for (Row const& r : rows)
        table->emplace(r.code, LogicProperty{r.name, r.hasIntegers, r.hasReals, r.arith, r.hasArrays, r.hasUF,
                                             r.hasArrayDiff, r.hasBitVectors});
    // The display name differs from the property's name only for the first two codes, such as
    // "Undef" against "undef".
    for (int i = 0; i < numLogics; i++) new (&nameStorage.names[i]) std::string(rows[i].displayName);
}

LogicTablesInit::~LogicTablesInit() {
    // From a count of 2, the first destructor leaves 1 and returns; the second reaches 0 and
    // destroys the tables.
    if (--initCount != 0) return;
    for (int i = numLogics - 1; i >= 0; i--) nameStorage.names[i].~basic_string();
    tableStorage.table.~LogicPropertyTable();
}

} // namespace detail

std::string getStringFromLogic(Logic_t code) {
    int const c = static_cast<int>(code);
    // The check must precede the indexing, which has no bounds check of its own: -1 and 26 both
    // throw.
    if (c < 0 || c >= numLogics) throw ApiException("Unknown logic code " + std::to_string(c));
    return logicToName[c];
}

Logic_t getLogicFromString(std::string_view name) {
    // Only the selectable codes are compared, so "QF_BV" gives UNDEF although it has a row.
    for (Logic_t l : selectable)
        if (name == rows[l].name) return l;
    return UNDEF;
}

} // namespace tallisk
