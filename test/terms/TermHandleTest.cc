// Term handles at the logic's entry points: PTRef::Undef and handles past the
// end of the term store are refused with ApiException before anything is
// built or written; the Boolean constructors keep answering PTRef::Undef for
// PTRef::Undef, as for any sort error.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"
#include "terms/TemplateFunction.h"
#include "terms/TermNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// This value differs from PTRef::Undef, whose x is 0x7fffffff, so the two bad handles exercise two
// separate refusals with two separate messages.
PTRef const pastEnd{0x10000000}; // far beyond the words of a small store

// One call with a single open slot for the handle under test. The name labels failures, and
// BooleanConstructorsRefusePastTheEnd also takes its first word as the expected start of the
// exception text.
struct Case {
    const char* name;
    std::function<void(PTRef)> call;
};

// The members initialise in declaration order and each later one uses logic, u or arr, so they
// can't be reordered freely. Googletest builds a new fixture for each test, so term counts start
// afresh.
class EntryPointHandles : public ::testing::Test {
protected:
    Logic logic{QF_AX};
    SRef u = logic.declareUninterpretedSort("U");
    // Index and element sort are both u, which lets x serve as an index into a and as a stored
    // value.
    SRef arr = logic.getArraySort(u, u);
    PTRef a = logic.mkVar(arr, "a");
    PTRef x = logic.mkVar(u, "x");
    PTRef p = logic.mkBoolVar("p");
    SymRef f = logic.declareFun("f", u, {u});
    SymRef g = logic.declareFun("g", u, {u, u});

    // Runs call(bad) and answers the exception text; the term count must not move.
    std::string refusal(Case const& c, PTRef bad) {
        // Anything the lambda itself builds counts too, so helper terms used inside a call must
        // already exist at this point.
        int const before = logic.getNumberOfTerms();
        // If nothing is thrown, this text reaches the caller and fails its message check, so one
        // missing refusal doesn't stop the remaining cases from running.
        std::string text = "<no exception>";
        try {
            // Only ApiException is caught below; any other exception type escapes and fails the
            // test.
            c.call(bad);
        } catch (ApiException const& e) {
            text = e.what();
        }
        EXPECT_EQ(logic.getNumberOfTerms(), before) << c.name << " built a term before refusing";
        return text;
    }

    // The lambdas reach logic and the terms through the captured fixture, so the returned cases
    // must not outlive it. In each case t is the only bad argument, so a refusal can't come from
    // another slot.
    std::vector<Case> checkedEntryPoints() {
        return {
            {"mkFun",
             [&](PTRef t) {
                 logic.mkFun(g, {x, t});
             }},
            {"mkFunSorted", [&](PTRef t) { logic.mkFunSorted(f, {t}); }},
            {"mkUninterpFun", [&](PTRef t) { logic.mkUninterpFun(f, {t}); }},
            {"insertTerm",
             [&](PTRef t) {
                 logic.insertTerm(g, {t, x});
             }},
            {"resolveTerm", [&](PTRef t) { logic.resolveTerm("f", {t}); }},
            {"mkSelect",
             [&](PTRef t) {
                 // The bad handle takes the array slot here and the index slot in the next case,
                 // so checking just the first argument would not be enough.
                 logic.mkSelect({t, x});
             }},
            {"mkSelect index",
             [&](PTRef t) {
                 logic.mkSelect({a, t});
             }},
            {"mkStore",
             [&](PTRef t) {
                 // The array and the index are valid; only the value to store is bad.
                 logic.mkStore({a, x, t});
             }},
            {"hasEquality",
             [&](PTRef t) {
                 vec<PTRef> args{x, t};
                 logic.hasEquality(args);
             }},
            {"typeCheck",
             [&](PTRef t) {
                 std::string reason;
                 logic.typeCheck(f, {t}, reason);
             }},
            {"pp", [&](PTRef t) { logic.pp(t); }},
            {"printTerm_", [&](PTRef t) { logic.printTerm_(t, false, false); }},
            {"dumpWithLets", [&](PTRef t) { logic.dumpWithLets(t); }},
            {"dumpFormulaToFile",
             [&](PTRef t) {
                 std::ostringstream out;
                 // The stream is local to this lambda, so it has to be inspected here, before the
                 // exception leaves.
                 try {
                     logic.dumpFormulaToFile(out, t, false, true);
                 } catch (ApiException const&) {
                     EXPECT_EQ(out.str(), "") << "partial dump written";
                     // Without the rethrow, refusal() would see a normal return and answer "<no
                     // exception>".
                     throw;
                 }
             }},
            {"collectStats",
             [&](PTRef t) {
                 // The outputs are never read; the call is expected to throw.
                 int n1, n2, n3, n4;
                 logic.collectStats(t, n1, n2, n3, n4);
             }},
            {"getDefaultValue", [&](PTRef t) { logic.getDefaultValue(t); }},
            {"getNewFacts",
             [&](PTRef t) {
                 MapWithKeys<PTRef, lbool, PTRefHash> facts;
                 logic.getNewFacts(t, facts);
             }},
            {"learnEqTransitivity", [&](PTRef t) { logic.learnEqTransitivity(t); }},
            {"contains term", [&](PTRef t) { logic.contains(t, x); }},
            {"contains target", [&](PTRef t) { logic.contains(x, t); }},
            {"removeAuxVars", [&](PTRef t) { logic.removeAuxVars(t); }},
        };
    }
};

TEST_F(EntryPointHandles, EntryPointsRefuseUndefAndPastTheEnd) {
    for (Case const& c : checkedEntryPoints()) {
        std::string const undef = refusal(c, PTRef::Undef);
        // A substring is searched because the text starts with the name of the refusing function,
        // which need not be the case's name: mkUninterpFun reports as mkFun.
        EXPECT_NE(undef.find("PTRef::Undef is not a term"), std::string::npos) << c.name << ": " << undef;
        std::string const beyond = refusal(c, pastEnd);
        EXPECT_NE(beyond.find("past the end of the term store"), std::string::npos) << c.name << ": " << beyond;
    }
}

TEST_F(EntryPointHandles, TemplateInstantiationRefusesBadArguments) {
    PTRef formal = logic.mkVar(u, "y");
    // The template h(y) has the body f(y). Both y and f(y) are built before refusal() takes its
    // count, so they don't disturb it.
    TemplateFunction tf("h", {formal}, u, logic.mkUninterpFun(f, {formal}));
    Case const c{"instantiateFunctionTemplate", [&](PTRef t) { logic.instantiateFunctionTemplate(tf, {t}); }};
    EXPECT_NE(refusal(c, PTRef::Undef).find("PTRef::Undef is not a term"), std::string::npos);
    EXPECT_NE(refusal(c, pastEnd).find("past the end"), std::string::npos);
    // The count is checked first, as before.
    EXPECT_EQ(refusal({"count",
                       [&](PTRef t) {
                           // Two arguments meet one formal and both are PTRef::Undef, so either
                           // error could be raised; the exact text shows which one wins.
                           logic.instantiateFunctionTemplate(tf, {t, t});
                       }},
                      PTRef::Undef),
              "Function instantiation argument count mismatch");
}

TEST_F(EntryPointHandles, MessagesNameTheEntryPoint) {
    EXPECT_THROW(
        {
            try {
                logic.pp(PTRef::Undef);
            } catch (ApiException const& e) {
                EXPECT_STREQ(e.what(), "pp: PTRef::Undef is not a term");
                // Rethrown for EXPECT_THROW, which in turn fails if pp doesn't throw and the text
                // check above is never reached.
                throw;
            }
        },
        ApiException);
    EXPECT_THROW(
        {
            try {
                logic.mkUninterpFun(f, {pastEnd});
            } catch (ApiException const& e) {
                // The prefix is mkFun although the call went to mkUninterpFun: the message carries
                // the name of the function that refuses.
                EXPECT_STREQ(e.what(), "mkFun: term handle past the end of the term store");
                throw;
            }
        },
        ApiException);
}

TEST_F(EntryPointHandles, BooleanConstructorsAnswerUndefForUndef) {
    PTRef const U = PTRef::Undef;
    EXPECT_EQ(logic.mkNot(U), U);
    EXPECT_EQ(logic.mkAnd(p, U), U);
    EXPECT_EQ(logic.mkOr(U, p), U);
    EXPECT_EQ(logic.mkXor(p, U), U);
    EXPECT_EQ(logic.mkImpl(U, p), U);
    EXPECT_EQ(logic.mkEq(x, U), U);
    EXPECT_EQ(logic.mkEq(vec<PTRef>{x, x, U}), U);
    EXPECT_EQ(logic.mkDistinct({x, U, logic.mkVar(u, "z")}), U);
    EXPECT_EQ(logic.mkIte(U, x, x), U);
    EXPECT_EQ(logic.mkIte(p, x, U), U);
    // A chain of constructors carries the failure to the end.
    EXPECT_EQ(logic.mkAnd(logic.mkNot(x), p), U);
}

TEST_F(EntryPointHandles, BooleanConstructorsRefusePastTheEnd) {
    std::vector<Case> const cases = {
        {"mkNot", [&](PTRef t) { logic.mkNot(t); }},
        {"mkAnd", [&](PTRef t) { logic.mkAnd(p, t); }},
        {"mkOr", [&](PTRef t) { logic.mkOr(t, p); }},
        {"mkXor", [&](PTRef t) { logic.mkXor(p, t); }},
        {"mkImpl", [&](PTRef t) { logic.mkImpl(p, t); }},
        {"mkEq", [&](PTRef t) { logic.mkEq(x, t); }},
        {"mkEq chain",
         [&](PTRef t) {
             logic.mkEq(vec<PTRef>{x, logic.mkVar(u, "z"), t});
         }},
        {"mkDistinct pair",
         [&](PTRef t) {
             logic.mkDistinct({x, t});
         }},
        {"mkDistinct",
         [&](PTRef t) {
             logic.mkDistinct({x, t, logic.mkVar(u, "z")});
         }},
        {"mkIte condition", [&](PTRef t) { logic.mkIte(t, x, x); }},
        {"mkIte branch", [&](PTRef t) { logic.mkIte(p, x, t); }},
    };
    // Creates z before the first count. Two of the lambdas call mkVar for z, and if that were its
    // first use, the new variable would raise the count and look like a term built before the
    // refusal.
    logic.mkVar(u, "z");
    for (Case const& c : cases) {
        std::string const text = refusal(c, pastEnd);
        EXPECT_NE(text.find("past the end of the term store"), std::string::npos) << c.name << ": " << text;
        // rfind with position 0 tests for a prefix. The name is cut at its first space, so "mkIte
        // branch" expects a text starting with "mkIte"; for a name without a space, find gives
        // npos and substr keeps all of it.
        EXPECT_EQ(text.rfind(std::string(c.name).substr(0, std::string(c.name).find(' ')), 0), 0u) << text;
    }
}

TEST_F(EntryPointHandles, EveryTermOfTheStoreIsAHandle) {
    PTRef const fx = logic.mkUninterpFun(f, {x});
    // The range covers the built-in constants, variables of array, uninterpreted and Boolean sort,
    // and an application.
    for (PTRef t : {logic.getTerm_true(), logic.getTerm_false(), a, x, p, fx}) EXPECT_TRUE(logic.isTermHandle(t));
    EXPECT_FALSE(logic.isTermHandle(PTRef::Undef));
    EXPECT_FALSE(logic.isTermHandle(pastEnd));
    EXPECT_NO_THROW(logic.checkTerm(fx, "here"));
}

TEST(TermNamesHandles, NamingUndefIsRefused) {
    // names reads the options from config after construction as well, so config is declared first
    // and destroyed last.
    SMTConfig config;
    TermNames names(config);
    EXPECT_THROW(names.insert("n", PTRef::Undef), ApiException);
    // The refusal must come before the name is recorded, or "n" would stay taken with no term
    // behind it.
    EXPECT_FALSE(names.contains("n"));
}

} // namespace
} // namespace tallisk
