// QF_IDL and QF_RDL through the main solver: the theory and its handler,
// exact constants, overflow answered as an error (never a wrong answer),
// incremental use. Expected answers have a short proof by hand per case.
#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "difflogic/STPSolver.h"
#include "solver/MainSolver.h"
#include "solver/preprocess/LATheory.h"
#include "support/ModelCheck.h"
#include "theory/IDLTHandler.h"
#include "theory/RDLTHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// The handler's type is asserted first, since the rest reaches into the handler and its schedule.
// ASSERT leaves the test on a mismatch, so no null or empty result is used further down.
TEST(DLTheoryTest, CreateTheoryGivesTheDifferenceHandlers) {
    SMTConfig config;
    ArithLogic idl{Logic_t::QF_IDL};
    ArithLogic rdl{Logic_t::QF_RDL};
    auto ti = MainSolver::createTheory(idl, config);
    auto tr = MainSolver::createTheory(rdl, config);
    ASSERT_NE((dynamic_cast<LATheory<ArithLogic, IDLTHandler>*>(ti.get())), nullptr);
    ASSERT_NE((dynamic_cast<LATheory<ArithLogic, RDLTHandler>*>(tr.get())), nullptr);
    for (auto* t : {ti.get(), tr.get()}) {
        // The size must be exactly one before schedule[0] is read. The solver's name is the same
        // text for both logics, so it can't tell them apart; the casts to IDLSolver and RDLSolver
        // after the loop do that.
        vec<TSolver*> const& schedule = t->getTSolverHandler().getSolverSchedule();
        ASSERT_EQ(schedule.size(), 1);
        EXPECT_EQ(schedule[0]->getName(), "STP Solver");
        PartitionManager pm(t->getLogic());
        try {
            // The failure below is recorded only if this call returns normally. A std::logic_error
            // must then carry the exact message, and an exception of an unrelated type would leave
            // the try block and fail the test.
            t->getTSolverHandler().getInterpolant(PartitionMask(), nullptr, pm);
            ADD_FAILURE() << "interpolant without an exception";
        } catch (std::logic_error const& e) {
            EXPECT_STREQ(e.what(), "Not implemented yet");
        }
    }
    EXPECT_NE(dynamic_cast<IDLSolver*>(ti->getTSolverHandler().getSolverSchedule()[0]), nullptr);
    EXPECT_NE(dynamic_cast<RDLSolver*>(tr->getTSolverHandler().getSolverSchedule()[0]), nullptr);
    // The tag is QF_IDL here too, but the object is a plain Logic and not an ArithLogic. The
    // expected std::bad_cast shows that the tag alone isn't enough: the dynamic type of the logic
    // has to fit as well.
    Logic plain{Logic_t::QF_IDL};
    EXPECT_THROW(MainSolver::createTheory(plain, config), std::bad_cast);
}

// Members are initialized in the order written, so logic must stay above x, y and z, whose
// initializers call it. Each test gets its own fixture, but the solvers made within one test share
// this logic and its terms.
class IDLMainTest : public ::testing::Test {
protected:
    ArithLogic logic{Logic_t::QF_IDL};
    SMTConfig config;
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef z = logic.mkIntVar("z");

    // Takes the number as text because some constants in these tests, such as
    // 100000000000000000000, don't fit any 64-bit integer literal.
    PTRef big(char const* text) { return logic.mkIntConst(FastRational(text)); }
    PTRef c(long n) { return logic.mkIntConst(FastRational(n)); }
    PTRef d(PTRef a, PTRef b) { return logic.mkMinus(a, b); }
};

TEST_F(IDLMainTest, SmallProblems) {
    struct Case {
        char const* why;
        std::vector<PTRef> formulas;
        sstat expected;
    };
    // The constants sit on edges. 2^53 + 1 rounds to 2^53 in a double, so a detour through
    // floating point would turn that unsat case into sat. y <= -2^63 is accepted because its
    // negation, -y <= 2^63 - 1, still fits 64 bits, whereas the negation of x - y >= -2^63 is x -
    // y <= -2^63 - 1, one below the smallest 64-bit value, hence the error.
    std::vector<Case> const cases = {
        {"x - y <= 2, y - z <= 3 give x - z <= 5 < 6",
         {logic.mkLeq(d(x, y), c(2)), logic.mkLeq(d(y, z), c(3)), logic.mkGeq(d(x, z), c(6))},
         s_False},
        {"the same with x - z >= 5: x = 5, y = 3, z = 0",
         {logic.mkLeq(d(x, y), c(2)), logic.mkLeq(d(y, z), c(3)), logic.mkGeq(d(x, z), c(5))},
         s_True},
        {"x < y < x + 1 has no integer y", {logic.mkLt(x, y), logic.mkLt(y, logic.mkPlus(x, c(1)))}, s_False},
        {"2^53 + 1 <= x - y <= 2^53: the constants differ",
         {logic.mkGeq(d(x, y), big("9007199254740993")), logic.mkLeq(d(x, y), big("9007199254740992"))},
         s_False},
        {"x - y = 2^53 + 1 exactly: x = 2^53 + 1, y = 0",
         {logic.mkGeq(d(x, y), big("9007199254740993")), logic.mkLeq(d(x, y), big("9007199254740993"))},
         s_True},
        {"x, y, z distinct in [0, 1]: only two integers",
         {logic.mkDistinct(vec<PTRef>{x, y, z}), logic.mkGeq(x, c(0)), logic.mkLeq(x, c(1)), logic.mkGeq(y, c(0)),
          logic.mkLeq(y, c(1)), logic.mkGeq(z, c(0)), logic.mkLeq(z, c(1))},
         s_False},
        {"x = y + 1 or x = y - 1, x = y: both fail",
         {logic.mkOr(logic.mkEq(x, logic.mkPlus(y, c(1))), logic.mkEq(x, logic.mkMinus(y, c(1)))), logic.mkEq(x, y)},
         s_False},
        {"y = ite(x > 0, x, z), z = -3, x < 0, y = -3: the ite names a variable",
         {logic.mkEq(y, logic.mkIte(logic.mkGt(x, c(0)), x, z)), logic.mkEq(z, c(-3)), logic.mkLt(x, c(0)),
          logic.mkEq(y, c(-3))},
         s_True},
        {"y <= -2^63 alone: y = -2^63", {logic.mkLeq(y, big("-9223372036854775808"))}, s_True},
        {"x - y >= 2^63 - 1, y - z >= 2^63 - 1: x = 2^64 - 2, beyond 64 bits, exactly",
         {logic.mkGeq(d(x, y), big("9223372036854775807")), logic.mkGeq(d(y, z), big("9223372036854775807"))},
         s_True},
        {"the same with x - z <= 2^63 - 1: the cycle's length needs 65 bits",
         {logic.mkGeq(d(x, y), big("9223372036854775807")), logic.mkGeq(d(y, z), big("9223372036854775807")),
          logic.mkLeq(d(x, z), big("9223372036854775807"))},
         s_False},
        {"a constant beyond 64 bits", {logic.mkLeq(d(x, y), big("100000000000000000000"))}, s_Error},
        {"x - y >= -2^63: its negation's constant is beyond 64 bits",
         {logic.mkGeq(d(x, y), big("-9223372036854775808"))},
         s_Error},
    };
    for (Case const& k : cases) {
        // A new solver per case keeps assertions from leaking into the next one; only the terms in
        // the shared logic persist.
        MainSolver s(logic, config, "idl");
        for (PTRef f : k.formulas) s.insertFormula(f);
        // s_Error is compared like any other answer, so an overflow that came back as sat or unsat
        // fails here. The model is looked at only after s_True.
        ASSERT_EQ(s.check(), k.expected) << k.why;
        if (k.expected == s_True) {
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, k.formulas)) << k.why;
        }
    }
}

TEST_F(IDLMainTest, NonDifferenceAtomsAreAnError) {
    MainSolver s(logic, config, "idl");
    // x + y has both variables with the same sign, so no rewriting makes it a difference. The
    // insertion stands outside EXPECT_THROW: it has to succeed, and the exception has to come from
    // check().
    s.insertFormula(logic.mkLeq(logic.mkPlus(x, y), c(3)));
    EXPECT_THROW(s.check(), ApiException);
}

TEST_F(IDLMainTest, PushPopRecheck) {
    MainSolver s(logic, config, "idl");
    // Mirrors the formulas live in the solver, for the model checks. It must be kept in step by
    // hand with each push and pop; the x - y >= 1 below is left out because its frame is gone
    // before a model is read.
    std::vector<PTRef> asserted{logic.mkLeq(d(x, y), c(0))};
    s.insertFormula(asserted[0]);
    s.push();
    s.insertFormula(logic.mkGeq(d(x, y), c(1)));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
    s.push();
    // x <= y <= z + 4 <= x: all three meet, x = y = z + 4.
    asserted.push_back(logic.mkLeq(d(y, z), c(4)));
    asserted.push_back(logic.mkGeq(d(x, z), c(4)));
    s.insertFormula(asserted[1]);
    s.insertFormula(asserted[2]);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
    // The frame already forces x = y, so the strict bound contradicts it. This takes the solver
    // from sat to unsat within one frame, with no pop in between.
    s.insertFormula(logic.mkLt(x, y));
    EXPECT_EQ(s.check(), s_False);
    // Asking again with nothing changed must repeat the answer: a conflict found once may not be
    // lost by the second check.
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    // Drops the two formulas of the popped frame, leaving the base formula x - y <= 0.
    asserted.resize(1);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
}

// Four links, in every order of insertion, in a frame of their own over the
// base x - u <= 0 or none. Upper bounds of 5e18 are met by equal values: sat
// with an exact model, although path sums leave 64 bits. Lower bounds of
// 2^62 force x - u >= 2^64: unsat against the base, by a cycle whose length
// needs 65 bits; without it sat with values beyond 64 bits. After the frame
// goes its atoms still reach the solver, decided freely: sat.
TEST_F(IDLMainTest, ChainsNearTheLimitInEveryOrder) {
    std::vector<PTRef> v{x, y, z, logic.mkIntVar("w"), logic.mkIntVar("u")};
    std::vector<PTRef> links;
    // Five variables give four links, x - y up to w - u. Writing i + 1 < v.size() avoids a
    // subtraction on an unsigned size.
    for (std::size_t i = 0; i + 1 < v.size(); i++)
        links.push_back(logic.mkLeq(d(v[i], v[i + 1]), big("5000000000000000000")));
    std::vector<PTRef> lower;
    for (std::size_t i = 0; i + 1 < v.size(); i++)
        lower.push_back(logic.mkGeq(d(v[i], v[i + 1]), big("4611686018427387904")));
    for (auto const* chain : {&links, &lower}) {
        // Must start sorted: std::next_permutation returns false once it wraps round to the sorted
        // order, so the loop sees all 24 orders only from there. With two chains and two bases
        // that makes 96 solvers.
        std::vector<int> order{0, 1, 2, 3};
        do {
            for (bool withBase : {true, false}) {
                MainSolver s(logic, config, "idl");
                std::vector<PTRef> base;
                // Inserted before the push, so it outlives the pop and still constrains the last
                // check.
                if (withBase) base.push_back(logic.mkLeq(d(x, v[4]), c(0)));
                for (PTRef f : base) s.insertFormula(f);
                s.push();
                std::vector<PTRef> asserted = base;
                for (int i : order) {
                    asserted.push_back((*chain)[static_cast<std::size_t>(i)]);
                    s.insertFormula(asserted.back());
                }
                sstat const r = s.check();
                // Groups as (chain == &lower && withBase) ? s_False : s_True, so one of the four
                // combinations is unsat. There the links add up to x - u >= 4 * 2^62 = 2^64 while
                // the base demands x - u <= 0.
                ASSERT_EQ(r, chain == &lower && withBase ? s_False : s_True) << "base " << withBase;
                if (r == s_True) {
                    EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
                }
                EXPECT_TRUE(s.pop());
                ASSERT_EQ(s.check(), s_True);
                // Only the base is checked, as the links were popped; a model left over from the
                // frame isn't required to survive.
                EXPECT_TRUE(test::modelSatisfiesAssertions(s, base));
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Three links whose sum is one below the largest value, in every order of
// insertion, each followed by a check: every answer is sat with an exact
// model; one more unit closes a negative cycle: unsat.
TEST_F(IDLMainTest, ChainsAtTheLimitStayExact) {
    // Needs a 64-bit long. The product 3 * third is 9223372036854775806, so the long arithmetic
    // further down doesn't overflow.
    long const third = 3074457345618258602; // 3 * third = 2^63 - 2
    std::vector<PTRef> v{x, y, z, logic.mkIntVar("w")};
    std::vector<PTRef> links;
    for (std::size_t i = 0; i + 1 < v.size(); i++) links.push_back(logic.mkGeq(d(v[i], v[i + 1]), c(third)));
    std::vector<int> order{0, 1, 2};
    do {
        MainSolver s(logic, config, "idl");
        std::vector<PTRef> asserted;
        for (int i : order) {
            asserted.push_back(links[static_cast<std::size_t>(i)]);
            s.insertFormula(asserted.back());
            // No push is used: each link joins the ones already decided, so the solver extends its
            // earlier state. In the order 2, 0, 1 the first two links share no variable, and the
            // last one joins them into a chain.
            ASSERT_EQ(s.check(), s_True);
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, asserted));
        }
        // The links give x - w >= 3 * third and this asks for x - w <= 3 * third - 1, so the
        // cycle's length is exactly -1, the smallest integer violation.
        s.insertFormula(logic.mkLeq(d(x, v[3]), c(3 * third - 1)));
        EXPECT_EQ(s.check(), s_False);
    } while (std::next_permutation(order.begin(), order.end()));
}

class RDLMainTest : public ::testing::Test {
protected:
    ArithLogic logic{Logic_t::QF_RDL};
    SMTConfig config;
    PTRef x = logic.mkRealVar("x");
    PTRef y = logic.mkRealVar("y");
    PTRef z = logic.mkRealVar("z");
    // Builds the fraction n/den as an exact rational: c(1, 3) is one third and not a rounded
    // decimal, which the cases meeting 2/3 exactly depend on.
    PTRef c(int n, unsigned den = 1) { return logic.mkRealConst(FastRational(n, den)); }
    PTRef d(PTRef a, PTRef b) { return logic.mkMinus(a, b); }
};

TEST_F(RDLMainTest, SmallProblems) {
    struct Case {
        char const* why;
        std::vector<PTRef> formulas;
        sstat expected;
    };
    // Several answers hang on strictness alone. 1/3 + 1/3 leaves x - z <= 2/3, so > 2/3 fails
    // while >= 2/3 holds with equality. Likewise x < y < z <= x is a cycle of length zero, unsat
    // only because some of its links are strict.
    std::vector<Case> const cases = {
        {"3/2 < x - y < 2: x = 13/8, y = 0", {logic.mkLt(d(x, y), c(2)), logic.mkGt(d(x, y), c(3, 2))}, s_True},
        {"x < y < x + 1: the reals are dense", {logic.mkLt(x, y), logic.mkLt(y, logic.mkPlus(x, c(1)))}, s_True},
        {"x < y < z <= x", {logic.mkLt(x, y), logic.mkLt(y, z), logic.mkLeq(z, x)}, s_False},
        {"x - y <= 1/3, y - z <= 1/3, x - z > 2/3",
         {logic.mkLeq(d(x, y), c(1, 3)), logic.mkLeq(d(y, z), c(1, 3)), logic.mkGt(d(x, z), c(2, 3))},
         s_False},
        {"the same with >=: x - z = 2/3 exactly",
         {logic.mkLeq(d(x, y), c(1, 3)), logic.mkLeq(d(y, z), c(1, 3)), logic.mkGeq(d(x, z), c(2, 3))},
         s_True},
        {"x, y, z distinct in [0, 1/100]",
         {logic.mkDistinct(vec<PTRef>{x, y, z}), logic.mkGeq(x, c(0)), logic.mkLeq(x, c(1, 100)), logic.mkGeq(y, c(0)),
          logic.mkLeq(y, c(1, 100)), logic.mkGeq(z, c(0)), logic.mkLeq(z, c(1, 100))},
         s_True},
    };
    for (Case const& k : cases) {
        MainSolver s(logic, config, "rdl");
        for (PTRef f : k.formulas) s.insertFormula(f);
        ASSERT_EQ(s.check(), k.expected) << k.why;
        if (k.expected == s_True) {
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, k.formulas)) << k.why;
        }
    }
}

} // namespace
} // namespace tallisk
