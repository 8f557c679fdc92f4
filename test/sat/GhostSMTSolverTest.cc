// The ghost-variable search: which literals are ghosts, how variables are
// set aside and brought back, the model check and compaction.

#include "sat/GhostSMTSolver.h"

#include "VariantTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk {
namespace {

using Access = GhostSMTSolverTestAccess;
using sattest::TheoryHarness;
using sattest::Variant;

Variant const ghostVariant{"Ghost", {{":ghost-vars", 1}}};

GhostSMTSolver& engine(TheoryHarness& h) { return static_cast<GhostSMTSolver&>(*h.solver); }

TEST(GhostSearch, AtomInNoClauseIsSetAside) {
    TheoryHarness h(ghostVariant, 2, 1);
    ASSERT_TRUE(h.add({1, 3}));
    h.thandler.declareAtom(h.atoms[0]);
    h.thandler.declareAtom(h.atoms[1]);
    GhostSMTSolver& s = engine(h);
    EXPECT_TRUE(s.isGhost(h.a(1)));
    EXPECT_TRUE(s.isGhost(~h.a(1)));
    EXPECT_EQ(s.pickBranchPolarity(var(h.a(1))), Lit_Undef);
    ASSERT_EQ(Access::skipped(s).size(), 1);
    EXPECT_EQ(Access::skipped(s)[0], var(h.a(1)));
    // Boolean variables are never ghosts.
    EXPECT_FALSE(s.isGhost(h.b(0)));
    EXPECT_FALSE(s.isGhost(~h.b(0)));
}

TEST(GhostSearch, OnlyTheLiteralOfAnOpenClauseIsDecided) {
    TheoryHarness h(ghostVariant, 1, 1);
    ASSERT_TRUE(h.add({2, 1})); // (b0 or a0)
    GhostSMTSolver& s = engine(h);
    Access::declare(s);
    SatVar const p = var(h.a(0));
    // The polarity rule proposes the negation, a ghost: the atom is decided.
    Access::polarity(s)[p] = 0;
    EXPECT_EQ(s.pickBranchPolarity(p), h.a(0));
    Access::polarity(s)[p] = 1;
    EXPECT_EQ(s.pickBranchPolarity(p), h.a(0));
    // Once b0 holds both literals are ghosts and the variable is set aside.
    Access::decide(s, h.b(0));
    EXPECT_EQ(s.pickBranchPolarity(p), Lit_Undef);
    EXPECT_EQ(Access::skipped(s).size(), 1);
}

TEST(GhostSearch, FirstOpenClauseMovesToTheFront) {
    TheoryHarness h(ghostVariant, 1, 4);
    for (int i = 0; i < 4; i++) ASSERT_TRUE(h.add({1, 2 + i}));
    GhostSMTSolver& s = engine(h);
    Access::declare(s);
    vec<ClauseRef> const before = [&] {
        vec<ClauseRef> c;
        Access::list(s, h.a(0)).copyTo(c);
        return c;
    }();
    ASSERT_EQ(before.size(), 4);
    for (int i = 0; i < 3; i++) Access::decide(s, h.b(i));
    EXPECT_FALSE(s.isGhost(h.a(0)));
    vec<ClauseRef> const& after = Access::list(s, h.a(0));
    EXPECT_EQ(after[0], before[3]);
    EXPECT_EQ(after[3], before[0]);
    EXPECT_EQ(after[1], before[1]);
    Access::decide(s, h.b(3));
    EXPECT_TRUE(s.isGhost(h.a(0)));
}

TEST(GhostSearch, BacktrackingBringsBackWhatWasSetAsideAbove) {
    TheoryHarness h(ghostVariant, 6, 0);
    GhostSMTSolver& s = engine(h);
    for (PTRef a : h.atoms) h.thandler.declareAtom(a);
    // At level k atom k is set aside (atom 0 at level 0).
    for (int k = 0; k <= 5; k++) {
        if (k > 0) Access::newDecisionLevel(s);
        SatVar const v = var(h.a(k));
        Access::takeOffHeap(s, v);
        EXPECT_EQ(s.pickBranchPolarity(v), Lit_Undef);
    }
    Access::cancelUntil(s, 2);
    for (int k = 0; k <= 5; k++) EXPECT_EQ(Access::inHeap(s, var(h.a(k))), k > 2) << "atom " << k;
    EXPECT_EQ(Access::skipped(s).size(), 3);
    Access::cancelUntil(s, 0);
    for (int k = 0; k <= 5; k++) EXPECT_EQ(Access::inHeap(s, var(h.a(k))), k > 0) << "atom " << k;
    // A backtrack to level 0 at level 0 (a new solve) brings back the rest.
    Access::cancelUntil(s, 0);
    EXPECT_TRUE(Access::inHeap(s, var(h.a(0))));
    EXPECT_EQ(Access::skipped(s).size(), 0);
}

TEST(GhostSearch, RandomDecisionsSkipGhostsToo) {
    TheoryHarness h(ghostVariant, 4, 1);
    ASSERT_TRUE(h.add({5, 1})); // (b0 or a0)
    GhostSMTSolver& s = engine(h);
    Access::declare(s);
    for (int i = 1; i < 4; i++) h.thandler.declareAtom(h.atoms[static_cast<std::size_t>(i)]);
    Access::randomVarFreq(s) = 1.0;
    Access::decide(s, h.b(0));
    // Every open variable is a ghost atom now.
    EXPECT_EQ(Access::pickBranchLit(s), Lit_Undef);
}

TEST(GhostSearch, ModelCheckAcceptsOpenGhostsAndReportsFalseClauses) {
    TheoryHarness h(ghostVariant, 1, 3);
    ASSERT_TRUE(h.add({2}));      // b0
    ASSERT_TRUE(h.add({2, 1}));   // (b0 or a0): a0 becomes a ghost
    ASSERT_TRUE(h.add({3, 4}));   // (b1 or b2)
    ASSERT_TRUE(h.add({-3, -4})); // not both
    EXPECT_EQ(h.solve(), l_True);
    GhostSMTSolver& s = engine(h);
    EXPECT_TRUE(h.modelValue(h.a(0)).isUndef());
    EXPECT_TRUE(s.verifyModel());

    vec<lbool>& model = Access::model(s);
    model[var(h.b(1))] = l_False;
    model[var(h.b(2))] = l_False;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.verifyModel());
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("unsatisfied clause: ", 0), 0u) << err;
    EXPECT_NE(err.find("; (or b1 b2)"), std::string::npos) << err;
}

TEST(GhostSearch, CompactionKeepsTheListsAndDropsRemovedClauses) {
    TheoryHarness h(ghostVariant, 2, 6);
    for (int i = 0; i < 6; i++) ASSERT_TRUE(h.add({1, 3 + i, -(3 + (i + 1) % 6)}));
    ASSERT_TRUE(h.add({1, 2}));
    GhostSMTSolver& s = engine(h);
    Access::declare(s);
    ASSERT_EQ(Access::list(s, h.a(0)).size(), 7);
    // Remove three clauses, then compact.
    vec<ClauseRef>& cs = Access::clauses(s);
    std::vector<ClauseRef> gone{cs[0], cs[2], cs[4]};
    for (ClauseRef cr : gone) Access::removeClause(s, cr);
    s.garbageCollect();
    vec<ClauseRef> const& list = Access::list(s, h.a(0));
    EXPECT_EQ(list.size(), 4);
    ClauseAllocator& ca = Access::arena(s);
    for (ClauseRef cr : list) {
        Clause const& c = ca[cr];
        EXPECT_EQ(c.mark(), 0u);
        bool has = false;
        for (int i = 0; i < c.size(); i++) has = has || c[i] == h.a(0);
        EXPECT_TRUE(has);
    }
    EXPECT_EQ(Access::list(s, h.a(1)).size(), 1);
    // The lists still answer.
    EXPECT_FALSE(s.isGhost(h.a(0)));
    Access::decide(s, h.a(0));
    EXPECT_EQ(h.solve(), l_True);
}

} // namespace
} // namespace tallisk
