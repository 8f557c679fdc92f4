// QF_LRA (and the refusals of QF_LIA) decided end to end through the main
// solver. Every expected answer has a short proof by hand, noted per case.
#include "MainSolverTestSupport.h"

#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "solver/MainSolver.h"
#include "solver/preprocess/LATheory.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tallisk::testing {
namespace {

// Builds terms over three real variables for the tests below. GoogleTest makes a new fixture for
// each test, so no terms or options carry over between tests.
class LRASolverTest : public ::testing::Test {
protected:
    // Has to stay ahead of x, y and z: members are initialised in the order of declaration, and
    // the initialisers of the variables call into logic.
    ArithLogic logic{Logic_t::QF_LRA};
    SMTConfig config;
    PTRef x = logic.mkRealVar("x");
    PTRef y = logic.mkRealVar("y");
    PTRef z = logic.mkRealVar("z");

    PTRef c(int n) { return logic.mkRealConst(FastRational(n)); }
    // The fraction n/d, so c(1, 2) is one half.
    PTRef c(int n, unsigned d) { return logic.mkRealConst(FastRational(n, d)); }
    PTRef eq(PTRef a, PTRef b) { return logic.mkEq(a, b); }
    PTRef neq(PTRef a, PTRef b) { return logic.mkNot(logic.mkEq(a, b)); }
    PTRef plus(PTRef a, PTRef b) { return logic.mkPlus(a, b); }
    PTRef minus(PTRef a, PTRef b) { return logic.mkMinus(a, b); }
    // One factor is a constant by construction, which keeps the products linear as QF_LRA demands.
    PTRef times(int k, PTRef a) { return logic.mkTimes(c(k), a); }
};

TEST_F(LRASolverTest, SmallProblems) {
    struct Case {
        char const* why;
        std::vector<PTRef> formulas;
        sstat expected;
    };
    // Many cases come in pairs that differ in one strict bound or one constant, so an error at the
    // boundary flips an answer. With x >= 1, 3x + 2y <= 5 allows y = 1 but not y > 1. In the
    // Boolean ite, x > 0 gives y = x > 0 and otherwise y = -x >= 0, so y < 0 fails on both
    // branches.
    std::vector<Case> const cases = {
        {"x < y < x", {logic.mkLt(x, y), logic.mkLt(y, x)}, s_False},
        {"x < y < z < x + 1: x = 0, y = 1/3, z = 2/3",
         {logic.mkLt(x, y), logic.mkLt(y, z), logic.mkLt(z, plus(x, c(1)))},
         s_True},
        {"x < y < z <= x", {logic.mkLt(x, y), logic.mkLt(y, z), logic.mkLeq(z, x)}, s_False},
        {"x <= y <= x forces x = y", {logic.mkLeq(x, y), logic.mkLeq(y, x), neq(x, y)}, s_False},
        {"0 < x < 1 with 2x = 1: x = 1/2", {logic.mkGt(x, c(0)), logic.mkLt(x, c(1)), eq(times(2, x), c(1))}, s_True},
        {"2x = 1 and x < 1/2", {eq(times(2, x), c(1)), logic.mkLt(x, c(1, 2))}, s_False},
        {"x + y = 3, x - y = 1 give x = 2", {eq(plus(x, y), c(3)), eq(minus(x, y), c(1)), neq(x, c(2))}, s_False},
        {"x + y = 3, x - y = 1: x = 2, y = 1", {eq(plus(x, y), c(3)), eq(minus(x, y), c(1))}, s_True},
        {"x > 0, y > 0, x + y <= 0",
         {logic.mkGt(x, c(0)), logic.mkGt(y, c(0)), logic.mkLeq(plus(x, y), c(0))},
         s_False},
        {"x >= 0, y >= 0, x + y <= 0: x = y = 0",
         {logic.mkGeq(x, c(0)), logic.mkGeq(y, c(0)), logic.mkLeq(plus(x, y), c(0))},
         s_True},
        {"3x + 2y <= 5, x >= 1, y > 1: the sum exceeds 5",
         {logic.mkLeq(plus(times(3, x), times(2, y)), c(5)), logic.mkGeq(x, c(1)), logic.mkGt(y, c(1))},
         s_False},
        {"3x + 2y <= 5, x >= 1, y >= 1: x = y = 1",
         {logic.mkLeq(plus(times(3, x), times(2, y)), c(5)), logic.mkGeq(x, c(1)), logic.mkGeq(y, c(1))},
         s_True},
        {"x outside [0, 5] but inside [1, 4]",
         {logic.mkOr(logic.mkLt(x, c(0)), logic.mkGt(x, c(5))), logic.mkGeq(x, c(1)), logic.mkLeq(x, c(4))},
         s_False},
        {"x < 0 or x > 3, inside [1, 4]: x in (3, 4]",
         {logic.mkOr(logic.mkLt(x, c(0)), logic.mkGt(x, c(3))), logic.mkGeq(x, c(1)), logic.mkLeq(x, c(4))},
         s_True},
        {"distinct x y with x <= y <= x",
         {logic.mkDistinct(vec<PTRef>{x, y}), logic.mkLeq(x, y), logic.mkLeq(y, x)},
         s_False},
        {"distinct x y z in [0, 1]: the reals are dense",
         {logic.mkDistinct(vec<PTRef>{x, y, z}), logic.mkGeq(x, c(0)), logic.mkLeq(x, c(1)), logic.mkGeq(y, c(0)),
          logic.mkLeq(y, c(1)), logic.mkGeq(z, c(0)), logic.mkLeq(z, c(1))},
         s_True},
        {"equality under a disjunction: x = 1 or x = 2, x > 1, x < 2",
         {logic.mkOr(eq(x, c(1)), eq(x, c(2))), logic.mkGt(x, c(1)), logic.mkLt(x, c(2))},
         s_False},
        {"a Bool ite over bounds: ite(x > 0, y = x, y = -x), y < 0",
         {logic.mkIte(logic.mkGt(x, c(0)), eq(y, x), eq(y, logic.mkNeg(x))), logic.mkLt(y, c(0))},
         s_False},
        {"a numeric ite: y = ite(x > 0, x, -x) (|x|), y = 3, x < 0: x = -3",
         {eq(y, logic.mkIte(logic.mkGt(x, c(0)), x, logic.mkNeg(x))), eq(y, c(3)), logic.mkLt(x, c(0))},
         s_True},
    };
    for (std::size_t k = 0; k < cases.size(); k++) {
        // The answer must not depend on this option, so each problem is solved with it on and off.
        for (int subst : {1, 0}) {
            // A new configuration and solver per run keep options and assertions of one case out
            // of the next; just the logic with its terms is shared.
            SMTConfig cfg;
            setIntOption(cfg, SMTConfig::o_do_substitutions, subst);
            MainSolver s(logic, cfg, "lra");
            for (PTRef fla : cases[k].formulas) s.insertFormula(fla);
            ASSERT_EQ(s.check(), cases[k].expected) << cases[k].why << ", do-substitutions " << subst;
            // An unsatisfiable problem has no model to check.
            if (cases[k].expected != s_True) continue;
            // A bare s_True could be right by luck, so the model is evaluated on the formulas as
            // they were inserted.
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, cases[k].formulas)) << cases[k].why;
        }
    }
}

TEST_F(LRASolverTest, PushPopOverBounds) {
    MainSolver s(logic, config, "lra");
    // Mirrors what the solver currently holds and has to follow each push and pop by hand.
    // Formulas that make a frame unsatisfiable are left out, since no model is checked while they
    // are in force.
    std::vector<PTRef> asserted{logic.mkGeq(x, c(0))};
    s.insertFormula(asserted.back());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));

    s.push();
    // Contradicts x >= 0 from the frame below, so the answer must turn back to s_True once this
    // frame is popped.
    s.insertFormula(logic.mkLt(x, c(0)));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));

    // x + y = 10 and y <= 2 give x >= 8.
    s.push();
    asserted.push_back(eq(plus(x, y), c(10)));
    asserted.push_back(logic.mkLeq(y, c(2)));
    s.insertFormula(asserted[1]);
    s.insertFormula(asserted[2]);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
    s.push();
    // From x = 10 - y and y <= 2 follows x >= 8, so this strict bound is refused while x <= 8 in
    // the next frame still leaves one point.
    s.insertFormula(logic.mkLt(x, c(8)));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    s.push();
    asserted.push_back(logic.mkLeq(x, c(8)));
    s.insertFormula(asserted.back());
    EXPECT_EQ(s.check(), s_True); // x = 8, y = 2 exactly
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
    EXPECT_TRUE(s.pop());
    asserted.pop_back();
    EXPECT_TRUE(s.pop());
    // The second pop removed both x + y = 10 and y <= 2, which leaves x >= 0 alone in the list.
    asserted.resize(1);

    // With the frame gone, x < 8 is fine again.
    s.insertFormula(logic.mkLt(x, c(8)));
    asserted.push_back(logic.mkLt(x, c(8)));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
}

// The integer counterpart of the fixture above, with the same rule that logic is declared before
// the variables that use it.
class LIASolverTest : public ::testing::Test {
protected:
    ArithLogic logic{Logic_t::QF_LIA};
    SMTConfig config;
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef c(int n) { return logic.mkIntConst(FastRational(n)); }
};

// The rational relaxation of each problem has a solution, the integers have
// none.
TEST_F(LIASolverTest, NonIntegralRelaxationIsNeverSat) {
    // The bounds matter in the first problem, since x = -1, y = 1 would solve the equation without
    // them. With them, y = 0 needs 2x = 1 and y >= 1 already makes the sum at least 3. In the
    // second, 2x would have to be 1, which is odd.
    std::vector<std::vector<PTRef>> const problems = {
        // 2x + 3y = 1 with x, y >= 0: only x = 1/2, y = 0 and the like.
        {logic.mkGeq(x, c(0)), logic.mkGeq(y, c(0)),
         logic.mkEq(logic.mkPlus(logic.mkTimes(c(2), x), logic.mkTimes(c(3), y)), c(1))},
        // 0 < 2x < 2 leaves only x = 1/2 between the integers 0 and 1.
        {logic.mkLt(c(0), logic.mkTimes(c(2), x)), logic.mkLt(logic.mkTimes(c(2), x), c(2))},
    };
    for (auto const& problem : problems) {
        MainSolver s(logic, config, "lia");
        for (PTRef t : problem) s.insertFormula(t);
        // An answer of s_True here would mean that a fractional solution was accepted for integer
        // variables.
        EXPECT_EQ(s.check(), s_False);
    }
}

TEST(LATheoryCreation, ArithmeticLogicWithoutArithLogicIsABadCast) {
    Logic logic{Logic_t::QF_LRA};
    SMTConfig config;
    // The logic is declared as QF_LRA but is a plain Logic object, and the constructor itself
    // refuses it, before a formula is inserted. A failed dynamic_cast to a reference throws
    // std::bad_cast, whereas one to a pointer would give null.
    EXPECT_THROW(MainSolver(logic, config, "lra"), std::bad_cast);
}

} // namespace
} // namespace tallisk::testing
