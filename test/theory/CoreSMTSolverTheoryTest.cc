// The theory calls of the search, driven by the pair-forbidding test theory.

#include "proof/ResolutionProof.h"
#include "sat/CoreSMTSolver.h"
#include "theory/THandler.h"

#include "TheoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using testing::PairSolver;
using testing::TestTheory;

// Opens the theory calls and the state they change to the tests.
struct TestEngine : CoreSMTSolver {
    using CoreSMTSolver::analyze;
    using CoreSMTSolver::cancelUntil;
    using CoreSMTSolver::checkSkipCount;
    using CoreSMTSolver::checkSkipLimit;
    using CoreSMTSolver::checkTheory;
    using CoreSMTSolver::clauseArena;
    using CoreSMTSolver::clauses;
    using CoreSMTSolver::CoreSMTSolver;
    using CoreSMTSolver::deduceTheory;
    using CoreSMTSolver::handleNewSplitClauses;
    using CoreSMTSolver::handleSat;
    using CoreSMTSolver::handleUnsat;
    using CoreSMTSolver::learnts;
    using CoreSMTSolver::newDecisionLevel;
    using CoreSMTSolver::propagate;
    using CoreSMTSolver::theoryIncomplete;
    using CoreSMTSolver::trail;
    using CoreSMTSolver::uncheckedEnqueue;
};

// Shared by checkTheory and handleNewSplitClauses. Their other results appear below as plain
// numbers: -1 means unsatisfiable, and 0 means the search state changed through a backjump or an
// enqueued literal.
constexpr int kNothingNew = 1;
constexpr int kAllSatisfied = INT_MAX;

// Members are constructed in declaration order and later ones take references to earlier ones, so
// their order matters. The engine is a pointer because start() creates it inside the test body,
// after a test has had the chance to change config or add a second solver.
class EngineTheoryTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    TermMapper tmap{logic};
    TestTheory theory{config, logic};
    THandler th{theory, tmap};
    PairSolver* ts = theory.getHandler().add(new PairSolver(logic, config));
    std::unique_ptr<TestEngine> engine;
    std::vector<PTRef> e; // theory atoms: equalities over U
    std::vector<PTRef> b; // Boolean variables

    // Builds the engine as a main solver would (true and false first, as
    // unit clauses), with n theory atoms and n Boolean variables, all known
    // to the search and the atoms declared to the theory.
    void start(int n = 8) {
        engine = std::make_unique<TestEngine>(config, th);
        engine->initialize();
        ASSERT_TRUE(engine->addOriginalClause_(vec<Lit>{tmap.getOrCreateLit(logic.getTerm_true())}));
        ASSERT_TRUE(engine->addOriginalClause_(vec<Lit>{~tmap.getOrCreateLit(logic.getTerm_false())}));
        for (int i = 0; i < n; i++) {
            std::string const s = std::to_string(i);
            PTRef const x = logic.mkVar(u, ("x" + s).c_str());
            PTRef const y = logic.mkVar(u, ("y" + s).c_str());
            e.push_back(logic.mkEq(x, y));
            ts->addValid(e.back());
            b.push_back(logic.mkBoolVar(("b" + s).c_str()));
        }
        // Variables are numbered in order of first request. After true and false (0 and 1), the
        // default n = 8 gives e0 to e7 the variables 2 to 9 and b0 to b7 the variables 10 to 17,
        // so the next new term gets 18.
        for (PTRef t : e) engine->addVar(var(tmap.getOrCreateLit(t)));
        for (PTRef t : b) engine->addVar(var(tmap.getOrCreateLit(t)));
        for (PTRef t : e) th.declareAtom(t);
    }
    Lit L(PTRef t) { return tmap.getLit(t); }
    // Neither propagates nor calls the theory, so a test can stack decisions that contradict each
    // other and leave the discovery to the next check.
    void decide(Lit l) {
        engine->newDecisionLevel();
        engine->uncheckedEnqueue(l);
    }
    // Drops the conflict counter; a test that needs it calls checkTheory directly. A complete
    // check is never skipped by the throttle, whereas an incomplete one may be.
    int check(bool complete) {
        int conflictC = 0;
        return engine->checkTheory(complete, conflictC);
    }
    // Builds the same structure that THandler::getNewSplits returns, so clauses of a chosen shape
    // can be given to the search without the theory producing them.
    int split(std::vector<std::vector<Lit>> const& cs) {
        std::vector<vec<Lit>> splits;
        for (auto const& c : cs) {
            splits.emplace_back();
            for (Lit l : c) splits.back().push(l);
        }
        return engine->handleNewSplitClauses(splits);
    }
    // Decides b0 .. b(n-1) true, one level each.
    void decideBooleans(int n) {
        // Called at level 0, this puts b[i] at level i + 1, so b[3] sits at level 4. The backjump
        // levels expected by the split tests follow from this.
        for (int i = 0; i < n; i++) decide(L(b[i]));
    }
    // Every clause in the lists can be watched.
    void expectWatchableLists() {
        // Propagation watches the literals at positions 0 and 1, so a clause with a single literal
        // must be put on the trail and not into these lists.
        for (ClauseRef cr : engine->clauses) EXPECT_GE(engine->clauseArena[cr].size(), 2);
        for (ClauseRef cr : engine->learnts) EXPECT_GE(engine->clauseArena[cr].size(), 2);
    }
};

// ---- throttle ----

TEST_F(EngineTheoryTest, DefaultThrottleSkipsNothing) {
    start();
    // None of the checks finds anything, which is when a growing throttle would start to skip.
    // With the default growth each call must still reach the solver.
    for (int i = 0; i < 1000; i++) EXPECT_EQ(check(false), kNothingNew);
    EXPECT_EQ(ts->checkCalls, 1000);
}

TEST_F(EngineTheoryTest, GrowingThrottleSkipsCheapChecksOnly) {
    config.cheap_check_skip_growth = 2.0;
    start();
    EXPECT_EQ(engine->checkSkipLimit, 1.0);
    EXPECT_EQ(check(false), kNothingNew);
    // A cheap check runs once the calls counted since the last run reach the limit. The first call
    // meets the limit 1 and raises it to 4; the next three are skipped with counts 1 to 3; the
    // fifth reaches 4, runs and resets the count.
    EXPECT_EQ(engine->checkSkipLimit, 4.0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(check(false), kNothingNew);
    EXPECT_EQ(ts->checkCalls, 1);
    EXPECT_EQ(engine->checkSkipCount, 3);
    check(false);
    EXPECT_EQ(ts->checkCalls, 2);
    EXPECT_EQ(engine->checkSkipCount, 0);
    // Five complete checks all run, whatever the limit is by now: 2 + 5 = 7 solver calls.
    for (int i = 0; i < 5; i++) check(true);
    EXPECT_EQ(ts->checkCalls, 7);
    // A conflict brings the limit back to the base.
    ts->forcedCheck = TheoryCheckResult::Conflict;
    // The forced conflict carries no explanation, hence -1 and not a backjump.
    EXPECT_EQ(check(true), -1);
    EXPECT_EQ(engine->checkSkipLimit, 1.0);
}

TEST_F(EngineTheoryTest, UndecidedIsNothingNew) {
    start();
    ts->forcedCheck = TheoryCheckResult::Undecided;
    // The result alone does not separate an undecided theory from a consistent one; the flag
    // theoryIncomplete carries that difference to the final answer.
    EXPECT_EQ(check(true), kNothingNew);
}

// A full assignment the theory could not decide is no model: the answer is
// undefined, never true, and a later decided check answers true again.
TEST_F(EngineTheoryTest, UndecidedCompleteCheckGivesNoSatAnswer) {
    start();
    ts->forcedCheck = TheoryCheckResult::Undecided;
    EXPECT_TRUE(engine->solve_().isUndef());
    EXPECT_TRUE(engine->theoryIncomplete);
    engine->clearSearch();
    // The second search must also reset theoryIncomplete. If the flag stayed set from the first
    // search, a real model would still be reported as undefined.
    ts->forcedCheck = TheoryCheckResult::Consistent;
    EXPECT_EQ(engine->solve_(), l_True);
    EXPECT_FALSE(engine->theoryIncomplete);
}

// ---- conflicts ----

TEST_F(EngineTheoryTest, ConflictAtLevelZeroIsUnsatisfiable) {
    start();
    ts->forbid(e[0], e[1]);
    engine->uncheckedEnqueue(L(e[0]));
    engine->uncheckedEnqueue(L(e[1]));
    int conflictC = 0;
    // Both atoms are true without any decision, so there is nothing to take back and even an
    // incomplete check answers -1. The conflict counts in the caller's counter as well as in the
    // engine's own.
    EXPECT_EQ(engine->checkTheory(false, conflictC), -1);
    EXPECT_EQ(conflictC, 1);
    EXPECT_EQ(engine->conflicts, 1u);
}

TEST_F(EngineTheoryTest, ConflictWithoutExplanationIsUnsatisfiable) {
    start();
    decideBooleans(2);
    ts->forcedCheck = TheoryCheckResult::Conflict;
    // Without an explanation the handler returns an empty conflict with maximum level 0. That
    // blames no decision, so the search gives up both levels and reports unsatisfiability.
    EXPECT_EQ(check(true), -1);
    EXPECT_EQ(engine->decisionLevel(), 0);
}

TEST_F(EngineTheoryTest, TwoLiteralConflictIsAnalysedAsATemporaryClause) {
    start();
    ts->forbid(e[0], e[1]);
    decide(L(e[0]));
    decide(L(e[1]));
    uint32_t const wasted = engine->clauseArena.wasted();
    // e0 is true at level 1 and e1 at level 2, so the explanation becomes the clause (not e0 or
    // not e1). Analysis learns a clause led by not e1, jumps back to level 1, the level of e0, and
    // enqueues not e1 there with the learnt clause as its reason.
    EXPECT_EQ(check(false), 0);
    // The two-literal temporary clause takes three arena units, and these are counted as wasted
    // once it is released.
    EXPECT_EQ(engine->clauseArena.wasted(), wasted + 3); // freed after analysis
    EXPECT_EQ(engine->decisionLevel(), 1);
    EXPECT_EQ(engine->value(L(e[1])), l_False);
    ASSERT_EQ(engine->learnts.size(), 1); // only the learnt clause
    ClauseRef const learnt = engine->learnts[0];
    EXPECT_EQ(engine->reason(var(L(e[1]))), learnt);
    EXPECT_EQ(engine->clauseArena[learnt][0], ~L(e[1]));
    EXPECT_EQ(engine->learntTwoPlusCount, 1u);
    EXPECT_EQ(ts->backtrackLevel(), 1); // e1's point went with the backjump
    EXPECT_FALSE(ts->explanationAvailable());
}

TEST_F(EngineTheoryTest, SmallConflictIsRetainedAsAWatchedLearntClause) {
    config.theory_clause_size_limit = 10;
    start();
    decide(L(e[0]));
    decide(L(e[1]));
    decide(L(e[2]));
    // No pair is forbidden here; the explanation is set by hand because a conflict from a
    // forbidden pair has just two literals. Its three literals are within the size limit of 10, so
    // the clause is kept.
    ts->setExplanation(vec<PtAsgn>{PtAsgn(e[0], l_True), PtAsgn(e[1], l_True), PtAsgn(e[2], l_True)});
    ts->forcedCheck = TheoryCheckResult::Conflict;
    EXPECT_EQ(check(true), 0);
    // The kept theory clause comes first and the clause learnt from analysing it second.
    ASSERT_EQ(engine->learnts.size(), 2);
    Clause const& kept = engine->clauseArena[engine->learnts[0]];
    EXPECT_TRUE(kept.learnt());
    EXPECT_EQ(kept.size(), 3);
    // The three literals lie on levels 1, 2 and 3, which makes three distinct levels.
    EXPECT_EQ(kept.glue(), 3u);
    // After the jump to level 2, not e2 is the literal that becomes free. Watching the literals of
    // levels 3 and 2 keeps the clause able to notice later changes; with not e0 in front,
    // backtracking could leave a false literal watched beside open ones.
    EXPECT_EQ(kept[0], ~L(e[2])); // the highest levels are watched
    EXPECT_EQ(kept[1], ~L(e[1]));
    EXPECT_EQ(engine->decisionLevel(), 2);
    EXPECT_EQ(engine->value(L(e[2])), l_False);
}

TEST_F(EngineTheoryTest, ConflictBelowTheCurrentLevelBackjumpsFirst) {
    start();
    ts->forbid(e[0], e[1]);
    decide(L(e[0]));
    decide(L(e[1]));
    // Analysis needs a literal of the current level, and the check runs at level 5 while the
    // highest conflict literal, e1, sits at level 2. The search therefore drops to level 2 first,
    // and the learnt clause then takes it to level 1.
    decideBooleans(3);          // levels 3 to 5 hold nothing of the conflict
    ASSERT_EQ(check(false), 0); // the literals arrive; e1 is rejected
    EXPECT_EQ(engine->decisionLevel(), 1);
    EXPECT_EQ(engine->value(L(e[1])), l_False);
}

// ---- deductions ----

TEST_F(EngineTheoryTest, DeductionsAreEnqueuedWithLazyReasons) {
    start();
    ts->forbid(e[0], e[1]);
    ts->forbid(e[0], e[2]);
    decide(L(e[0]));
    EXPECT_EQ(check(false), 0);
    for (int i : {1, 2}) {
        EXPECT_EQ(engine->value(L(e[i])), l_False);
        // ClauseRef_Lazy marks a literal implied by the theory whose explanation has not been
        // requested yet. Most such literals may never take part in a conflict, so the clause is
        // built when analysis asks for it.
        EXPECT_EQ(engine->reason(var(L(e[i]))), ClauseRef_Lazy);
        EXPECT_EQ(engine->level(var(L(e[i]))), 1);
    }
    EXPECT_EQ(check(false), kNothingNew); // nothing more to deduce
}

TEST_F(EngineTheoryTest, DeduceTheoryDropsAssignedVariables) {
    start();
    decide(L(e[3]));
    // e3 is already true, so enqueuing it again would put its variable on the trail twice. What
    // remains is the deduction for e4, tagged with the current level 1.
    ts->pushDeduction(e[3], l_True); // agrees, still dropped
    ts->pushDeduction(e[4], l_False);
    vec<LitLev> deds;
    engine->deduceTheory(deds);
    ASSERT_EQ(deds.size(), 1);
    EXPECT_EQ(deds[0].l, ~L(e[4]));
    EXPECT_EQ(deds[0].lev, 1);
}

TEST_F(EngineTheoryTest, AVariableDeducedByTwoSolversIsEnqueuedOnce) {
    auto* other = theory.getHandler().add(new PairSolver(logic, config, laSolverDescr));
    start();
    ts->forbid(e[0], e[1]);
    other->forbid(e[0], e[1]);
    // start() declared the atoms before the second solver took on e0 and e1 through forbid, so
    // they are declared again to let that solver know them.
    for (PTRef t : e) th.declareAtom(t);
    decide(L(e[0]));
    int const before = engine->trail.size();
    EXPECT_EQ(check(false), 0);
    // Both solvers deduce not e1. Whichever comes second finds the variable assigned and must be
    // dropped, so the trail grows by one and not by two.
    EXPECT_EQ(engine->trail.size(), before + 1);
}

TEST_F(EngineTheoryTest, LazyReasonIsFetchedWhenAnalysisNeedsIt) {
    start();
    // e0 makes the theory imply not e1; both clauses then force b0 both ways,
    // and the first implication point is e0 only through e1's explanation.
    ts->forbid(e[0], e[1]);
    ASSERT_TRUE(engine->addOriginalClause_(vec<Lit>{~L(e[0]), L(e[1]), L(b[0])}));
    ASSERT_TRUE(engine->addOriginalClause_(vec<Lit>{~L(e[0]), L(e[1]), ~L(b[0])}));
    decide(L(e[0]));
    ASSERT_EQ(check(false), 0);
    ClauseRef const confl = engine->propagate();
    ASSERT_NE(confl, ClauseRef_Undef);
    vec<Lit> learnt;
    int btlevel = -1;
    // With e1 false, the first clause forces b0 and the second fails. Resolving on b0 leaves (not
    // e0 or e1), which has two literals of level 1, so analysis must go on through e1. Its
    // explanation (not e1 or not e0) reduces the result to the unit not e0, with backjump level 0.
    engine->analyze(confl, learnt, btlevel);
    ASSERT_EQ(learnt.size(), 1);
    EXPECT_EQ(learnt[0], ~L(e[0]));
    EXPECT_EQ(btlevel, 0);
    ClauseRef const r = engine->reason(var(L(e[1])));
    ASSERT_TRUE(isRealClause(r)); // the explanation replaced the lazy reason
}

// ---- split clauses ----

TEST_F(EngineTheoryTest, SplitsAreHandledByIncreasingLevel) {
    start();
    decideBooleans(5);
    int const stored = engine->clauses.size();
    // At levels 1 to 5, the first clause is unit because of b4 (level 5) and the second because of
    // b1 (level 2). Handled in the given order, e0 would be enqueued at level 5 and lost in the
    // jump to level 2. Taking the lower level first avoids that, and b4 is unassigned when the
    // other clause is looked at.
    EXPECT_EQ(split({{~L(b[4]), L(e[0])}, {~L(b[1]), L(e[1])}}), 0);
    EXPECT_EQ(engine->decisionLevel(), 2); // the level-2 unit jumped back first
    EXPECT_EQ(engine->value(L(e[1])), l_True);
    EXPECT_EQ(engine->level(var(L(e[1]))), 2);
    ClauseRef const r = engine->reason(var(L(e[1])));
    ASSERT_TRUE(isRealClause(r));
    // The implied literal stands at position 0 and the false one at position 1, the layout a
    // reason clause needs for analysis.
    EXPECT_EQ(engine->clauseArena[r][0], L(e[1]));
    EXPECT_EQ(engine->clauseArena[r][1], ~L(b[1]));
    ASSERT_EQ(engine->clauses.size(), stored + 2);
    // Clauses are stored in the order they are handled, so the level-2 clause comes first although
    // it was passed second.
    EXPECT_EQ(engine->clauses[stored], r);
    EXPECT_EQ(engine->value(L(e[0])), l_Undef); // its clause now has two open literals
    expectWatchableLists();
}

TEST_F(EngineTheoryTest, SatisfiedSplitsAreStoredAndReportedAsSuch) {
    start();
    decideBooleans(2);
    int const stored = engine->clauses.size();
    // Both clauses are true at present but are stored all the same, since backtracking over b0 or
    // b1 can make them matter again.
    EXPECT_EQ(split({{L(e[0]), L(b[1])}, {L(b[0]), ~L(b[1])}}), kAllSatisfied);
    ASSERT_EQ(engine->clauses.size(), stored + 2);
    EXPECT_EQ(engine->clauseArena[engine->clauses[stored]][0], L(b[1])); // a true literal is watched
    EXPECT_EQ(engine->decisionLevel(), 2);
}

TEST_F(EngineTheoryTest, OpenSplitIsStoredAsNothingNew) {
    start();
    decideBooleans(1);
    EXPECT_EQ(split({{L(e[0]), L(e[1])}}), kNothingNew);
    // A batch reports the smallest result among its clauses: open beside satisfied gives 1, and
    // the unit in the next batch lowers the result to 0.
    EXPECT_EQ(split({{L(e[2]), L(e[3])}, {L(e[4]), L(b[0])}}), kNothingNew);
    EXPECT_EQ(split({{L(e[5]), L(e[6])}, {~L(b[0]), L(e[7])}}), 0); // one unit among them
    EXPECT_EQ(engine->value(L(e[7])), l_True);
}

TEST_F(EngineTheoryTest, EmptySplitIsUnsatisfiable) {
    start();
    decideBooleans(3);
    // An empty clause cannot be repaired by a backjump, so it outweighs the open clause beside it
    // and the search ends at level 0.
    EXPECT_EQ(split({{L(e[0]), L(e[1])}, {}}), -1);
    EXPECT_EQ(engine->decisionLevel(), 0);
}

TEST_F(EngineTheoryTest, FalseUnitSplitBecomesALevelZeroUnit) {
    start();
    decideBooleans(3);
    int const stored = engine->clauses.size();
    // b2 is true at level 3, which contradicts the unit. A single literal holds whatever is
    // decided, so every decision is taken back and not b2 is enqueued at level 0.
    EXPECT_EQ(split({{~L(b[2])}}), 0);
    EXPECT_EQ(engine->decisionLevel(), 0);
    EXPECT_EQ(engine->value(L(b[2])), l_False);
    EXPECT_EQ(engine->level(var(L(b[2]))), 0);
    EXPECT_EQ(engine->clauses.size(), stored); // a single literal is never stored for watching
}

TEST_F(EngineTheoryTest, FalseUnitAtLevelZeroIsUnsatisfiable) {
    start();
    decideBooleans(2);
    // The term false is refuted at level 0 by the unit clause added in start(), so undoing the two
    // decisions cannot make this split true.
    EXPECT_EQ(split({{tmap.getLit(logic.getTerm_false())}}), -1);
}

TEST_F(EngineTheoryTest, TrueUnitSplits) {
    start();
    int const stored = engine->clauses.size();
    int const assigned = engine->trail.size();
    EXPECT_EQ(split({{tmap.getLit(logic.getTerm_true())}}), kAllSatisfied); // holds for good: dropped
    EXPECT_EQ(engine->trail.size(), assigned);
    decideBooleans(2);
    // True only at level 2: it must survive backtracking, so it moves to level 0.
    EXPECT_EQ(split({{L(b[1])}}), 0);
    EXPECT_EQ(engine->decisionLevel(), 0);
    EXPECT_EQ(engine->value(L(b[1])), l_True);
    EXPECT_EQ(engine->level(var(L(b[1]))), 0);
    EXPECT_EQ(engine->clauses.size(), stored);
}

TEST_F(EngineTheoryTest, UnassignedUnitSplitIsEnqueuedAtLevelZero) {
    start();
    decideBooleans(2);
    // The literal could be enqueued at level 2 without a contradiction, but the unit is not
    // stored, so backtracking would lose it. Level 0 keeps it for good.
    EXPECT_EQ(split({{~L(e[5])}}), 0);
    EXPECT_EQ(engine->decisionLevel(), 0);
    EXPECT_EQ(engine->value(L(e[5])), l_False);
}

TEST_F(EngineTheoryTest, FalseSplitWithOneTopLiteralBecomesUnitAtTheLevelBelow) {
    start();
    decideBooleans(5);
    // All literals are false: b0 was decided at level 1 and b3 at level 4. Only one literal is at
    // the top level, so the search can go down to level 1, where not b0 is still false and the
    // clause forces not b3.
    EXPECT_EQ(split({{~L(b[0]), ~L(b[3])}}), 0);
    EXPECT_EQ(engine->decisionLevel(), 1);
    EXPECT_EQ(engine->value(L(b[3])), l_False);
    ClauseRef const r = engine->reason(var(L(b[3])));
    ASSERT_TRUE(isRealClause(r));
    EXPECT_EQ(engine->clauseArena[r][0], ~L(b[3]));
    EXPECT_EQ(engine->clauseArena[r][1], ~L(b[0]));
    // Propagating the new literal finds no conflict, so the clause was attached in a consistent
    // state.
    EXPECT_EQ(engine->propagate(), ClauseRef_Undef);
}

TEST_F(EngineTheoryTest, FalseSplitWithTwoTopLiteralsJumpsBelowThem) {
    start();
    decideBooleans(4);
    engine->uncheckedEnqueue(L(b[5])); // also at level 4
    // b3 and b5 share level 4, so any jump that frees one frees both and the clause cannot be
    // unit. Level 3 is enough to leave it open; nothing is enqueued, yet the result is 0 because
    // the level changed.
    EXPECT_EQ(split({{~L(b[0]), ~L(b[3]), ~L(b[5])}}), 0);
    EXPECT_EQ(engine->decisionLevel(), 3);
    Clause const& c = engine->clauseArena[engine->clauses.last()];
    // The two freed literals must be the watched ones. If not b0, false since level 1, were
    // watched instead, the decision on b3 below could go unnoticed.
    EXPECT_EQ(engine->value(c[0]), l_Undef);
    EXPECT_EQ(engine->value(c[1]), l_Undef);
    // Deciding one of them makes the clause propagate the other.
    decide(L(b[3]));
    EXPECT_EQ(engine->propagate(), ClauseRef_Undef);
    EXPECT_EQ(engine->value(L(b[5])), l_False);
}

TEST_F(EngineTheoryTest, FalseSplitAtLevelZeroIsUnsatisfiable) {
    start();
    engine->uncheckedEnqueue(L(b[0]));
    engine->uncheckedEnqueue(L(b[1]));
    decide(L(b[2]));
    // Both literals are false at level 0. The open decision on b2 has no part in it, so no
    // backjump helps.
    EXPECT_EQ(split({{~L(b[0]), ~L(b[1])}}), -1);
}

TEST_F(EngineTheoryTest, RepeatedAndComplementaryLiterals) {
    start();
    int const stored = engine->clauses.size();
    // A clause with a literal and its negation is true under any assignment, so it is not stored,
    // unlike a clause that is merely satisfied now.
    EXPECT_EQ(split({{L(e[0]), ~L(e[0])}}), kAllSatisfied); // valid: dropped
    EXPECT_EQ(engine->clauses.size(), stored);
    EXPECT_EQ(split({{L(e[1]), L(e[1]), L(e[2])}}), kNothingNew);
    ASSERT_EQ(engine->clauses.size(), stored + 1);
    // Repeats go before the clause is classified. Otherwise both watches could sit on the same
    // literal, and the single-literal case below would pass for an open clause.
    EXPECT_EQ(engine->clauseArena[engine->clauses.last()].size(), 2);
    EXPECT_EQ(split({{L(e[3]), L(e[3])}}), 0); // a unit once repeats are gone
    EXPECT_EQ(engine->value(L(e[3])), l_True);
}

TEST_F(EngineTheoryTest, SplitOverANewVariableRegistersIt) {
    start();
    PTRef const fresh = logic.mkBoolVar("fresh");
    Lit const l = tmap.getOrCreateLit(fresh);
    int const n = engine->nVars();
    // The mapper has already given the term a number, but the engine does not know that variable
    // yet. The split must register it before its value is read or its literal watched.
    ASSERT_EQ(var(l), n);
    EXPECT_EQ(split({{l, L(e[0])}}), kNothingNew);
    EXPECT_EQ(engine->nVars(), n + 1);
}

TEST_F(EngineTheoryTest, SplitsOfTheTheoryReachTheSearchThroughHandleSat) {
    start();
    ts->queuedSplits.push_back(logic.mkOr(e[0], e[1]));
    ts->queuedSplits.push_back(logic.mkNot(e[2]));
    // The disjunction is stored as an open clause and the negated atom becomes a unit. The unit
    // gives the result 0 and, not being stored, leaves the two-literal clause as the last one.
    EXPECT_EQ(check(true), 0);
    EXPECT_EQ(engine->value(L(e[2])), l_False);
    EXPECT_EQ(engine->clauseArena[engine->clauses.last()].size(), 2);
    expectWatchableLists();
}

TEST_F(EngineTheoryTest, PendingDeductionsAreDrainedBySplits) {
    start();
    ts->forbid(e[0], e[1]);
    decide(L(e[0]));
    ts->queuedSplits.push_back(logic.mkOr(e[2], e[3]));
    // The solver has both a split and the deduction of not e1. The open split decides the result,
    // and the queue is emptied without enqueuing, so no left-over deduction reaches a later check.
    EXPECT_EQ(check(false), kNothingNew);
    EXPECT_EQ(engine->value(L(e[1])), l_Undef); // the deduction was dropped
    vec<LitLev> deds;
    engine->deduceTheory(deds);
    EXPECT_EQ(deds.size(), 0);
}

// ---- whole searches against a reference ----

struct Instance {
    int nAtoms, nBools;
    std::vector<std::vector<int>> clauses; // literal codes: +/-(i + 1); atoms first
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> mustBeFalse; // atoms split off as (not a)
};

Instance randomInstance(std::mt19937& rng) {
    Instance in;
    in.nAtoms = 5;
    in.nBools = 3;
    int const n = in.nAtoms + in.nBools;
    std::uniform_int_distribution<int> pickVar(0, n - 1), pickAtom(0, in.nAtoms - 1), coin(0, 1);
    int const nClauses = 6 + static_cast<int>(rng() % 10);
    for (int i = 0; i < nClauses; i++) {
        std::vector<int> c;
        int const k = 1 + static_cast<int>(rng() % 3);
        // Literals are drawn independently, so a clause of up to three can repeat a literal or
        // contain both signs, which also exercises clause simplification.
        for (int j = 0; j < k; j++) c.push_back((pickVar(rng) + 1) * (coin(rng) ? 1 : -1));
        in.clauses.push_back(c);
    }
    int const nPairs = static_cast<int>(rng() % 6);
    for (int i = 0; i < nPairs; i++) {
        int const x = pickAtom(rng), y = pickAtom(rng);
        // A pair of an atom with itself would forbid that atom alone, so such draws are skipped
        // and fewer than nPairs pairs can result.
        if (x != y) in.pairs.emplace_back(x, y);
    }
    if (rng() % 3 == 0) in.mustBeFalse.push_back(pickAtom(rng));
    return in;
}

bool referenceSat(Instance const& in) {
    int const n = in.nAtoms + in.nBools;
    // Tries all 2^8 = 256 assignments, with bit v of m as the value of variable v. For the code
    // -3, val(2) is read and the literal holds when that bit is 0.
    for (unsigned m = 0; m < (1u << n); m++) {
        auto val = [m](int v) { return ((m >> v) & 1u) != 0; };
        bool ok = true;
        for (auto const& c : in.clauses) {
            bool sat = false;
            for (int l : c) sat = sat || val(std::abs(l) - 1) == (l > 0);
            ok = ok && sat;
        }
        for (auto const& [x, y] : in.pairs) ok = ok && !(val(x) && val(y));
        for (int a : in.mustBeFalse) ok = ok && !val(a);
        if (ok) return true;
    }
    return false;
}

// The modes change how the solver reports what it knows, not which assignments are allowed, so one
// reference answer fits all of them.
enum class Mode { Conflicts, ConflictsNoDeductions, EagerLemmas, LazyLemmas, RetainedConflicts };

struct SearchCase {
    Mode mode;
    bool proofs;
    double skipGrowth = 1.0; // throttle of cheap checks
};

class EngineSearchTest : public EngineTheoryTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(EngineSearchTest, AnswersAgreeWithBruteForce) {
    SearchCase const p = GetParam();
    // The fixed seed makes a failing round repeatable. The factor 7 separates the modes;
    // LazyLemmas with proofs, for example, adds 3 * 7 + 1 = 22. The throttle is not part of the
    // seed, so a throttled case sees the same instances as its unthrottled twin.
    std::mt19937 rng(20261226u + static_cast<unsigned>(p.mode) * 7u + (p.proofs ? 1u : 0u));
    for (int round = 0; round < 200; round++) {
        Instance const in = randomInstance(rng);
        // Fresh objects per instance.
        SMTConfig cfg;
        if (p.proofs) cfg.setProduceProofs();
        if (p.mode == Mode::RetainedConflicts) cfg.theory_clause_size_limit = 10;
        cfg.cheap_check_skip_growth = p.skipGrowth;
        Logic lg{QF_UF};
        SRef const srt = lg.declareUninterpretedSort("U");
        TermMapper tm{lg};
        TestTheory thy{cfg, lg};
        THandler bridge{thy, tm};
        PairSolver* solver = thy.getHandler().add(new PairSolver(lg, cfg));
        solver->deduce = p.mode != Mode::ConflictsNoDeductions;
        solver->lemmaMode = p.mode == Mode::EagerLemmas || p.mode == Mode::LazyLemmas;
        solver->lazyLemmas = p.mode == Mode::LazyLemmas;
        TestEngine eng(cfg, bridge);
        eng.initialize();
        ASSERT_TRUE(eng.addOriginalClause_(vec<Lit>{tm.getOrCreateLit(lg.getTerm_true())}));
        ASSERT_TRUE(eng.addOriginalClause_(vec<Lit>{~tm.getOrCreateLit(lg.getTerm_false())}));
        std::vector<PTRef> terms;
        for (int i = 0; i < in.nAtoms; i++) {
            std::string const s = std::to_string(i);
            terms.push_back(lg.mkEq(lg.mkVar(srt, ("x" + s).c_str()), lg.mkVar(srt, ("y" + s).c_str())));
            solver->addValid(terms.back());
        }
        for (int i = 0; i < in.nBools; i++) terms.push_back(lg.mkBoolVar(("b" + std::to_string(i)).c_str()));
        for (auto const& [x, y] : in.pairs) solver->forbid(terms[x], terms[y]);
        // These restrictions are no input clauses: they reach the search as splits during a theory
        // check, so a wrong answer can reveal a lost split.
        for (int a : in.mustBeFalse) solver->queuedSplits.push_back(lg.mkNot(terms[a]));
        bool added = true;
        for (auto const& c : in.clauses) {
            vec<Lit> lits;
            for (int l : c) lits.push(tm.getOrCreateLit(l > 0 ? terms[l - 1] : lg.mkNot(terms[-l - 1])));
            // The call stands before && so that it is made in any case. A false result means the
            // clauses are already contradictory, and solve_ is then skipped with the answer taken
            // as false.
            added = eng.addOriginalClause_(std::move(lits)) && added;
            if (!added) break;
        }
        // Atoms that occur in no clause still matter to the theory.
        for (PTRef t : terms) eng.addVar(var(tm.getOrCreateLit(t)));
        lbool const answer = added ? eng.solve_() : l_False;
        bool const expected = referenceSat(in);
        ASSERT_EQ(answer == l_True, expected) << "round " << round;
        // An undefined answer also differs from l_True, so on an unsatisfiable instance the
        // comparison above would accept it; this check does not.
        ASSERT_FALSE(answer.isUndef());
        if (answer == l_True) {
            // Compares with exactly true or false, so an unassigned variable makes neither of its
            // literals hold.
            auto holds = [&](int l) {
                lbool const v = eng.modelValue(var(tm.getLit(terms[std::abs(l) - 1])));
                return v == (l > 0 ? l_True : l_False);
            };
            for (auto const& c : in.clauses) {
                bool sat = false;
                // A tautology is dropped, and its variables may stay unassigned.
                for (int l : c) sat = sat || holds(l) || std::find(c.begin(), c.end(), -l) != c.end();
                std::string text;
                for (int l : c) text += std::to_string(l) + " ";
                EXPECT_TRUE(sat) << "round " << round << " clause " << text;
            }
            for (auto const& [x, y] : in.pairs) EXPECT_FALSE(holds(x + 1) && holds(y + 1)) << "round " << round;
            for (int a : in.mustBeFalse) EXPECT_TRUE(holds(-(a + 1))) << "round " << round;
        } else if (p.proofs && added) {
            // The refutation is looked up under ClauseRef_Undef. If adding a clause already
            // failed, no search ran, so the proof is checked only when all clauses were accepted.
            EXPECT_TRUE(eng.getProof()->hasDerivation(ClauseRef_Undef)) << "round " << round;
        }
        eng.clearSearch();
        // Ending the search must pop as many points as were pushed in each solver; a remaining
        // point would shift later backtracking.
        for (TSolver* s : thy.getHandler().getSolverSchedule()) EXPECT_EQ(s->backtrackLevel(), 0);
    }
}

// Proof logging is paired with three modes, and the last two cases throttle cheap checks. Skipping
// those may delay a conflict but must not change an answer, since complete checks always run.
INSTANTIATE_TEST_SUITE_P(
    Modes, EngineSearchTest,
    ::testing::Values(SearchCase{Mode::Conflicts, false}, SearchCase{Mode::ConflictsNoDeductions, false},
                      SearchCase{Mode::EagerLemmas, false}, SearchCase{Mode::LazyLemmas, false},
                      SearchCase{Mode::RetainedConflicts, false}, SearchCase{Mode::Conflicts, true},
                      SearchCase{Mode::LazyLemmas, true}, SearchCase{Mode::RetainedConflicts, true},
                      SearchCase{Mode::Conflicts, false, 2.0}, SearchCase{Mode::LazyLemmas, false, 2.0}));

} // namespace
} // namespace tallisk
