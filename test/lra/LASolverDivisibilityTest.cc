// The LA solver while interpolants are produced: equalities without an
// integral solution are a conflict of their own, its interpolant holds for
// every split of its literals between A and B, and branching is bounded.
#include "lra/LASolver.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "support/InterpolantCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk {
namespace {

PtAsgn pos(PTRef a) { return PtAsgn(a, l_True); }
PtAsgn neg(PTRef a) { return PtAsgn(a, l_False); }

class DivisibilityFixture : public ::testing::Test {
protected:
    SMTConfig config;
    ArithLogic logic{QF_LIA};
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef z = logic.mkIntVar("z");
    PTRef w = logic.mkIntVar("w");

    void SetUp() override {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(SMTConfig::o_produce_inter, SMTOption(1), msg));
    }

    PTRef num(long v) { return logic.mkConst(logic.getSort_int(), FastRational(v)); }
    PTRef times(long k, PTRef t) { return logic.mkTimes(num(k), t); }
    PTRef plus(PTRef a, PTRef b) { return logic.mkPlus(a, b); }

    // The two bounds of l = r.
    std::vector<PtAsgn> equal(PTRef l, PTRef r) { return {pos(logic.mkLeq(l, r)), pos(logic.mkLeq(r, l))}; }

    static bool assertAll(LASolver& s, std::vector<PtAsgn> const& lits) {
        for (PtAsgn l : lits) s.declareAtom(l.tr);
        for (PtAsgn l : lits) {
            s.pushBacktrackPoint();
            if (!s.assertLit(l)) return false;
        }
        return true;
    }

    PTRef termOf(PtAsgn l) { return l.sgn == l_True ? l.tr : logic.mkNot(l.tr); }

    // Checks the conflict and the interpolant of every split of its literals.
    void checkConflict(LASolver& s, std::string const& what) {
        vec<PtAsgn> conflict;
        s.getConflict(conflict);
        ASSERT_GT(conflict.size(), 0) << what;
        std::vector<PTRef> all;
        for (PtAsgn l : conflict) all.push_back(termOf(l));
        // The explanation alone has no integral solution (decided with cuts).
        EXPECT_TRUE(test::unsatTogether(logic, all)) << what;
        int const n = conflict.size();
        ASSERT_LE(n, 12) << what;
        for (int mask = 0; mask < (1 << n); mask++) {
            std::map<PTRef, icolor_t> labels;
            std::vector<PTRef> A, B;
            for (int i = 0; i < n; i++) {
                bool const inA = (mask >> i) & 1;
                labels[conflict[i].tr] = inA ? I_A : I_B;
                (inA ? A : B).push_back(termOf(conflict[i]));
            }
            PTRef const itp = s.getIntegerInterpolant(labels);
            EXPECT_TRUE(test::isInterpolant(logic, A, B, itp)) << what << ", split " << mask;
        }
    }
};

TEST_F(DivisibilityFixture, EqualitiesWithoutIntegralSolution) {
    struct Case {
        std::string what;
        std::vector<std::vector<PtAsgn>> equalities;
    };
    std::vector<Case> const cases{
        {"x = 2y, z = x + 1, z = 2w", {equal(x, times(2, y)), equal(z, plus(x, num(1))), equal(z, times(2, w))}},
        {"2x + 3y = 5, y = 0", {equal(plus(times(2, x), times(3, y)), num(5)), equal(y, num(0))}},
        {"x + 3y = 1, 3z = x + 6w", {equal(plus(x, times(3, y)), num(1)), equal(times(3, z), plus(x, times(6, w)))}},
        {"x + y = 2z, x - y = 2w + 1",
         {equal(plus(x, y), times(2, z)), equal(logic.mkMinus(x, y), plus(times(2, w), num(1)))}},
    };
    for (Case const& c : cases) {
        LASolver s(config, logic);
        std::vector<PtAsgn> lits;
        for (auto const& e : c.equalities) lits.insert(lits.end(), e.begin(), e.end());
        ASSERT_TRUE(assertAll(s, lits)) << c.what;
        EXPECT_EQ(s.check(true), TheoryCheckResult::Conflict) << c.what;
        EXPECT_EQ(s.getIntegerStats().divisibilities, 1u) << c.what;
        EXPECT_EQ(s.getIntegerStats().branches, 0u) << c.what;
        checkConflict(s, c.what);
    }
}

TEST_F(DivisibilityFixture, EqualityFromStrictBoundsAndNegatedAtoms) {
    // Each equality from a true and a false atom, whose bound is the
    // integer-strengthened one: 2y <= x, not (2y + 1 <= x); not (z <= x),
    // z <= x + 1; 2w <= z, not (2w + 1 <= z).
    LASolver s(config, logic);
    std::vector<PtAsgn> lits{pos(logic.mkLeq(times(2, y), x)), neg(logic.mkLeq(plus(times(2, y), num(1)), x)),
                             neg(logic.mkLeq(z, x)),           pos(logic.mkLeq(z, plus(x, num(1)))),
                             pos(logic.mkLeq(times(2, w), z)), neg(logic.mkLeq(plus(times(2, w), num(1)), z))};
    ASSERT_TRUE(assertAll(s, lits));
    EXPECT_EQ(s.check(true), TheoryCheckResult::Conflict);
    checkConflict(s, "strict and negated bounds");
}

TEST_F(DivisibilityFixture, BranchingStopsAtTheLimit) {
    // 2x + 3y = 5 with 0 <= y <= 1 has the integral solution x = y = 1, so
    // no conflict; the point y = 0, x = 5/2 gives a branch, and checking it
    // again without taking the branch counts branches up to the limit.
    LASolver s(config, logic);
    PTRef const sum = plus(times(2, x), times(3, y));
    ASSERT_TRUE(assertAll(s, {pos(logic.mkLeq(num(5), sum)), pos(logic.mkLeq(sum, num(5))), pos(logic.mkLeq(num(0), y)),
                              pos(logic.mkLeq(y, num(1)))}));
    for (uint64_t i = 0; i < LASolver::maxBranchesWhileInterpolating; i++) {
        ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent) << i;
        vec<PTRef> splits;
        s.getNewSplits(splits);
        ASSERT_EQ(splits.size(), 1) << i;
    }
    EXPECT_EQ(s.check(true), TheoryCheckResult::Undecided);
    EXPECT_FALSE(s.hasNewSplits());
    // An integral point (y = 1, x = 1) starts the count anew: with x >= 2
    // instead the point is fractional again and branches.
    s.declareAtom(logic.mkLeq(num(1), y));
    s.declareAtom(logic.mkLeq(num(2), x));
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(logic.mkLeq(num(1), y))));
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    EXPECT_FALSE(s.hasNewSplits());
    s.popBacktrackPoint();
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(logic.mkLeq(num(2), x))));
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    EXPECT_TRUE(s.hasNewSplits());
}

TEST_F(DivisibilityFixture, ClearingGivesANewBranchBudget) {
    // The search clears its theory solvers before every check, so one check
    // that used up the branches leaves the next its full count. With
    // x <= y <= z <= x, x = 2z', y = 2w + 1 no point is integral.
    LASolver s(config, logic);
    std::vector<PtAsgn> lits{pos(logic.mkLeq(x, y)), pos(logic.mkLeq(y, z)), pos(logic.mkLeq(z, x))};
    for (auto const& e : {equal(x, times(2, logic.mkIntVar("z'"))), equal(y, plus(times(2, w), num(1)))})
        lits.insert(lits.end(), e.begin(), e.end());
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(assertAll(s, lits)) << round;
        for (uint64_t i = 0; i < LASolver::maxBranchesWhileInterpolating; i++) {
            ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent) << round << ", " << i;
            vec<PTRef> splits;
            s.getNewSplits(splits);
            ASSERT_EQ(splits.size(), 1) << round << ", " << i;
        }
        EXPECT_EQ(s.check(true), TheoryCheckResult::Undecided) << round;
        // As the search does: back to level 0, then the clear.
        s.popBacktrackPoints(static_cast<unsigned>(lits.size()));
        s.clearSolver();
    }
}

} // namespace
} // namespace tallisk
