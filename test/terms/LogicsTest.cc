/*
 * Checks the fixed table of logics and the conversions between a logic's code, its name and its
 * display text. The expected values are written out by hand, so an edit to a row, to the order of
 * the codes or to the set of selectable names has to be repeated here. Two strings are copied from
 * the tables before main starts and compared later, which ties the tests to the order of static
 * initialisation. The remaining tests go through the rows, the codes outside the table and the
 * lookup by name.
 */
#include "terms/Logics.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tallisk {
namespace {

// Read during this file's static initialisation: the tables must already exist.
std::string const nameSeenAtStartup = QFLogicToProperties.at(QF_AUFLIRA).name;
std::string const displayNameSeenAtStartup = logicToName[QF_UFLRA];

// The strings compared here were copied before main ran, so they show what the tables held at that
// moment. Reading the tables inside the test instead would prove nothing about initialisation
// order.
TEST(LogicTable, BuiltBeforeOtherStaticInitialisers) {
    EXPECT_EQ(nameSeenAtStartup, "QF_AUFLIRA");
    EXPECT_EQ(displayNameSeenAtStartup, "QF_UFLRA");
}

TEST(LogicTable, EveryRow) {
    using AK = ArithmeticKind;
    // Short names keep each row on half a line; the 0 and 1 entries in the rows are the bool
    // columns. Name and display text differ only for codes 0 and 1, as in "undef" and "Undef".
    constexpr AK N = AK::None, D = AK::Difference, L = AK::Linear, X = AK::NonLinear;
    struct Row {
        int code;
        char const* name;
        char const* display;
        bool i, r;
        AK a;
        bool arr, uf, diff, bv;
    } const rows[] = {
        {0, "undef", "Undef", 0, 0, N, 0, 0, 0, 0},          {1, "empty", "Empty", 0, 0, N, 0, 0, 0, 0},
        {2, "QF_UF", "QF_UF", 0, 0, N, 0, 1, 0, 0},          {3, "QF_BV", "QF_BV", 0, 0, N, 0, 0, 0, 1},
        {4, "QF_RDL", "QF_RDL", 0, 1, D, 0, 0, 0, 0},        {5, "QF_IDL", "QF_IDL", 1, 0, D, 0, 0, 0, 0},
        {6, "QF_LRA", "QF_LRA", 0, 1, L, 0, 0, 0, 0},        {7, "QF_LIA", "QF_LIA", 1, 0, L, 0, 0, 0, 0},
        {8, "QF_NIA", "QF_NIA", 1, 0, X, 0, 0, 0, 0},        {9, "QF_NRA", "QF_NRA", 0, 1, X, 0, 0, 0, 0},
        {10, "QF_LIRA", "QF_LIRA", 1, 1, L, 0, 0, 0, 0},     {11, "QF_NIRA", "QF_NIRA", 1, 1, X, 0, 0, 0, 0},
        {12, "QF_UFRDL", "QF_UFRDL", 0, 1, D, 0, 1, 0, 0},   {13, "QF_UFIDL", "QF_UFIDL", 1, 0, D, 0, 1, 0, 0},
        {14, "QF_UFLRA", "QF_UFLRA", 0, 1, L, 0, 1, 0, 0},   {15, "QF_UFLIA", "QF_UFLIA", 1, 0, L, 0, 1, 0, 0},
        {16, "QF_UFBV", "QF_UFBV", 0, 0, N, 0, 1, 0, 0},     {17, "QF_AX", "QF_AX", 0, 0, N, 1, 0, 0, 0},
        {18, "QF_AXDIFF", "QF_AXDIFF", 0, 0, N, 1, 0, 1, 0}, {19, "QF_ALRA", "QF_ALRA", 0, 1, L, 1, 0, 0, 0},
        {20, "QF_ALIA", "QF_ALIA", 1, 0, L, 1, 0, 0, 0},     {21, "QF_AUFLRA", "QF_AUFLRA", 0, 1, L, 1, 1, 0, 0},
        {22, "QF_AUFLIA", "QF_AUFLIA", 1, 0, L, 1, 1, 0, 0}, {23, "QF_BOOL", "QF_BOOL", 0, 0, N, 0, 0, 0, 0},
        {24, "QF_AUFBV", "QF_AUFBV", 0, 0, N, 1, 1, 0, 1},   {25, "QF_AUFLIRA", "QF_AUFLIRA", 1, 1, L, 1, 1, 0, 0},
    };
    // The loop looks up only the codes listed above, so a surplus row in the table would go
    // unnoticed without this size check.
    ASSERT_EQ(QFLogicToProperties.size(), 26u);
    for (Row const& r : rows) {
        Logic_t const code = static_cast<Logic_t>(r.code);
        LogicProperty const& p = QFLogicToProperties.at(code);
        EXPECT_EQ(p.name, r.name);
        EXPECT_EQ(p.hasIntegers, r.i) << r.name;
        EXPECT_EQ(p.hasReals, r.r) << r.name;
        EXPECT_EQ(p.arithmeticKind, r.a) << r.name;
        EXPECT_EQ(p.hasArrays, r.arr) << r.name;
        EXPECT_EQ(p.hasUF, r.uf) << r.name;
        EXPECT_EQ(p.hasArrayDiff, r.diff) << r.name;
        EXPECT_EQ(p.hasBitVectors, r.bv) << r.name;
        // This table is indexed by the plain number, the properties by the enum value; both must
        // follow the same order of codes.
        EXPECT_EQ(logicToName[r.code], r.display);
        EXPECT_EQ(getStringFromLogic(code), r.display);
    }
}

TEST(LogicTable, CodesAndKinds) {
    EXPECT_EQ(static_cast<int>(UNDEF), 0);
    EXPECT_EQ(static_cast<int>(EMPTY), 1);
    EXPECT_EQ(static_cast<int>(QF_LRA), 6);
    EXPECT_EQ(static_cast<int>(QF_AXDIFF), 18);
    EXPECT_EQ(static_cast<int>(QF_BOOL), 23);
    EXPECT_EQ(static_cast<int>(QF_AUFLIRA), 25);
    EXPECT_EQ(static_cast<int>(ArithmeticKind::None), 0);
    EXPECT_EQ(static_cast<int>(ArithmeticKind::Difference), 1);
    EXPECT_EQ(static_cast<int>(ArithmeticKind::Linear), 2);
    EXPECT_EQ(static_cast<int>(ArithmeticKind::NonLinear), 3);
    // Evaluated at compile time, so a change in the width of either enum stops the build.
    static_assert(sizeof(Logic_t) == 4 && sizeof(ArithmeticKind) == 4);
}

// 26 is one past the last row and -1 lies just below the first. The table's at() reports
// std::out_of_range, whereas getStringFromLogic throws an ApiException whose text carries the
// signed code, as in "Unknown logic code -1".
TEST(LogicTable, OutOfRangeCodes) {
    EXPECT_THROW(QFLogicToProperties.at(static_cast<Logic_t>(26)), std::out_of_range);
    EXPECT_THROW(QFLogicToProperties.at(static_cast<Logic_t>(-1)), std::out_of_range);
    for (int bad : {26, -1, 1000}) {
        try {
            getStringFromLogic(static_cast<Logic_t>(bad));
            // Reached only if the call returned normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (ApiException const& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown logic code " + std::to_string(bad));
        }
    }
}

TEST(LogicNames, LookupByName) {
    struct Case {
        char const* text;
        Logic_t code;
    } const cases[] = {
        {"QF_UF", QF_UF},
        {"QF_AX", QF_AX},
        {"QF_LRA", QF_LRA},
        {"QF_RDL", QF_RDL},
        {"QF_LIA", QF_LIA},
        {"QF_IDL", QF_IDL},
        {"QF_ALRA", QF_ALRA},
        {"QF_ALIA", QF_ALIA},
        {"QF_UFLRA", QF_UFLRA},
        {"QF_UFLIA", QF_UFLIA},
        {"QF_UFRDL", QF_UFRDL},
        {"QF_UFIDL", QF_UFIDL},
        {"QF_AUFLRA", QF_AUFLRA},
        {"QF_AUFLIA", QF_AUFLIA},
        {"QF_AUFLIRA", QF_AUFLIRA},
        // Not selectable by name, although they have rows.
        {"QF_BOOL", UNDEF},
        {"QF_BV", UNDEF},
        {"QF_NIA", UNDEF},
        {"QF_NRA", UNDEF},
        {"QF_LIRA", UNDEF},
        {"QF_NIRA", UNDEF},
        {"QF_UFBV", UNDEF},
        {"QF_AXDIFF", UNDEF},
        {"QF_AUFBV", UNDEF},
        {"undef", UNDEF},
        {"Undef", UNDEF},
        {"empty", UNDEF},
        {"Empty", UNDEF},
        {"ALL", UNDEF},
        // Whole text, case-sensitive.
        {"qf_lra", UNDEF},
        {"QF_LRA ", UNDEF},
        {" QF_LRA", UNDEF},
        {"QF_LR", UNDEF},
        {"QF_LRAX", UNDEF},
        {"", UNDEF},
    };
    for (Case const& c : cases) EXPECT_EQ(getLogicFromString(c.text), c.code) << '"' << c.text << '"';
    // A view is compared by its length, not up to a terminator.
    std::string_view const longer("QF_LRAfoo");
    // The first 6 characters are exactly QF_LRA, though the buffer goes on with "foo".
    EXPECT_EQ(getLogicFromString(longer.substr(0, 6)), QF_LRA);
    // Seven characters with a zero after QF_UF: a comparison that stopped at the zero would
    // wrongly find QF_UF.
    EXPECT_EQ(getLogicFromString(std::string_view("QF_UF\0x", 7)), UNDEF);
}

// Feeds the name column of each row back into the lookup. A row may give UNDEF, but a name that is
// accepted must lead back to its own code.
TEST(LogicNames, NameRoundTripForSelectableLogics) {
    int selectable = 0;
    for (int c = 0; c < numLogics; c++) {
        Logic_t const code = static_cast<Logic_t>(c);
        Logic_t const back = getLogicFromString(QFLogicToProperties.at(code).name);
        if (back != UNDEF) {
            EXPECT_EQ(back, code);
            selectable++;
        }
    }
    // Without the count, a lookup that always answered UNDEF would pass. It equals the number of
    // cases in LookupByName with a code other than UNDEF, so a newly selectable logic changes both
    // tests.
    EXPECT_EQ(selectable, 15);
}

} // namespace
} // namespace tallisk
