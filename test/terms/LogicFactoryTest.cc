// The logic factory: which object each code gives, refusals, version text.
#include "terms/LogicFactory.h"

#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace tallisk {
namespace {

// The three outcomes a code can have. Arith: getInstance and getLAInstance both give an
// ArithLogic. Plain: getInstance gives a logic that is no ArithLogic, and getLAInstance gives null
// without throwing. Refused: both calls throw ApiException.
enum class Made { Arith, Plain, Refused };

struct Case {
    Logic_t code;
    Made made;
};

// Written out per code, independently of the factory's own sets.
const Case cases[] = {
    {UNDEF, Made::Refused},    {EMPTY, Made::Refused},    {QF_UF, Made::Plain},       {QF_BV, Made::Refused},
    {QF_RDL, Made::Arith},     {QF_IDL, Made::Arith},     {QF_LRA, Made::Arith},      {QF_LIA, Made::Arith},
    {QF_NIA, Made::Refused},   {QF_NRA, Made::Refused},   {QF_LIRA, Made::Refused},   {QF_NIRA, Made::Refused},
    {QF_UFRDL, Made::Arith},   {QF_UFIDL, Made::Arith},   {QF_UFLRA, Made::Arith},    {QF_UFLIA, Made::Arith},
    {QF_UFBV, Made::Refused},  {QF_AX, Made::Plain},      {QF_AXDIFF, Made::Refused}, {QF_ALRA, Made::Arith},
    {QF_ALIA, Made::Arith},    {QF_AUFLRA, Made::Arith},  {QF_AUFLIA, Made::Arith},   {QF_BOOL, Made::Plain},
    {QF_AUFBV, Made::Refused}, {QF_AUFLIRA, Made::Arith},
};
// EveryCode walks only this table, so a code without a row would go untested unnoticed; comparing
// the row count with numLogics stops the build instead. Only the count is checked: one row written
// twice would hide one that is absent.
static_assert(sizeof(cases) / sizeof(cases[0]) == numLogics, "a code without a case");

// Hands back the exception text so that a test can compare the exact message. A call that returns
// normally gives a marker equal to no expected message, so an absent refusal fails too. Exceptions
// of other types are not caught here.
std::string refusal(std::function<void()> const& f) {
    try {
        f();
    } catch (ApiException const& e) {
        return e.what();
    }
    return "<no exception>";
}

TEST(LogicFactory, EveryCode) {
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.code));
        if (c.made == Made::Refused) {
            // The caller owns what the factory returns, so the delete frees the object if the call
            // returns instead of throwing.
            EXPECT_EQ(refusal([&] { delete LogicFactory::getInstance(c.code); }),
                      "No logic or unsupported logic specified");
            EXPECT_EQ(refusal([&] { delete LogicFactory::getLAInstance(c.code); }),
                      "No logic or unsupported logic specified");
            continue;
        }
        std::unique_ptr<Logic> logic(LogicFactory::getInstance(c.code));
        ASSERT_NE(logic, nullptr);
        EXPECT_EQ(logic->getLogic(), c.code);
        EXPECT_EQ(dynamic_cast<ArithLogic*>(logic.get()) != nullptr, c.made == Made::Arith);
        std::unique_ptr<ArithLogic> la(LogicFactory::getLAInstance(c.code));
        if (c.made == Made::Plain) {
            EXPECT_EQ(la, nullptr);
        } else {
            ASSERT_NE(la, nullptr);
            EXPECT_EQ(la->getLogic(), c.code);
            // Each call must build its own object: two unique_ptrs holding the same pointer would
            // delete it twice.
            EXPECT_NE(la.get(), logic.get());
        }
    }
}

TEST(LogicFactory, ValuesOutsideTheCodes) {
    // -1 and 26 are the nearest values around the 26 codes. The smallest int is written as a
    // subtraction because 2147483648 does not fit in an int.
    for (int v : {-1, 26, 27, 1000, -2147483647 - 1, 2147483647}) {
        Logic_t const code = static_cast<Logic_t>(v);
        EXPECT_EQ(refusal([&] { delete LogicFactory::getInstance(code); }), "No logic or unsupported logic specified")
            << v;
        EXPECT_EQ(refusal([&] { delete LogicFactory::getLAInstance(code); }), "No logic or unsupported logic specified")
            << v;
    }
}

TEST(LogicFactory, UsableObjects) {
    std::unique_ptr<ArithLogic> lia(LogicFactory::getLAInstance(QF_LIA));
    PTRef const x = lia->mkIntVar("x");
    // Terms are compared by handle, so this holds only if the sum is simplified to the very zero
    // term the logic already keeps.
    EXPECT_EQ(lia->mkPlus(x, lia->mkNeg(x)), lia->getTerm_IntZero());

    std::unique_ptr<ArithLogic> lra1(LogicFactory::getLRAInstance());
    std::unique_ptr<Logic> lra2(LogicFactory::getInstance(QF_LRA));
    EXPECT_NE(static_cast<Logic*>(lra1.get()), lra2.get());
    EXPECT_EQ(lra1->getLogic(), QF_LRA);
    EXPECT_NE(dynamic_cast<ArithLogic*>(lra2.get()), nullptr);
    std::unique_ptr<ArithLogic> lia2(LogicFactory::getLIAInstance());
    EXPECT_EQ(lia2->getLogic(), QF_LIA);
    EXPECT_TRUE(lia2->hasIntegers());
    EXPECT_FALSE(lia2->hasReals());

    // Destruction through the base class releases the arithmetic part too
    // (checked by the sanitizer build).
    Logic* base = LogicFactory::getInstance(QF_AUFLIRA);
    static_cast<ArithLogic*>(base)->mkConst(static_cast<ArithLogic*>(base)->getSort_real(),
                                            "123456789012345678901234567890/7");
    delete base;
}

TEST(LogicFactory, Version) {
    std::string const v = LogicFactory::getVersion();
    // regex_match needs the whole text to fit, so anything after the eight lowercase hexadecimal
    // digits fails.
    EXPECT_TRUE(std::regex_match(v, std::regex("2\\.8\\.0-kavo0-g[0-9a-f]{8}"))) << v;
    EXPECT_EQ(LogicFactory::getVersion(), v);
}

} // namespace
} // namespace tallisk
