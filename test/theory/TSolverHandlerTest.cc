/*
 * Checks how a handler spreads its calls over a schedule of solvers and merges what they return.
 * Two PairSolver objects are added in a fixed order, told which atoms they accept, and then driven
 * only through the handler; their public counters show which calls reached them. Atoms have to be
 * declared before their literals are asserted, because a literal goes only to solvers informed of
 * its atom. Schedule order decides which solver explains an atom, whose splits come out first, and
 * where a check stops.
 */
#include "theory/TSolverHandler.h"

#include "TheoryTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tallisk {
namespace {

using testing::PairSolver;
using testing::TestHandler;

class TSolverHandlerTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so config and logic outlive the
    // handler and the solvers that refer to them.
    SMTConfig config;
    Logic logic{QF_UF};
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    TestHandler handler{config, logic};
    // The handler owns both solvers and these pointers only observe them. The order of the two add
    // calls is the schedule order that the tests rely on.
    PairSolver* first = handler.add(new PairSolver(logic, config));
    PairSolver* second = handler.add(new PairSolver(logic, config, laSolverDescr));
};

TEST_F(TSolverHandlerTest, EveryLiteralPushesOnePointOnEverySolver) {
    first->addValid(a);
    handler.declareAtom(a);
    EXPECT_TRUE(handler.assertLit(PtAsgn(b, l_True))); // informed nowhere
    EXPECT_EQ(first->assertCalls, 0);
    EXPECT_EQ(second->assertCalls, 0);
    EXPECT_TRUE(handler.assertLit(PtAsgn(a, l_True)));
    EXPECT_EQ(first->assertCalls, 1);
    // second never accepted a, so declaring a left it uninformed and the literal skips it.
    EXPECT_EQ(second->assertCalls, 0);
    // Two literals were asserted, so both levels are 2, even though first saw one literal and
    // second saw none. Equal levels let one undo step mean the same literal in every solver.
    EXPECT_EQ(first->backtrackLevel(), 2);
    EXPECT_EQ(second->backtrackLevel(), 2);
}

TEST_F(TSolverHandlerTest, AFalseAnswerDoesNotSkipLaterSolvers) {
    first->forbid(a, b);
    second->addValid(b);
    handler.declareAtom(a);
    handler.declareAtom(b);
    ASSERT_TRUE(handler.assertLit(PtAsgn(a, l_True)));
    // first already holds a as true, so b completes its forbidden pair and it answers false.
    // second must still receive b, or its state would lag behind the asserted literals.
    EXPECT_FALSE(handler.assertLit(PtAsgn(b, l_True)));
    EXPECT_TRUE(first->explanationAvailable());
    EXPECT_EQ(second->assertCalls, 1);
}

TEST_F(TSolverHandlerTest, DeclareAskEverySolverThatAccepts) {
    first->addValid(a);
    second->addValid(a);
    second->addValid(b);
    handler.declareAtom(a);
    handler.declareAtom(b);
    handler.declareAtom(c);
    EXPECT_TRUE(first->isInformed(a));
    EXPECT_TRUE(second->isInformed(a));
    EXPECT_FALSE(first->isInformed(b));
    EXPECT_TRUE(second->isInformed(b));
    EXPECT_FALSE(first->isInformed(c) || second->isInformed(c));
    // Both solvers are informed of a, and the earlier one in the schedule is chosen. An atom that
    // nobody accepted gives a null pointer, which callers have to expect.
    EXPECT_EQ(handler.getReasoningSolverFor(a), first);
    EXPECT_EQ(handler.getReasoningSolverFor(b), second);
    EXPECT_EQ(handler.getReasoningSolverFor(c), nullptr);
    handler.informNewSplit(a);
    handler.informNewSplit(c);
    // a is accepted by both solvers and c by neither, so two calls leave each count at 1.
    EXPECT_EQ(first->informedSplits, 1);
    EXPECT_EQ(second->informedSplits, 1);
}

using CheckCase = std::tuple<TheoryCheckResult, TheoryCheckResult, TheoryCheckResult, int>;
// The tuple holds the answer of first, the answer of second, the combined answer, and how many
// times second is checked.
class TSolverHandlerCheckTest : public TSolverHandlerTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TSolverHandlerCheckTest, CombinesAnswersInScheduleOrder) {
    auto const [r1, r2, expected, secondCalls] = GetParam();
    // A forced answer is returned before the solver looks at its own state, but the call is still
    // counted.
    first->forcedCheck = r1;
    second->forcedCheck = r2;
    EXPECT_EQ(handler.check(true), expected);
    EXPECT_EQ(second->checkCalls, secondCalls);
}

using R = TheoryCheckResult;
// Conflict outranks Undecided, which outranks Consistent. Only a conflict ends the round early:
// after Undecided from first, second is still asked and may turn the result into Conflict, while
// after Conflict its call count stays 0.
INSTANTIATE_TEST_SUITE_P(Answers, TSolverHandlerCheckTest,
                         ::testing::Values(CheckCase{R::Consistent, R::Consistent, R::Consistent, 1},
                                           CheckCase{R::Undecided, R::Conflict, R::Conflict, 1},
                                           CheckCase{R::Undecided, R::Consistent, R::Undecided, 1},
                                           CheckCase{R::Consistent, R::Undecided, R::Undecided, 1},
                                           CheckCase{R::Conflict, R::Consistent, R::Conflict, 0},
                                           CheckCase{R::Conflict, R::Undecided, R::Conflict, 0}));

TEST(TSolverHandlerEmptyTest, EmptyScheduleIsConsistentAndSilent) {
    SMTConfig config;
    Logic logic{QF_UF};
    TestHandler handler(config, logic);
    EXPECT_EQ(handler.check(false), TheoryCheckResult::Consistent);
    EXPECT_TRUE(handler.assertLit(PtAsgn(logic.getTerm_true(), l_True)));
    EXPECT_EQ(handler.getSplitClauses().size(), 0);
    EXPECT_EQ(handler.getReasoningSolverFor(logic.getTerm_true()), nullptr);
}

TEST_F(TSolverHandlerTest, SplitsComeFromTheFirstSolverThatHasSome) {
    EXPECT_EQ(handler.getSplitClauses().size(), 0);
    first->addSplit(a);
    second->addSplit(b);
    second->addSplit(c);
    vec<PTRef> s1 = handler.getSplitClauses();
    ASSERT_EQ(s1.size(), 1);
    EXPECT_EQ(s1[0], a);
    // The first call stopped at the solver that had splits, so the two of second stay queued for
    // the next call.
    EXPECT_EQ(second->pendingSplitCount(), 2);
    vec<PTRef> s2 = handler.getSplitClauses();
    ASSERT_EQ(s2.size(), 2);
    EXPECT_EQ(s2[0], b);
    EXPECT_EQ(s2[1], c);
    EXPECT_EQ(handler.getSplitClauses().size(), 0);
}

TEST_F(TSolverHandlerTest, NoPolaritySuggestionByDefault) { EXPECT_TRUE(handler.getPolaritySuggestion(a).isUndef()); }

TEST_F(TSolverHandlerTest, ClearSolverClearsEverySolver) {
    first->addValid(a);
    second->addValid(a);
    handler.declareAtom(a);
    // This raises the level to 1, so the 0 expected below can only come from the clearing.
    handler.assertLit(PtAsgn(a, l_True));
    handler.clearSolver();
    EXPECT_FALSE(first->isInformed(a));
    EXPECT_FALSE(second->isInformed(a));
    EXPECT_EQ(first->backtrackLevel(), 0);
    // Clearing resets the solvers but keeps them in the schedule, ready for new declarations.
    EXPECT_EQ(handler.getSolverSchedule().size(), 2);
}

TEST(TSolverHandlerOwnershipTest, DestructorDeletesTheSolvers) {
    SMTConfig config;
    Logic logic{QF_UF};
    // The counter is static and shared by all tests in the program, so only the difference from
    // this starting value is meaningful.
    int const before = PairSolver::liveCount;
    {
        TestHandler handler(config, logic);
        handler.add(new PairSolver(logic, config));
        handler.add(new PairSolver(logic, config));
        EXPECT_EQ(PairSolver::liveCount, before + 2);
    }
    EXPECT_EQ(PairSolver::liveCount, before);
}

} // namespace
} // namespace tallisk
