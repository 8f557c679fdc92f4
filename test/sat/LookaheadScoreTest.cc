// The lookahead scores: orders of the value types, the best-literal buffer,
// probe values, upper bounds and the deep clause score.

#include "sat/LookaheadScore.h"
#include "sat/LookaheadSMTSolver.h"

#include "VariantTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tallisk {

namespace {

using Access = LookaheadSMTSolverTestAccess;

// An assignment of n open variables.
vec<lbool> openAssignment(int n) {
    vec<lbool> a;
    for (int i = 0; i < n; i++) a.push(l_Undef);
    return a;
}

TEST(LookaheadValues, ExactValueOrder) {
    struct Case {
        ExVal x, y;
        bool above;
    };
    std::vector<Case> const cases = {
        {{0, 0, 2}, {9, 9, 1}, true},  // a newer round wins
        {{9, 9, 1}, {0, 0, 2}, false}, // an older one loses
        {{3, 8, 1}, {2, 9, 1}, true},  // the larger smaller gain
        {{3, 8, 1}, {3, 7, 1}, true},  // equal smaller gains: the larger larger gain
        {{3, 7, 1}, {3, 8, 1}, false}, //
        {{3, 7, 1}, {7, 3, 1}, true},  // a tie ranks the newcomer above
        {{-1, -1, -1}, {-1, -1, -1}, true},
    };
    for (std::size_t i = 0; i < cases.size(); i++) EXPECT_EQ(cases[i].x.ranksAbove(cases[i].y), cases[i].above) << i;
    EXPECT_EQ(ExVal(4, 7, 3).str(), "[7,4,3]");
    EXPECT_EQ(ExVal().str(), "[-1,-1,-1]");
    EXPECT_EQ(ExVal::max_val.round, INT_MAX);
}

TEST(LookaheadValues, DoubleValueOrder) {
    EXPECT_TRUE(DoubleVal(2, -5.0).ranksAbove(DoubleVal(1, 100.0)));
    EXPECT_FALSE(DoubleVal(1, 100.0).ranksAbove(DoubleVal(2, -5.0)));
    EXPECT_TRUE(DoubleVal(1, 3.0).ranksAbove(DoubleVal(1, 3.0)));
    EXPECT_FALSE(DoubleVal(1, 2.5).ranksAbove(DoubleVal(1, 3.0)));
    EXPECT_EQ(DoubleVal().round, -1);
    EXPECT_EQ(DoubleVal().value, -1.7976931348623157e308);
    EXPECT_EQ(DoubleVal::max_val.value, 1.7976931348623157e308);
}

TEST(LookaheadValues, DeepValueWrapsInThirtyTwoBits) {
    EXPECT_EQ(LookaheadScoreDeep::combine(2, 3), 6149.0);
    EXPECT_EQ(LookaheadScoreDeep::combine(0, 0), 0.0);
    EXPECT_EQ(LookaheadScoreDeep::combine(-1, 2), -1.0 + 2.0 - 2048.0);
    // 1024 * 2048 * 2048 is 2^32: only the sum of the gains is left.
    EXPECT_EQ(LookaheadScoreDeep::combine(2048, 2048), 4096.0);
    // 1448 + 1449 + 1024 * 1448 * 1449 = 2148510545 wraps to a negative value.
    EXPECT_EQ(LookaheadScoreDeep::combine(1448, 1449), 2148510545.0 - 4294967296.0);
}

TEST(LookaheadValues, UpperBoundsAllowSkippingDominatedVariables) {
    struct Case {
        UBVal bounds;
        ExVal best;
        bool skip;
    };
    std::vector<Case> const cases = {
        {{{3, 5}, {9, 5}}, {4, 6, 5}, true},  // 3 < 4
        {{{4, 5}, {6, 5}}, {4, 6, 5}, true},  // equal minima, 6 >= 6
        {{{4, 5}, {7, 5}}, {4, 6, 5}, false}, // equal minima, 6 < 7
        {{{5, 5}, {9, 5}}, {4, 6, 5}, false}, // 5 > 4
        {{{3, 4}, {9, 5}}, {4, 6, 5}, false}, // a bound of an older round
        {{{3, 5}, {9, 5}}, {4, 6, 6}, false}, // best of another round
        {{LookaheadScoreClassic::UBel_Undef, LookaheadScoreClassic::UBel_Undef}, {4, 6, 2}, false},
    };
    for (std::size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(cases[i].bounds.safeToSkip(cases[i].best), cases[i].skip) << i;
}

// ---- the buffer ----

TEST(BestLiteralBuffer, OneSlotHoldsTheLastCandidateThatRankedAbove) {
    vec<lbool> a = openAssignment(4);
    BestLiteralBuffer<ExVal> buf(1, a, false, 91648253);
    EXPECT_EQ(buf.getLit(), Lit_Undef);
    buf.insert(ExVal(5, 5, 1), mkLit(0));
    buf.insert(ExVal(4, 9, 1), mkLit(1)); // smaller minimum: not kept
    EXPECT_EQ(buf.getLit(), mkLit(0));
    buf.insert(ExVal(5, 5, 1), mkLit(2, true)); // a tie: kept
    EXPECT_EQ(buf.getLit(), mkLit(2, true));
    buf.insert(ExVal(0, 0, 2), mkLit(3)); // a newer round
    EXPECT_EQ(buf.getLit(), mkLit(3));
    a[3] = l_True;
    EXPECT_EQ(buf.getLit(), Lit_Undef);
}

TEST(BestLiteralBuffer, NoSlotsMeansOneSlot) {
    for (int size : {0, -5}) {
        vec<lbool> a = openAssignment(2);
        BestLiteralBuffer<DoubleVal> buf(size, a, true, 91648253);
        EXPECT_EQ(buf.getLit(), Lit_Undef);
        buf.insert(DoubleVal(1, 2.0), mkLit(1, true));
        EXPECT_EQ(buf.getLit(), mkLit(1, true));
    }
}

TEST(BestLiteralBuffer, BetterCandidatesReplaceTheWorstSlot) {
    vec<lbool> a = openAssignment(5);
    BestLiteralBuffer<ExVal> buf(3, a, false, 91648253);
    buf.insert(ExVal(5, 5, 1), mkLit(0));
    buf.insert(ExVal(7, 7, 1), mkLit(1));
    buf.insert(ExVal(9, 9, 1), mkLit(2));
    // Without randomisation the first qualifying slot is returned.
    EXPECT_EQ(buf.getLit(), mkLit(0));
    buf.insert(ExVal(8, 8, 1), mkLit(3)); // replaces the 5
    EXPECT_EQ(buf.getLit(), mkLit(3));
    buf.insert(ExVal(6, 6, 1), mkLit(4)); // below the worst (7): dropped
    EXPECT_EQ(buf.getLit(), mkLit(3));
    a[3] = l_False;
    EXPECT_EQ(buf.getLit(), mkLit(1));
    a[1] = l_True;
    a[2] = l_True;
    EXPECT_EQ(buf.getLit(), Lit_Undef);
}

TEST(BestLiteralBuffer, RandomStartVariesFromCallToCall) {
    vec<lbool> a = openAssignment(3);
    BestLiteralBuffer<ExVal> buf(3, a, true, 91648253);
    for (int v = 0; v < 3; v++) buf.insert(ExVal(v, v, 1), mkLit(v));
    std::set<int> seen;
    for (int i = 0; i < 60; i++) {
        Lit const l = buf.getLit();
        ASSERT_NE(l, Lit_Undef);
        seen.insert(toInt(l));
    }
    EXPECT_GT(seen.size(), 1u);
}

// ---- the scores ----

TEST(LookaheadScores, ProposedPolarity) {
    vec<lbool> a = openAssignment(3);
    LookaheadScoreClassic classic(a, 1, false, 1);
    LookaheadScoreDeep deep(a, 1, false, 1);
    for (int v = 0; v < 3; v++) {
        classic.newVar();
        deep.newVar();
    }
    classic.latestRound = deep.latestRound = 1;
    classic.setLAValue(0, 4, 4); // equal gains: the positive literal
    classic.updateLABest(0);
    EXPECT_EQ(classic.getBest(), mkLit(0));
    classic.setLAValue(1, 5, 8); // positive gain smaller: the negative one
    classic.updateLABest(1);
    EXPECT_EQ(classic.getBest(), mkLit(1, true));
    deep.setLAValue(2, 9, 1); // the deep score always proposes the negation
    deep.updateLABest(2);
    EXPECT_EQ(deep.getBest(), mkLit(2, true));
    EXPECT_EQ(deep.exactValue(2).value, 9 + 1 + 1024 * 9);
    EXPECT_EQ(deep.exactValue(2).round, 1);
}

TEST(LookaheadScores, RoundsDecideWhatIsChecked) {
    vec<lbool> a = openAssignment(2);
    LookaheadScoreClassic classic(a, 1, false, 1);
    LookaheadScoreDeep deep(a, 1, false, 1);
    for (LookaheadScore* s : std::vector<LookaheadScore*>{&classic, &deep}) {
        s->newVar();
        s->newVar();
        s->latestRound = 3;
        EXPECT_FALSE(s->isAlreadyChecked(0));
        s->setChecked(0);
        EXPECT_TRUE(s->isAlreadyChecked(0));
        EXPECT_FALSE(s->isAlreadyChecked(1));
        s->latestRound++;
        EXPECT_FALSE(s->isAlreadyChecked(0));
    }
    // The deep score skips exactly the variables checked in this round.
    deep.setChecked(1);
    EXPECT_TRUE(deep.safeToSkip(1, Lit_Undef));
    EXPECT_FALSE(deep.safeToSkip(0, mkLit(1)));
}

TEST(LookaheadScores, ClassicBoundsKeepTheSmallestOfTheRound) {
    vec<lbool> a = openAssignment(2);
    LookaheadScoreClassic s(a, 1, false, 1);
    s.newVar();
    s.newVar();
    s.latestRound = 2;
    s.updateLAUB(mkLit(0), 9);
    s.updateLAUB(mkLit(0), 4);
    s.updateLAUB(mkLit(0), 6);
    s.updateLAUB(mkLit(0, true), 7);
    EXPECT_EQ(s.upperBound(0).positive.bound, 4);
    EXPECT_EQ(s.upperBound(0).positive.round, 2);
    EXPECT_EQ(s.upperBound(0).negative.bound, 7);
    s.latestRound = 3;
    s.updateLAUB(mkLit(0), 8); // a newer round replaces a smaller bound
    EXPECT_EQ(s.upperBound(0).positive.bound, 8);
    EXPECT_EQ(s.upperBound(1).positive.round, -1);
    // Variable 0 is dominated once both its bounds are of best's round.
    s.updateLAUB(mkLit(0, true), 2);
    s.setLAValue(1, 5, 5);
    EXPECT_TRUE(s.safeToSkip(0, mkLit(1)));
    // Variable 1 has no bounds of best's round.
    s.latestRound = 2;
    s.setLAValue(0, 1, 1);
    EXPECT_FALSE(s.safeToSkip(1, mkLit(0)));
}

TEST(LookaheadScores, SolverMeasures) {
    sattest::TheoryHarness h({"Lookahead", {{":pure-lookahead", 1}}}, 0, 6);
    auto& s = static_cast<LookaheadSMTSolver&>(*h.solver);
    ASSERT_TRUE(h.add({1, 2, 3}));
    ASSERT_TRUE(h.add({-1, 4}));
    ASSERT_TRUE(h.add({5, 6}));
    LookaheadScore& score = Access::score(s);
    LookaheadScoreDeep* d = dynamic_cast<LookaheadScoreDeep*>(&score);
    ASSERT_EQ(d, nullptr); // this solver has the classic score
    LookaheadScoreClassic& classic = dynamic_cast<LookaheadScoreClassic&>(score);
    double before = classic.getSolverScore(&s);
    int const trailBefore = s.getTrail().size();
    EXPECT_EQ(before, trailBefore);
    classic.latestRound = 7;
    Access::decide(s, h.lit(1)); // b0 true: nothing propagates without a search step
    classic.updateSolverScore(before, &s);
    EXPECT_EQ(before, 1.0);
    EXPECT_EQ(classic.upperBound(var(h.lit(1))).positive.bound, trailBefore + 1);
    EXPECT_EQ(classic.upperBound(var(h.lit(1))).positive.round, 7);
}

TEST(LookaheadScores, DeepClauseScore) {
    sattest::TheoryHarness h({"LookaheadDeep", {{":pure-lookahead", 1}, {":lookahead-score-deep", 1}}}, 0, 6);
    auto& s = static_cast<LookaheadSMTSolver&>(*h.solver);
    ASSERT_TRUE(h.add({1, 2, 3}));  // one false literal, two open: 0.25
    ASSERT_TRUE(h.add({-1, 4}));    // satisfied by not b0... once b0 is false
    ASSERT_TRUE(h.add({1, 5, -6})); // also 0.25
    LookaheadScoreDeep& deep = dynamic_cast<LookaheadScoreDeep&>(Access::score(s));
    EXPECT_EQ(deep.computeScoreFromClauses(s.getClauses(), &s), 0.0);
    deep.latestRound = 4;
    EXPECT_EQ(deep.getSolverScore(&s), 0.0);
    Access::decide(s, h.lit(-1));
    EXPECT_EQ(deep.computeScoreFromClauses(s.getClauses(), &s), 0.5);
    // The measure before a probe is cached for the round.
    EXPECT_EQ(deep.getSolverScore(&s), 0.0);
    deep.latestRound = 5;
    EXPECT_EQ(deep.getSolverScore(&s), 0.5);
    double value = 0.25;
    deep.updateSolverScore(value, &s);
    EXPECT_EQ(value, 0.25);
    // A true literal ends a clause with no contribution.
    Access::decide(s, h.lit(2));
    EXPECT_EQ(deep.computeScoreFromClauses(s.getClauses(), &s), 0.25);
    EXPECT_EQ(deep.computeScoreFromClauses(vec<ClauseRef>(), &s), 0.0);
}

} // namespace
} // namespace tallisk
