// Term handles at the arithmetic logic's entry points: PTRef::Undef and
// handles past the end of the term store are refused with ApiException
// before anything is built; equality keeps the base logic's answer
// PTRef::Undef for PTRef::Undef.
#include "arith/ArithLogic.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// This number is far above any handle the few terms of these tests receive, so it names no term.
// It also differs from PTRef::Undef, which has to be refused with another message.
PTRef const pastEnd{0x10000000};

struct Case {
    const char* name;
    std::function<void(PTRef)> call;
};

class ArithEntryPointHandles : public ::testing::Test {
protected:
    // Declared first because members are initialised in order and the three terms below are built
    // in this logic.
    ArithLogic logic{QF_AUFLIRA}; // both sorts
    PTRef x = logic.mkRealVar("x");
    PTRef n = logic.mkIntVar("n");
    PTRef two = logic.mkIntConst(2);

    // Runs one call with a bad handle and returns the exception's text. If nothing is thrown, the
    // placeholder comes back, which contains neither expected phrase, so the caller's search
    // fails. An exception of another type leaves this function and fails the test.
    std::string refusal(Case const& c, PTRef bad) {
        int const before = logic.getNumberOfTerms();
        std::string text = "<no exception>";
        try {
            c.call(bad);
        } catch (ApiException const& e) {
            text = e.what();
        }
        // Catches a call that throws too late, after it has already added a term to the store.
        EXPECT_EQ(logic.getNumberOfTerms(), before) << c.name << " built a term before refusing";
        return text;
    }
};

TEST_F(ArithEntryPointHandles, ConstructorsRefuseUndefAndPastTheEnd) {
    // Integer operations pair the bad handle with an Int operand and the others with the Real x,
    // so the good operand gives no reason of its own to refuse.
    std::vector<Case> const cases = {
        {"mkPlus", [&](PTRef t) { logic.mkPlus(x, t); }},
        {"mkMinus", [&](PTRef t) { logic.mkMinus(x, t); }},
        {"mkMinus unary", [&](PTRef t) { logic.mkMinus(vec<PTRef>{t}); }},
        {"mkNeg", [&](PTRef t) { logic.mkNeg(t); }},
        {"mkTimes", [&](PTRef t) { logic.mkTimes(t, x); }},
        {"mkRealDiv", [&](PTRef t) { logic.mkRealDiv(x, t); }},
        {"mkIntDiv", [&](PTRef t) { logic.mkIntDiv(n, t); }},
        {"mkMod", [&](PTRef t) { logic.mkMod(t, two); }},
        {"mkLeq", [&](PTRef t) { logic.mkLeq(x, t); }},
        {"mkGeq", [&](PTRef t) { logic.mkGeq(t, x); }},
        {"mkLt", [&](PTRef t) { logic.mkLt(x, t); }},
        {"mkGt", [&](PTRef t) { logic.mkGt(t, x); }},
        {"mkLeq chain",
         [&](PTRef t) {
             // The bad handle comes last, so checking just the first pair would miss it.
             logic.mkLeq(vec<PTRef>{x, x, t});
         }},
        {"getNumConst", [&](PTRef t) { logic.getNumConst(t); }},
        {"getConstantFromLeq", [&](PTRef t) { logic.getConstantFromLeq(t); }},
        {"getTermFromLeq", [&](PTRef t) { logic.getTermFromLeq(t); }},
        {"printTerm_", [&](PTRef t) { logic.printTerm_(t, false, false); }},
        {"getDefaultValue", [&](PTRef t) { logic.getDefaultValue(t); }},
        {"removeAuxVars", [&](PTRef t) { logic.removeAuxVars(t); }},
        {"insertTerm",
         [&](PTRef t) {
             logic.insertTerm(logic.getSymRef(logic.mkPlus(x, logic.mkRealVar("y"))), {x, t});
         }},
    };
    // The insertTerm case builds y and x + y inside the counted call. Making both here lets that
    // call find them already stored; otherwise the count would grow and the case would fail
    // although the handle was refused.
    logic.mkRealVar("y");
    logic.mkPlus(x, logic.mkRealVar("y"));
    for (Case const& c : cases) {
        std::string const undef = refusal(c, PTRef::Undef);
        EXPECT_NE(undef.find("PTRef::Undef is not a term"), std::string::npos) << c.name << ": " << undef;
        std::string const beyond = refusal(c, pastEnd);
        EXPECT_NE(beyond.find("past the end of the term store"), std::string::npos) << c.name << ": " << beyond;
    }
}

TEST_F(ArithEntryPointHandles, EqualityAnswersUndefForUndef) {
    EXPECT_EQ(logic.mkEq(x, PTRef::Undef), PTRef::Undef);
    EXPECT_EQ(logic.mkEq(PTRef::Undef, n), PTRef::Undef);
    EXPECT_EQ(logic.mkDistinct({x, PTRef::Undef}), PTRef::Undef);
    // The Undef answer does not extend to other bad handles: one past the end throws even in an
    // equality.
    EXPECT_THROW(logic.mkEq(x, pastEnd), ApiException);
    // A sort error stays an exception here.
    EXPECT_THROW(logic.mkEq(x, n), ApiException);
}

} // namespace
} // namespace tallisk
