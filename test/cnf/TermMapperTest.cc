// The term-to-variable map: lazy numbering in request order, negations as
// negated literals, lookups both ways and frozen marks.
#include "cnf/TermMapper.h"

#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Each test gets its own mapper, because gtest builds the fixture anew for every test, so variable
// numbers start again at 0. Literals are compared as integers: variable v is 2v when positive and
// 2v + 1 when negated. Variables come only from getOrCreateLit and addBinding, while getLit,
// getVar and peekVar just look up, so the order of the creating calls decides the numbers a test
// expects. The terms x, y and z exist in the logic from the start but stay unbound until
// requested.
class TermMapperTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialized in declaration order, and the mapper and
    // the terms below all use it.
    Logic logic{QF_UF};
    TermMapper tm{logic};
    PTRef x = logic.mkBoolVar("x");
    PTRef y = logic.mkBoolVar("y");
    PTRef z = logic.mkBoolVar("z");

    // not(not(t)) built without the simplifying constructor.
    PTRef rawNot(PTRef t) { return logic.mkFun(logic.getSym_not(), vec<PTRef>{t}); }
};

TEST_F(TermMapperTest, FirstTermGetsVariableZeroAndNegationSharesIt) {
    EXPECT_EQ(toInt(tm.getOrCreateLit(x)), 0);
    EXPECT_EQ(toInt(tm.getOrCreateLit(logic.mkNot(x))), 1);
    EXPECT_EQ(tm.nVars(), 1);
    EXPECT_EQ(tm.varToTerm(0), x);
}

TEST_F(TermMapperTest, NegatedTermFirstBindsThePositiveTerm) {
    PTRef nx = logic.mkNot(x);
    EXPECT_EQ(toInt(tm.getOrCreateLit(nx)), 1);
    EXPECT_EQ(tm.nVars(), 1);
    EXPECT_EQ(tm.varToTerm(0), x);
    EXPECT_EQ(toInt(tm.getLit(x)), 0);
    EXPECT_EQ(toInt(tm.getLit(nx)), 1);
    // A value no lookup here returns, so the checks show that peekVar writes v both on success (0)
    // and on failure (-1).
    int v = 7;
    EXPECT_TRUE(tm.peekVar(x, v));
    EXPECT_EQ(v, 0);
    // The not-term itself is never bound.
    EXPECT_FALSE(tm.peekVar(nx, v));
    EXPECT_EQ(v, -1);
    // Unlike peekVar, getVar strips the negation first and so finds the variable of x.
    EXPECT_EQ(tm.getVar(nx), 0);
    PTRef out;
    tm.getVar(nx, out, v);
    EXPECT_EQ(out, x);
    EXPECT_EQ(v, 0);
}

TEST_F(TermMapperTest, VariablesAreNumberedInRequestOrder) {
    // Requests in a mixed order, with repeats and negations: each new
    // positive term gets the next number, repeats create nothing.
    std::vector<std::pair<PTRef, int>> const requests = {
        {z, 0}, {logic.mkNot(y), 3}, {z, 0}, {x, 4}, {logic.mkNot(z), 1}, {y, 2}, {logic.mkNot(x), 5},
    };
    // z takes variable 0, y variable 1 and x variable 2. The negated first request for y therefore
    // gives 2 * 1 + 1 = 3, and the later positive one gives 2.
    for (auto [t, lit] : requests) EXPECT_EQ(toInt(tm.getOrCreateLit(t)), lit);
    EXPECT_EQ(tm.nVars(), 3);
    EXPECT_EQ(tm.varToTerm(0), z);
    EXPECT_EQ(tm.varToTerm(1), y);
    EXPECT_EQ(tm.varToTerm(2), x);
    for (PTRef t : {x, y, z}) {
        SatVar const v = tm.getVar(t);
        EXPECT_EQ(tm.varToTerm(v), t);
        EXPECT_EQ(toInt(tm.getLit(t)), 2 * v);
        EXPECT_EQ(toInt(tm.getLit(logic.mkNot(t))), 2 * v + 1);
    }
}

TEST_F(TermMapperTest, UnboundTermsGiveUndefinedAnswers) {
    tm.getOrCreateLit(x);
    EXPECT_EQ(toInt(tm.getLit(y)), -2);
    EXPECT_EQ(tm.getLit(y), Lit_Undef);
    // The sign is applied even to the undefined answer: -2 + 1 = -1. A negated unbound term thus
    // does not compare equal to Lit_Undef.
    EXPECT_EQ(toInt(tm.getLit(logic.mkNot(y))), -1);
    EXPECT_EQ(tm.getVar(y), -1);
    EXPECT_EQ(tm.getVar(logic.mkNot(y)), -1);
    int v = 3;
    EXPECT_FALSE(tm.peekVar(y, v));
    EXPECT_EQ(v, -1);
    // Lookups never create a variable.
    EXPECT_EQ(tm.nVars(), 1);
}

TEST_F(TermMapperTest, StrippingIsALoopOverNestedNegations) {
    PTRef n1 = logic.mkNot(x);
    PTRef n2 = rawNot(n1);
    PTRef n3 = rawNot(n2);
    // Guards the setup: if mkFun had collapsed the double negation, the cases below would not
    // exercise nesting.
    ASSERT_TRUE(logic.isNot(n2));
    ASSERT_TRUE(logic.isNot(n3));
    struct Case {
        PTRef t;
        bool sign;
    };
    for (Case c : {Case{x, false}, Case{n1, true}, Case{n2, false}, Case{n3, true}}) {
        PTRef out;
        // Starts as the opposite of the expected sign, so the check passes only if getTerm writes
        // it.
        bool sign = !c.sign;
        tm.getTerm(c.t, out, sign);
        EXPECT_EQ(out, x);
        EXPECT_EQ(sign, c.sign);
        EXPECT_EQ(tm.toPositive(c.t), x);
    }
    // The first request strips two negations: x itself is bound, positively.
    EXPECT_EQ(toInt(tm.getOrCreateLit(n2)), 0);
    EXPECT_EQ(toInt(tm.getOrCreateLit(n3)), 1);
    EXPECT_EQ(tm.nVars(), 1);
    EXPECT_EQ(tm.varToTerm(0), x);
    EXPECT_EQ(tm.toPositive(y), y);
}

TEST_F(TermMapperTest, TermIdTableGrowsToTheLargestBoundId) {
    std::vector<PTRef> vars;
    PTRef target = PTRef::Undef;
    // Creates variables until one has term id 1000. The bound ends the loop if no variable gets
    // that id, and the assertion after it then fails.
    for (int i = 0; target == PTRef::Undef && i < 2000; i++) {
        PTRef t = logic.mkBoolVar(("v" + std::to_string(i)).c_str());
        vars.push_back(t);
        if (logic.getPterm(t).getId() == 1000) target = t;
    }
    ASSERT_NE(target, PTRef::Undef);
    EXPECT_EQ(toInt(tm.getOrCreateLit(target)), 0);
    // Every other term, including those with smaller and larger ids, is
    // still unbound.
    for (PTRef t : vars) {
        if (t != target) {
            EXPECT_EQ(tm.getVar(t), -1);
        }
    }
    EXPECT_EQ(tm.getVar(x), -1);
    PTRef beyond = logic.mkBoolVar("beyond");
    ASSERT_GT(logic.getPterm(beyond).getId(), 1000u);
    // This id lies past the largest one bound so far, and the lookup must still answer -1.
    EXPECT_EQ(tm.getVar(beyond), -1);
    EXPECT_EQ(toInt(tm.getOrCreateLit(beyond)), 2);
    EXPECT_EQ(tm.getVar(target), 0);
}

TEST_F(TermMapperTest, AddBindingAlwaysCreatesAFreshVariable) {
    // The negation is stripped before binding, and the result is a variable number, not a literal.
    EXPECT_EQ(tm.addBinding(logic.mkNot(x)), 0);
    EXPECT_EQ(tm.varToTerm(0), x);
    // Binding again gives a second variable, and the term now points to it.
    EXPECT_EQ(tm.addBinding(x), 1);
    EXPECT_EQ(tm.getVar(x), 1);
    EXPECT_EQ(tm.varToTerm(0), x);
    EXPECT_EQ(tm.varToTerm(1), x);
    // Requests follow the newest binding: variable 1 negated is 2 * 1 + 1 = 3, and no third
    // variable appears.
    EXPECT_EQ(toInt(tm.getOrCreateLit(logic.mkNot(x))), 3);
    EXPECT_EQ(tm.nVars(), 2);
}

TEST_F(TermMapperTest, FrozenMarksAreSetPerVariable) {
    for (PTRef t : {x, y, z}) tm.getOrCreateLit(t);
    for (SatVar v = 0; v < 3; v++) EXPECT_FALSE(tm.isFrozen(v));
    tm.markFrozen(1);
    EXPECT_FALSE(tm.isFrozen(0));
    EXPECT_TRUE(tm.isFrozen(1));
    EXPECT_FALSE(tm.isFrozen(2));
    // A variable created later starts unfrozen; marks stay.
    SatVar const w = var(tm.getOrCreateLit(logic.mkBoolVar("w")));
    EXPECT_EQ(w, 3);
    EXPECT_FALSE(tm.isFrozen(w));
    EXPECT_TRUE(tm.isFrozen(1));
    tm.markFrozen(1);
    EXPECT_TRUE(tm.isFrozen(1));
}

TEST_F(TermMapperTest, TheoryAtomsAndConstantsAreMappedLikeVariables) {
    SRef u = logic.declareUninterpretedSort("U");
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    PTRef eq = logic.mkEq(a, b);
    EXPECT_EQ(toInt(tm.getOrCreateLit(logic.getTerm_true())), 0);
    // False gets its own variable 1, hence literal 2; it is not mapped to the negation of true,
    // which would be literal 1.
    EXPECT_EQ(toInt(tm.getOrCreateLit(logic.getTerm_false())), 2);
    EXPECT_EQ(toInt(tm.getOrCreateLit(logic.mkNot(eq))), 5);
    EXPECT_EQ(tm.varToTerm(2), eq);
}

// Random requests checked against a plain reference map.
TEST_F(TermMapperTest, RandomRequestsMatchAReferenceModel) {
    // A fixed seed makes the request sequence repeat on every run.
    std::mt19937 rng(20261226);
    std::vector<PTRef> atoms;
    for (int i = 0; i < 60; i++) atoms.push_back(logic.mkBoolVar(("r" + std::to_string(i)).c_str()));
    std::vector<PTRef> refVarToTerm;
    auto refVar = [&](PTRef t) {
        for (std::size_t v = 0; v < refVarToTerm.size(); v++)
            if (refVarToTerm[v] == t) return static_cast<int>(v);
        return -1;
    };
    for (int step = 0; step < 600; step++) {
        PTRef atom = atoms[rng() % atoms.size()];
        bool const neg = rng() % 2;
        PTRef t = neg ? logic.mkNot(atom) : atom;
        int rv = refVar(atom);
        // About a third of the steps only look up. An unseen atom has rv = -1, so the expected
        // literal is -2, or -1 when negated. The model is left unchanged, so a lookup that created
        // a variable would shift later numbers and fail.
        if (rng() % 3 == 0) {
            EXPECT_EQ(tm.getVar(t), rv);
            EXPECT_EQ(toInt(tm.getLit(t)), 2 * rv + (neg ? 1 : 0));
            continue;
        }
        if (rv == -1) {
            rv = static_cast<int>(refVarToTerm.size());
            refVarToTerm.push_back(atom);
        }
        EXPECT_EQ(toInt(tm.getOrCreateLit(t)), 2 * rv + (neg ? 1 : 0));
    }
    // Fatal on mismatch, because the loop below uses the model's size to index the mapper's
    // variables.
    ASSERT_EQ(tm.nVars(), static_cast<int>(refVarToTerm.size()));
    for (std::size_t v = 0; v < refVarToTerm.size(); v++)
        EXPECT_EQ(tm.varToTerm(static_cast<SatVar>(v)), refVarToTerm[v]);
}

} // namespace
} // namespace tallisk
