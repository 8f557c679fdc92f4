/*
 * Checks the solver base class through PairSolver, plus the registry of solver descriptors. The
 * base keeps a list of deductions with a cursor for the next one to hand out, a polarity for each
 * deduced atom, backtrack points, an explanation and statistics. Pushing a point saves the length
 * of the list and the cursor, and popping restores both. Explaining a deduced literal uses the
 * same mechanism: the opposite literal is asserted on trial, the conflict is copied, and the trial
 * is undone. The later tests cover clearing, the refused model call and the printed statistics.
 */
#include "theory/TSolver.h"
#include "solver/model/ModelBuilder.h"
#include "theory/SolverDescr.h"

#include "TheoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace tallisk {
namespace {

using testing::PairSolver;

class TSolverTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{Logic_t::QF_UF};
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    // No descriptor is passed, so the default one for UF applies; the names and statistics headers
    // expected below depend on it.
    PairSolver solver{logic, config};
};

TEST(SolverDescrTest, BuiltInKindsAreRegisteredWithDistinctNumbers) {
    vec<SolverDescr*> const& list = SolverDescr::getSolverList();
    SolverDescr* const expected[] = {&stpSolverDescr, &rdlSolverDescr, &ufSolverDescr, &laSolverDescr,
                                     &arraySolverDescr};
    std::set<int> ids;
    int stp = 0;
    for (SolverDescr* d : expected) {
        bool listed = false;
        // Compares addresses, so the descriptor object itself has to be in the list, at whatever
        // position.
        for (SolverDescr* e : list) listed = listed || e == d;
        EXPECT_TRUE(listed) << d->name;
        ids.insert(d->id);
        if (std::strcmp(d->name, "STP Solver") == 0) stp++;
    }
    // The set drops duplicates, so five entries mean that no two kinds share a number.
    EXPECT_EQ(ids.size(), 5u);
    // Two descriptors carry the same name, so a name does not identify a kind; the number does.
    EXPECT_EQ(stp, 2);
    EXPECT_STREQ(ufSolverDescr.name, "UF Solver");
    EXPECT_STREQ(ufSolverDescr.description,
                 "Solver for Quantifier Free Theory of Uninterpreted Functions with Equalities");
    EXPECT_STREQ(laSolverDescr.description, "Solver for Quantifier Free Linear Arithmetics");
    EXPECT_STREQ(arraySolverDescr.name, "Array Solver");
    EXPECT_STREQ(arraySolverDescr.description, "Solver for Theory of Arrays");
    EXPECT_STREQ(rdlSolverDescr.description, stpSolverDescr.description);
    EXPECT_STREQ(stpSolverDescr.description, "Solver for Simple Temporal Problem (Difference Logic)");
}

TEST(SolverDescrTest, ConstructionTakesTheNextNumberAndRegisters) {
    // The counter and the list are global and already hold the built-in kinds, so the test
    // compares with values read before construction instead of fixed numbers.
    int const before = SolverDescr::id_counter;
    int const listed = SolverDescr::getSolverList().size();
    SolverDescr d("Test Solver", "for tests");
    EXPECT_EQ(d.id, before);
    EXPECT_EQ(SolverDescr::id_counter, before + 1);
    ASSERT_EQ(SolverDescr::getSolverList().size(), listed + 1);
    EXPECT_EQ(SolverDescr::getSolverList().last(), &d);
    SolverDescr::getSolverList().pop(); // d dies here; nothing reads the list
}

TEST_F(TSolverTest, FreshSolver) {
    // An undefined term with an undefined sign is how the solver says that no deduction is left;
    // callers loop until they see it.
    EXPECT_EQ(solver.getDeduction().tr, PTRef::Undef);
    EXPECT_TRUE(solver.getDeduction().sgn.isUndef());
    EXPECT_FALSE(solver.hasNewSplits());
    std::unordered_set<PTRef, PTRefHash> known;
    EXPECT_EQ(solver.collectEqualitiesFor(vec<PTRef>{a, b}, known).size(), 0);
    EXPECT_EQ(solver.getId(), ufSolverDescr.id);
    EXPECT_EQ(solver.getName(), "UF Solver");
    std::ostringstream os;
    solver.printStatistics(os);
    // With both counts at zero, only the two call lines follow the header; the conflict and
    // deduction blocks are left out.
    EXPECT_EQ(os.str(), "; -------------------------\n"
                        "; STATISTICS FOR UF Solver\n"
                        "; -------------------------\n"
                        "; Satisfiable calls........: 0\n"
                        "; Unsatisfiable calls......: 0\n");
}

TEST_F(TSolverTest, PopUndoesDeductionsSinceThePush) {
    solver.pushDeduction(a, l_True);
    solver.pushDeduction(b, l_False);
    // Handing out a moves the cursor from 0 to 1, so the point pushed next saves cursor 1 and
    // length 2.
    EXPECT_EQ(solver.getDeduction().tr, a);
    solver.pushBacktrackPoint();
    solver.pushDeduction(c, l_True);
    EXPECT_EQ(solver.getPolarity(c), l_True);
    // Shortens the list from 3 to 2 and clears the polarity of the removed c. Without that reset,
    // c would look decided and could not be deduced again.
    solver.popBacktrackPoint();
    EXPECT_EQ(solver.nDeductions(), 2);
    EXPECT_TRUE(solver.getPolarity(c).isUndef());
    EXPECT_EQ(solver.getPolarity(b), l_False); // older deductions keep their values
    EXPECT_EQ(solver.nextDeduction(), 1u);
    PtAsgn_reason const next = solver.getDeduction();
    EXPECT_EQ(next.tr, b);
    EXPECT_EQ(next.sgn, l_False);
    // b was the last entry, so the cursor has now reached the end of the list.
    EXPECT_EQ(solver.getDeduction().tr, PTRef::Undef);
}

TEST_F(TSolverTest, PopRestoresTheCursorOfThePush) {
    // Deductions handed out after the push come back once it is popped.
    solver.pushDeduction(a, l_True);
    // Saves cursor 0 with one deduction in the list. Reading a moves the cursor to 1, and the pop
    // sets it back to 0; a itself stays because it was pushed before the point.
    solver.pushBacktrackPoint();
    EXPECT_EQ(solver.getDeduction().tr, a);
    solver.popBacktrackPoint();
    EXPECT_EQ(solver.getDeduction().tr, a);
}

TEST_F(TSolverTest, PopBacktrackPointsNestsAndZeroChangesNothing) {
    solver.pushBacktrackPoint();
    solver.pushDeduction(a, l_True);
    solver.pushBacktrackPoint();
    solver.pushDeduction(b, l_True);
    solver.popBacktrackPoints(0);
    EXPECT_EQ(solver.backtrackLevel(), 2);
    EXPECT_EQ(solver.nDeductions(), 2);
    // The points were pushed at list lengths 0 and 1, so the two pops cut the list from 2 to 1 and
    // then to 0.
    solver.popBacktrackPoints(2);
    EXPECT_EQ(solver.backtrackLevel(), 0);
    EXPECT_EQ(solver.nDeductions(), 0);
    EXPECT_TRUE(solver.getPolarity(a).isUndef());
    EXPECT_EQ(solver.nBacktrackMarks(), 0); // the subclass popped its own marks too
}

TEST_F(TSolverTest, SetPolarityOverwrites) {
    EXPECT_TRUE(solver.getPolarity(a).isUndef());
    solver.setPolarity(a, l_True);
    // A second call with the opposite value simply replaces the first; it is not treated as a
    // conflict.
    solver.setPolarity(a, l_False);
    EXPECT_EQ(solver.getPolarity(a), l_False);
}

TEST_F(TSolverTest, ClearSolverKeepsPolaritiesAndSplits) {
    solver.addValid(a);
    solver.declareAtom(a);
    EXPECT_TRUE(solver.isInformed(a));
    solver.pushBacktrackPoint();
    solver.pushDeduction(b, l_True);
    solver.addSplit(c);
    // Set directly, without a conflict depth, so popping points in PairSolver would not drop it.
    // Its absence below is therefore the work of clearSolver.
    solver.setExplanation(vec<PtAsgn>{PtAsgn(a, l_True)});
    solver.stats().satCalls = 4;
    solver.clearSolver();
    EXPECT_FALSE(solver.isInformed(a));
    EXPECT_EQ(solver.getInformedAtoms().size(), 0);
    EXPECT_FALSE(solver.explanationAvailable());
    EXPECT_EQ(solver.nDeductions(), 0);
    EXPECT_EQ(solver.backtrackLevel(), 0);
    EXPECT_EQ(solver.nBacktrackMarks(), 0);
    EXPECT_EQ(solver.getDeduction().tr, PTRef::Undef);
    // Unlike a pop, clearing leaves the polarity of a removed deduction in place. The queued split
    // and the statistics survive as well, so a cleared solver is not equal to a new one.
    EXPECT_EQ(solver.getPolarity(b), l_True);
    EXPECT_TRUE(solver.hasNewSplits());
    EXPECT_EQ(solver.getStats().satCalls, 4);
    EXPECT_EQ(solver.getName(), "UF Solver");
}

TEST_F(TSolverTest, ReasonHoldsTheTrialLiteralAndTheImplyingOnes) {
    solver.forbid(a, b);
    // Gives a level of 1 to compare with after the trial.
    solver.pushBacktrackPoint();
    ASSERT_TRUE(solver.assertLit(PtAsgn(a, l_True)));
    PtAsgn_reason const d = solver.getDeduction();
    ASSERT_EQ(d.tr, b);
    // Asserting a as true makes PairSolver deduce its partner b as false, since b is still open.
    ASSERT_EQ(d.sgn, l_False);
    // The trial asserts b as true on top of a as true, which completes the forbidden pair.
    // PairSolver explains that with the older literal first and the new one last, which fixes the
    // order checked below. The conflict arises at depth 2, and popping the trial point brings the
    // depth back to 1, which discards the explanation.
    vec<PtAsgn> reason = solver.getReasonFor(PtAsgn(b, l_False));
    ASSERT_EQ(reason.size(), 2);
    EXPECT_EQ(reason[0], PtAsgn(a, l_True));
    EXPECT_EQ(reason[1], PtAsgn(b, l_True)); // the opposite of the explained literal
    EXPECT_EQ(solver.backtrackLevel(), 1);
    EXPECT_FALSE(solver.explanationAvailable()); // the trial conflict was undone
    EXPECT_EQ(solver.getPolarity(b), l_False);   // and the deduction survives it
}

TEST_F(TSolverTest, ReasonOfALiteralThatWasNotImpliedThrowsAndKeepsPointsBalanced) {
    solver.forbid(a, b);
    // With this set, assertLit returns true before looking at the pairs, so b is not deduced and
    // the trial cannot fail. A trial without a conflict has no explanation to return.
    solver.acceptEverything = true;
    solver.pushBacktrackPoint();
    solver.assertLit(PtAsgn(a, l_True));
    try {
        solver.getReasonFor(PtAsgn(b, l_False));
        // Without this line the test would also pass if nothing was thrown.
        FAIL() << "expected InternalException";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Error in computing reason for theory-propagated literal");
    }
    // The trial point has to be popped before the exception leaves. Otherwise the level would be 2
    // here, and later pops by the caller would undo the wrong literals.
    EXPECT_EQ(solver.backtrackLevel(), 1);
    EXPECT_EQ(solver.nBacktrackMarks(), 1);
}

TEST_F(TSolverTest, ReasonOfAnUndefinedLiteralTriesTrue) {
    // The trial value of an undefined literal is true; a solver that rejects
    // every true literal of a then explains it.
    solver.forbid(a, b);
    solver.pushBacktrackPoint();
    solver.assertLit(PtAsgn(b, l_True));
    // b is already true, so trying a as true completes the pair. The reason is b followed by a,
    // and the last entry shows which value was tried.
    vec<PtAsgn> reason = solver.getReasonFor(PtAsgn(a, l_Undef));
    ASSERT_EQ(reason.size(), 2);
    EXPECT_EQ(reason[1], PtAsgn(a, l_True));
}

TEST_F(TSolverTest, BaseModelFillingIsRefused) {
    ModelBuilder mb(logic);
    try {
        // PairSolver does not override this method, so the call reaches the base version, which
        // throws instead of leaving the model silently incomplete.
        solver.fillTheoryFunctions(mb);
        FAIL() << "expected std::logic_error";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "Model computation not supported for the used theory yet!");
    }
}

// The inputs that decide which statistics lines appear, and the text expected after the common
// header. The sums are floats because the averages are computed from them.
struct StatsCase {
    int64_t sat, unsat;
    int conflicts;
    float conflictSum;
    int reasons;
    float reasonSum;
    char const* expected;
};

class TSolverStatsTest : public TSolverTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(TSolverStatsTest, PrintsTheBlocksThatApply) {
    StatsCase const& p = GetParam();
    TSolverStats& s = solver.stats();
    s.satCalls = p.sat;
    s.unsatCalls = p.unsat;
    s.conflictsSent = p.conflicts;
    s.conflictSizeSum = p.conflictSum;
    // The limits and deduction counts are the same nonzero values in each case. A line missing
    // from the output therefore means that its block was skipped, not that there was nothing to
    // count.
    s.maxConflictSize = 5;
    s.minConflictSize = 2;
    s.deductionsDone = 7;
    s.deductionsSent = 6;
    s.reasonsSent = p.reasons;
    s.reasonSizeSum = p.reasonSum;
    s.maxReasonSize = 4;
    s.minReasonSize = 1;
    std::ostringstream os;
    solver.printStatistics(os);
    std::string const header = "; -------------------------\n"
                               "; STATISTICS FOR UF Solver\n"
                               "; -------------------------\n";
    EXPECT_EQ(os.str(), header + p.expected);
}

// Conflict lines need at least one unsatisfiable call, and deduction lines at least one
// satisfiable call: the third case has 9 conflicts but prints none of them, as its unsatisfiable
// count is 0. Inside a block, average, maximum and minimum appear only when something was sent,
// which also avoids dividing by zero. The averages are 10 / 4 = 2.5 and 10 / 3 = 3.33333, the
// latter cut to the six significant digits that streams print by default.
INSTANTIATE_TEST_SUITE_P(Blocks, TSolverStatsTest,
                         ::testing::Values(StatsCase{0, 3, 0, 0, 0, 0,
                                                     "; Satisfiable calls........: 0\n"
                                                     "; Unsatisfiable calls......: 3\n"
                                                     "; Conflicts sent...........: 0\n"},
                                           StatsCase{0, 3, 4, 10, 0, 0,
                                                     "; Satisfiable calls........: 0\n"
                                                     "; Unsatisfiable calls......: 3\n"
                                                     "; Conflicts sent...........: 4\n"
                                                     "; Average conflict size....: 2.5\n"
                                                     "; Max conflict size........: 5\n"
                                                     "; Min conflict size........: 2\n"},
                                           StatsCase{2, 0, 9, 10, 0, 0,
                                                     "; Satisfiable calls........: 2\n"
                                                     "; Unsatisfiable calls......: 0\n"
                                                     "; Deductions done..........: 7\n"
                                                     "; Deductions sent..........: 6\n"
                                                     "; Reasons sent.............: 0\n"},
                                           StatsCase{2, 0, 0, 0, 3, 10,
                                                     "; Satisfiable calls........: 2\n"
                                                     "; Unsatisfiable calls......: 0\n"
                                                     "; Deductions done..........: 7\n"
                                                     "; Deductions sent..........: 6\n"
                                                     "; Reasons sent.............: 3\n"
                                                     "; Average reason size......: 3.33333\n"
                                                     "; Max reason size..........: 4\n"
                                                     "; Min reason size..........: 1\n"}));

} // namespace
} // namespace tallisk
