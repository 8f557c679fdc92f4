// QF_UFLRA decided end to end through the main solver: the equality solver
// and the arithmetic solver exchange equalities between shared terms. Every
// expected answer has a short proof by hand, noted per case; every sat
// answer has its model checked against the formulas.
#include "MainSolverTestSupport.h"

#include "arith/ArithLogic.h"
#include "solver/MainSolver.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace tallisk::testing {
namespace {

// Builds small sets of formulas over reals, Booleans and uninterpreted functions, and compares the
// solver's answer with one worked out by hand. The fixture holds one logic with its variables and
// function symbols, and short helpers that build terms in it. The first two tests walk a table of
// cases and give each run its own configuration and solver; the others keep one solver and check
// it again as formulas and frames come and go. A sat answer is followed by a check of the model
// against the formulas that are live at that point, so each test has to keep its own list in step
// with what it inserted.
class UFLRASolverTest : public ::testing::Test {
protected:
    // Must stay the first member: members are initialized in declaration order, and the sort,
    // variables and symbols below are all created through it. Terms belong to this logic, so a
    // solver that takes them has to be built on the same one.
    ArithLogic logic{Logic_t::QF_UFLRA};
    // Declared ahead of f, g and p because their initializers read it for argument and result
    // sorts.
    SRef real = logic.getSort_real();
    PTRef x = logic.mkRealVar("x"), y = logic.mkRealVar("y"), z = logic.mkRealVar("z");
    PTRef u = logic.mkRealVar("u"), w = logic.mkRealVar("w");
    PTRef q = logic.mkBoolVar("q");
    SymRef f = logic.declareFun("f", real, vec<SRef>{real});
    // The Bool argument comes first and the real second, so G(q, x) passes a formula where a
    // function argument is expected.
    SymRef g = logic.declareFun("g", real, vec<SRef>{logic.getSort_bool(), real});
    // Returns Bool, so an application such as P(x) can be inserted as a formula without an
    // equality around it.
    SymRef p = logic.declareFun("p", logic.getSort_bool(), vec<SRef>{real});

    PTRef c(int n) { return logic.mkRealConst(FastRational(n)); }
    PTRef F(PTRef a) { return logic.mkUninterpFun(f, vec<PTRef>{a}); }
    PTRef G(PTRef b, PTRef a) { return logic.mkUninterpFun(g, vec<PTRef>{b, a}); }
    PTRef P(PTRef a) { return logic.mkUninterpFun(p, vec<PTRef>{a}); }
    PTRef eq(PTRef a, PTRef b) { return logic.mkEq(a, b); }
    // Built as a negated equality, so the atom is the one eq(a, b) gives and a case can hold it in
    // either polarity.
    PTRef neq(PTRef a, PTRef b) { return logic.mkNot(logic.mkEq(a, b)); }
    PTRef plus(PTRef a, PTRef b) { return logic.mkPlus(a, b); }
    PTRef minus(PTRef a, PTRef b) { return logic.mkMinus(a, b); }
};

TEST_F(UFLRASolverTest, SmallProblems) {
    struct Case {
        char const* why;
        std::vector<PTRef> formulas;
        sstat expected;
    };
    // Some answers in numbers. For y + w = 2 and y - w = 1 arithmetic gives y = 1.5 and w = 0.5,
    // while x = z forces y = w. Three distinct f values fit in [0, 1] with x = 0, y = 0.5, z = 1,
    // but not when only 0 and 1 are allowed. The ite takes its else branch at x = 0, so y = f(-0)
    // = f(0). The strict bounds hold with x = 0, y = 0.5, f(x) = 1, f(y) = 0.
    std::vector<Case> const cases = {
        {"x <= y <= x makes f(x) = f(y)", {logic.mkLeq(x, y), logic.mkLeq(y, x), neq(F(x), F(y))}, s_False},
        {"x <= y alone: x < y separates f(x) and f(y)", {logic.mkLeq(x, y), neq(F(x), F(y))}, s_True},
        {"x = y by bounds, f(x) = x + 1, f(y) = y + 2 gives 1 = 2",
         {logic.mkLeq(x, y), logic.mkLeq(y, x), eq(F(x), plus(x, c(1))), eq(F(y), plus(y, c(2)))},
         s_False},
        {"f(x) = x + 1, f(y) = y + 2: x != y, e.g. x = 0, y = 1",
         {eq(F(x), plus(x, c(1))), eq(F(y), plus(y, c(2)))},
         s_True},
        {"x = f(u), y = f(w), u = w by bounds, x < y",
         {eq(x, F(u)), eq(y, F(w)), logic.mkLeq(u, w), logic.mkLeq(w, u), logic.mkLt(x, y)},
         s_False},
        {"x = f(u), y = f(w), u <= w, x < y: u < w",
         {eq(x, F(u)), eq(y, F(w)), logic.mkLeq(u, w), logic.mkLt(x, y)},
         s_True},
        {"f(3) = 1, f(x) = 2, x = 3", {eq(F(c(3)), c(1)), eq(F(x), c(2)), eq(x, c(3))}, s_False},
        {"f(3) = 1, f(x) = 2, x >= 3: x > 3", {eq(F(c(3)), c(1)), eq(F(x), c(2)), logic.mkGeq(x, c(3))}, s_True},
        {"x + y = 4, x - y = 0 give x = y = 2, f(x) = 1, f(y) = 2",
         {eq(plus(x, y), c(4)), eq(minus(x, y), c(0)), eq(F(x), c(1)), eq(F(y), c(2))},
         s_False},
        {"x + y = 4, f(x) = 1, f(y) = 2: x != 2", {eq(plus(x, y), c(4)), eq(F(x), c(1)), eq(F(y), c(2))}, s_True},
        {"f(f(x)) = x + 1: x = 0, f(0) = 2, f(2) = 1", {eq(F(F(x)), plus(x, c(1)))}, s_True},
        {"f(x) >= x + 1 and f(x) <= x", {logic.mkGeq(F(x), plus(x, c(1))), logic.mkLeq(F(x), x)}, s_False},
        {"a chain through arithmetic: u <= x <= u, f(f(x)) != f(f(u))",
         {logic.mkLeq(u, x), logic.mkLeq(x, u), neq(F(F(x)), F(F(u)))},
         s_False},
        {"equalities from both sides: f(x) = y, f(z) = w, x = z by bounds, y + w = 2, y - w = 1",
         {eq(F(x), y), eq(F(z), w), logic.mkLeq(x, z), logic.mkLeq(z, x), eq(plus(y, w), c(2)), eq(minus(y, w), c(1))},
         s_False},
        {"an uninterpreted predicate: p(x), not p(y), 0 <= x - y <= 0",
         {P(x), logic.mkNot(P(y)), logic.mkGeq(minus(x, y), c(0)), logic.mkLeq(minus(x, y), c(0))},
         s_False},
        {"p(x + 1) and not p(y) with y = x + 1", {P(plus(x, c(1))), logic.mkNot(P(y)), eq(y, plus(x, c(1)))}, s_False},
        {"p(x + 1) and not p(y) with y >= x + 1: y > x + 1",
         {P(plus(x, c(1))), logic.mkNot(P(y)), logic.mkGeq(y, plus(x, c(1)))},
         s_True},
        {"a Bool argument: x = y by bounds, g(q, x) != g(q, y)",
         {logic.mkLeq(x, y), logic.mkLeq(y, x), neq(G(q, x), G(q, y))},
         s_False},
        {"x = y known to the equality solver through g's argument, u = v by bounds, f(u) != f(v)",
         {logic.mkLeq(x, y), logic.mkLeq(y, x), eq(G(eq(x, y), z), G(logic.getTerm_true(), z)), logic.mkLeq(u, w),
          logic.mkLeq(w, u), neq(F(u), F(w)), eq(F(x), u)},
         s_False},
        {"a Bool argument: g(q, x) != g(not q, x) is fine", {neq(G(q, x), G(logic.mkNot(q), x))}, s_True},
        {"f(x), f(y), f(z) distinct with x, y, z in [0, 1]: the reals are dense",
         {logic.mkDistinct(vec<PTRef>{F(x), F(y), F(z)}), logic.mkGeq(x, c(0)), logic.mkLeq(x, c(1)),
          logic.mkGeq(y, c(0)), logic.mkLeq(y, c(1)), logic.mkGeq(z, c(0)), logic.mkLeq(z, c(1))},
         s_True},
        {"f(x), f(y), f(z) distinct but x, y, z each 0 or 1: two of them meet",
         {logic.mkDistinct(vec<PTRef>{F(x), F(y), F(z)}), logic.mkOr(eq(x, c(0)), eq(x, c(1))),
          logic.mkOr(eq(y, c(0)), eq(y, c(1))), logic.mkOr(eq(z, c(0)), eq(z, c(1)))},
         s_False},
        {"an ite over uninterpreted values: y = ite(x > 0, f(x), f(-x)), x = 0, y != f(0)",
         {eq(y, logic.mkIte(logic.mkGt(x, c(0)), F(x), F(logic.mkNeg(x)))), eq(x, c(0)), neq(y, F(c(0)))},
         s_False},
        {"strict bounds: x < y < x + 1, f(x) = f(y) + 1",
         {logic.mkLt(x, y), logic.mkLt(y, plus(x, c(1))), eq(F(x), plus(F(y), c(1)))},
         s_True},
    };
    for (std::size_t k = 0; k < cases.size(); k++) {
        // The verdict of a case must not depend on this option, so each row runs under both
        // settings with the same terms.
        for (int subst : {1, 0}) {
            // A new configuration and solver per run keep assertions of one case out of the next;
            // only the terms in the logic are shared.
            SMTConfig cfg;
            setIntOption(cfg, SMTConfig::o_do_substitutions, subst);
            MainSolver s(logic, cfg, "uflra");
            for (PTRef fla : cases[k].formulas) s.insertFormula(fla);
            // Fatal on purpose: the model check below makes sense only once the expected sat
            // answer has been confirmed.
            ASSERT_EQ(s.check(), cases[k].expected) << cases[k].why << ", do-substitutions " << subst;
            // An unsat case has no model to check.
            if (cases[k].expected != s_True) continue;
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, cases[k].formulas)) << cases[k].why;
        }
    }
}

// Bool arguments that are connectives or arithmetic atoms: the argument's
// value in the search must be the one its own arguments give, or congruence
// is decided on values that do not exist.
TEST_F(UFLRASolverTest, CompoundBoolArgumentsFollowTheirArguments) {
    PTRef const r = logic.mkBoolVar("r");
    SymRef const h = logic.declareFun("h", real, vec<SRef>{logic.getSort_bool()});
    SymRef const k = logic.declareFun("k", real, vec<SRef>{real, logic.getSort_bool()});
    SymRef const b = logic.declareFun("b", logic.getSort_bool(), vec<SRef>{logic.getSort_bool()});
    auto H = [&](PTRef a) { return logic.mkUninterpFun(h, vec<PTRef>{a}); };
    // The parameter c hides the fixture's c(int) inside this lambda only; the rows below still
    // call the fixture's helper, as in K(c(0), qXorR).
    auto K = [&](PTRef a, PTRef c) { return logic.mkUninterpFun(k, vec<PTRef>{a, c}); };
    auto Bp = [&](PTRef a) { return logic.mkUninterpFun(b, vec<PTRef>{a}); };
    PTRef const qXorR = logic.mkXor(vec<PTRef>{q, r});
    // Has the same truth table as qXorR: both are true for q = 1, r = 0 and false for q = r.
    // Congruence must therefore treat the two as one argument, even though they are built from
    // different connectives.
    PTRef const notQEqR = logic.mkNot(logic.mkEq(q, r));
    struct Case {
        char const* why;
        std::vector<PTRef> formulas;
        sstat expected;
    };
    // Traces for the less obvious rows. With q = 0, r = 1 the xor is true and q is false, so h may
    // differ. With q true and r false, x is k(0, true) and y is k(0, false), two separate table
    // entries. The bounds x >= y + 1 and x <= y + 1 make the equation true, so b of it is b(true),
    // which is denied. In the last row the argument is either true or false, and b holds at both,
    // so its negation cannot.
    std::vector<Case> const cases = {
        {"q xor r and not (q = r) are one Boolean", {neq(H(qXorR), H(notQEqR))}, s_False},
        {"b over them as well", {Bp(qXorR), logic.mkNot(Bp(notQEqR))}, s_False},
        {"q xor r against q alone: r true separates them", {neq(H(qXorR), H(q))}, s_True},
        {"x = y and its split form are one Boolean",
         {Bp(eq(x, y)), logic.mkNot(Bp(logic.mkAnd(logic.mkLeq(x, y), logic.mkGeq(x, y))))},
         s_False},
        {"x = y + 1 as an argument, decided by bounds",
         {Bp(eq(x, plus(y, c(1)))), logic.mkNot(Bp(logic.getTerm_true())), logic.mkGeq(x, plus(y, c(1))),
          logic.mkLeq(x, plus(y, c(1)))},
         s_False},
        {"x = h(q xor r) holds for every q, r", {eq(x, K(c(0), qXorR))}, s_True},
        {"the table entry follows the argument's value",
         {eq(x, K(c(0), qXorR)), eq(y, K(c(0), logic.mkNot(qXorR))), neq(x, y), q},
         s_True},
        {"an atom under a connective: not b((x >= y) xor q)",
         {logic.mkNot(Bp(logic.mkXor(vec<PTRef>{logic.mkGeq(x, y), q})))},
         s_True},
        {"... with b true at both values of its argument",
         {logic.mkNot(Bp(logic.mkXor(vec<PTRef>{logic.mkGeq(x, y), q}))), Bp(logic.getTerm_true()),
          Bp(logic.getTerm_false())},
         s_False},
    };
    for (std::size_t i = 0; i < cases.size(); i++) {
        // Default options here, unlike the table above, which varies the substitutions.
        SMTConfig cfg;
        MainSolver s(logic, cfg, "uflra");
        for (PTRef fla : cases[i].formulas) s.insertFormula(fla);
        ASSERT_EQ(s.check(), cases[i].expected) << cases[i].why;
        if (cases[i].expected != s_True) continue;
        EXPECT_TRUE(test::modelSatisfiesAssertions(s, cases[i].formulas)) << cases[i].why;
    }
}

TEST_F(UFLRASolverTest, PushAndPopKeepTheCombinationSound) {
    SMTConfig config;
    MainSolver s(logic, config, "uflra");
    // Mirrors the formulas live in the solver whenever a model is checked. Formulas of a frame
    // that is popped again are left out, or the check would demand too much of the model.
    std::vector<PTRef> asserted{neq(F(x), F(y)), logic.mkLeq(x, y)};
    for (PTRef a : asserted) s.insertFormula(a);
    ASSERT_EQ(s.check(), s_True); // x < y
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));

    s.push();
    s.insertFormula(logic.mkLeq(y, x)); // now x = y
    EXPECT_EQ(s.check(), s_False);
    // Drops y <= x. The conflict above rests on it, so nothing derived from it may outlive the
    // frame; otherwise the next check would wrongly turn unsat.
    s.pop();

    ASSERT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));

    // The same shared terms again in a new frame: the equality learnt
    // before still counts.
    s.push();
    // Built once and used in two frames, so the same atoms return after a pop.
    PTRef const fxz = eq(F(x), z), fyz = eq(F(y), z);
    s.insertFormula(logic.mkOr(fxz, fyz));
    s.insertFormula(logic.mkGeq(x, y));
    // The disjunction plays no part in the conflict: x <= y from the base frame and x >= y here
    // are enough against f(x) != f(y).
    EXPECT_EQ(s.check(), s_False); // x = y forces f(x) = f(y)
    s.pop();
    s.push();
    s.insertFormula(logic.mkOr(fxz, fyz));
    // This frame stays open to the end of the test, so its formula joins the list. A possible
    // model is x = 0, y = 1, f(x) = z = 0, f(y) = 1.
    asserted.push_back(logic.mkOr(fxz, fyz));
    ASSERT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
}

TEST_F(UFLRASolverTest, TermsOfPoppedFramesKeepModelsConsistent) {
    // After the pop, p(2x) and f(3) are left in both solvers, unconstrained;
    // the arithmetic value of their arguments must still pick the table
    // entries the live terms need.
    SMTConfig config;
    MainSolver s(logic, config, "uflra");
    s.push();
    s.insertFormula(logic.mkNot(P(logic.mkTimes(c(2), x))));
    // Clashes later on purpose: below, the bounds fix y = 3 and f(y) = 7, so the entry of f at 3
    // has to be 7 and not the 5 asked for here.
    s.insertFormula(eq(F(c(3)), c(5)));
    // Solving inside the frame brings its terms to the solvers before the pop; without this check
    // the test would not exercise leftovers.
    ASSERT_EQ(s.check(), s_True);
    s.pop();
    // P(x) can also meet the leftover p(2x): at x = 0 both arguments are 0, and the entry must
    // then be true, as the live formula needs.
    std::vector<PTRef> const asserted{P(x), eq(F(y), c(7)), logic.mkGeq(y, c(3)), logic.mkLeq(y, c(3))};
    for (PTRef a : asserted) s.insertFormula(a);
    ASSERT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
}

TEST_F(UFLRASolverTest, ModelsGiveSharedTermsOneValue) {
    // f(u) and f(w) are pinned apart while u and w float: the model has to
    // choose u != w and tabulate f at both points.
    SMTConfig config;
    MainSolver s(logic, config, "uflra");
    // The bounds alone allow u = w = 0, but f would then need both 1 and 2 at that point. As f(x)
    // = 1 + 2 = 3 differs from both, x must also avoid u and w. One model is w = -1, u = 0, x = 1.
    std::vector<PTRef> asserted{
        eq(F(u), c(1)),   eq(F(w), c(2)), logic.mkGeq(u, c(0)), logic.mkLeq(w, c(0)), eq(F(x), plus(F(u), F(w))),
        logic.mkGeq(x, u)};
    for (PTRef a : asserted) s.insertFormula(a);
    ASSERT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
    std::unique_ptr<Model> model = s.getModel();
    // Asks the model directly, since the formulas never state u != w; it follows only from the two
    // values of f.
    EXPECT_NE(model->evaluate(u), model->evaluate(w));
    // Compares term references, so it relies on the value 3 being represented by the same constant
    // term that c(3) returns.
    EXPECT_EQ(model->evaluate(F(x)), c(3));
}

} // namespace
} // namespace tallisk::testing
