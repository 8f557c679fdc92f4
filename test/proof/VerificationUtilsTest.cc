// Implication and interpolant checks with a throw-away solver.
#include "proof/VerificationUtils.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

namespace tallisk {
namespace {

// The logic is declared first because members are initialised in declaration order, and the three
// variables and the checker are built from it.
class VerificationUtilsTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    VerificationUtils utils{logic};
};

TEST_F(VerificationUtilsTest, Implication) {
    struct Case {
        PTRef from, to;
        bool implies;
    };
    // The pairs cover the edges: a term implies itself, false implies anything, and true does not
    // imply a or b, since a = b = false refutes it. In the last pair a true a forces b and then c.
    Case const cases[] = {
        {a, a, true},
        {logic.mkAnd(a, b), a, true},
        {logic.getTerm_true(), logic.mkOr(a, b), false}, // satisfiable, not valid
        {logic.getTerm_false(), c, true},
        {a, logic.mkAnd(a, b), false},
        {logic.mkAnd(logic.mkImpl(a, b), logic.mkImpl(b, c)), logic.mkImpl(a, c), true},
    };
    for (Case const& t : cases)
        EXPECT_EQ(utils.impliesInternal(t.from, t.to), t.implies) << logic.pp(t.from) << " => " << logic.pp(t.to);
}

TEST_F(VerificationUtilsTest, InterpolantNeedsBothImplicationsAndSharedVariables) {
    PTRef const A = logic.mkAnd(a, b);              // a and b
    PTRef const B = logic.mkAnd(logic.mkNot(b), c); // not b and c
    // The candidate b passes on three counts: A implies it, it contradicts not b in B, and it
    // occurs in both halves.
    EXPECT_TRUE(utils.verifyInterpolantInternal(A, B, b));
    // Both implications hold, but a occurs only in A.
    EXPECT_TRUE(utils.impliesInternal(A, logic.mkAnd(a, b)));
    EXPECT_FALSE(utils.verifyInterpolantInternal(A, B, logic.mkAnd(a, b)));
    // Not implied by A.
    EXPECT_FALSE(utils.verifyInterpolantInternal(A, B, logic.mkAnd(b, c)));
    // Consistent with B.
    EXPECT_FALSE(utils.verifyInterpolantInternal(A, B, logic.getTerm_true()));
}

TEST_F(VerificationUtilsTest, SubsetOfVariables) {
    EXPECT_TRUE(utils.checkSubsetCondition(logic.getTerm_true(), a)) << "no variable at all";
    EXPECT_TRUE(utils.checkSubsetCondition(a, logic.mkAnd(a, b)));
    // Just the set of variables counts, not order or negation; in the next check c is missing on
    // the right.
    EXPECT_TRUE(utils.checkSubsetCondition(logic.mkOr(a, logic.mkNot(b)), logic.mkAnd(b, a)));
    EXPECT_FALSE(utils.checkSubsetCondition(logic.mkAnd(a, c), logic.mkAnd(a, b)));
}

TEST(VerificationUtilsArithTest, TheoryInterpolantAndTheCallersSolverUntouched) {
    ArithLogic logic{QF_LRA};
    SMTConfig config;
    MainSolver solver(logic, config, "caller");
    PTRef const x = logic.mkRealVar("x");
    PTRef const y = logic.mkRealVar("y");
    PTRef const one = logic.mkRealConst(FastRational(1));
    PTRef const two = logic.mkRealConst(FastRational(2));
    solver.push();
    // The frame stays open while the checks run, so formulas leaking into the caller's solver
    // would show in its level or answers below.
    solver.insertFormula(logic.mkLt(x, one));
    PTRef const A = logic.mkAnd(logic.mkLt(x, one), logic.mkLt(y, x));
    PTRef const B = logic.mkGt(y, two);
    VerificationUtils utils(logic);
    // From x < 1 and y < x follows y < 1, which clashes with y > 2, and y occurs in both halves.
    EXPECT_TRUE(utils.verifyInterpolantInternal(A, B, logic.mkLt(y, one)));
    EXPECT_FALSE(utils.verifyInterpolantInternal(A, B, logic.mkLt(x, one))) << "x is not in B";
    EXPECT_TRUE(utils.impliesInternal(A, logic.mkLt(y, two)));
    // The caller's frames and answers are its own.
    EXPECT_EQ(solver.getAssertionLevel(), 1u);
    EXPECT_EQ(solver.check(), s_True);
    // This clashes with the x < 1 inserted after the push; the pop removes both, so the last check
    // is satisfiable again.
    solver.insertFormula(logic.mkGt(x, two));
    EXPECT_EQ(solver.check(), s_False);
    EXPECT_TRUE(solver.pop());
    EXPECT_EQ(solver.check(), s_True);
}

} // namespace
} // namespace tallisk
