// The lookahead search: its tree nodes, answers that need no branching,
// assumptions, picky rounds, and option values outside their ranges.

#include "sat/LookaheadSMTSolver.h"

#include "SatTestSupport.h"
#include "VariantTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using Access = LookaheadSMTSolverTestAccess;
using LANode = LookaheadSMTSolver::LANode;
using sattest::TheoryHarness;
using sattest::Variant;

Variant const lookahead{"Lookahead", {{":pure-lookahead", 1}}};

LookaheadSMTSolver& engine(TheoryHarness& h) { return static_cast<LookaheadSMTSolver&>(*h.solver); }

TEST(LANodeTest, RootAndChildren) {
    LANode root;
    EXPECT_EQ(root.getParent(), &root);
    EXPECT_EQ(root.lit, Lit_Undef);
    EXPECT_EQ(root.depth, 0);
    root.c1 = std::make_unique<LANode>(&root, mkLit(5, true), 1);
    root.c1->c2 = std::make_unique<LANode>(root.c1.get(), mkLit(3), 2);
    EXPECT_EQ(root.c1->c2->getParent(), root.c1.get());

    ::testing::internal::CaptureStdout();
    root.c1->print_local();
    root.c1->c2->print_local();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), " -5 [1] c2\n  3 [2]\n");
}

TEST(LANodeTest, DeepTreesAreDestroyedWithoutRecursion) {
    auto root = std::make_unique<LANode>();
    LANode* n = root.get();
    for (int d = 1; d <= 200000; d++) {
        n->c1 = std::make_unique<LANode>(n, mkLit(d), d);
        n->c2 = std::make_unique<LANode>(n, mkLit(d, true), d);
        n = n->c2.get();
    }
    root.reset(); // a recursive destruction this deep would overflow the stack
    SUCCEED();
}

TEST(LookaheadSearch, LevelZeroPropagationAnswersInTheFirstRound) {
    TheoryHarness h(lookahead, 0, 4);
    ASSERT_TRUE(h.add({1}));
    ASSERT_TRUE(h.add({-1, 2}));
    ASSERT_TRUE(h.add({-2, -3}));
    ASSERT_TRUE(h.add({3, 4, -1}));
    EXPECT_EQ(h.solve(), l_True);
    // One traversal, one lookahead round.
    EXPECT_EQ(Access::score(engine(h)).latestRound, 2);
    EXPECT_EQ(h.modelValue(h.lit(1)), l_True);
    EXPECT_EQ(h.modelValue(h.lit(2)), l_True);
    EXPECT_EQ(h.modelValue(h.lit(3)), l_False);
    EXPECT_EQ(h.modelValue(h.lit(4)), l_True);
}

TEST(LookaheadSearch, UnsatisfiableWithoutBranchingClearsOk) {
    // The theory refutes the two units at its first check.
    TheoryHarness h(lookahead, 2, 0);
    h.forbid(0, 1);
    ASSERT_TRUE(h.add({1}));
    ASSERT_TRUE(h.add({2}));
    EXPECT_EQ(h.solve(), l_False);
    EXPECT_FALSE(h.solver->ok);
    EXPECT_EQ(h.solver->conflict.size(), 0);
}

TEST(LookaheadSearch, AssumptionsComeFirstAndFailLikeTheCoreSearch) {
    for (Variant const& v : {Variant{"Default", {}}, lookahead}) {
        TheoryHarness h(v, 0, 6);
        ASSERT_TRUE(h.add({1}));
        ASSERT_TRUE(h.add({-2, 3}));
        // The second negative assumption contradicts the fact b0.
        EXPECT_EQ(h.solve({h.lit(-5), h.lit(-1)}), l_False) << v.name;
        EXPECT_EQ(h.solver->conflictFrame, 2) << v.name;
        ASSERT_EQ(h.solver->conflict.size(), 1) << v.name;
        EXPECT_EQ(h.solver->conflict[0], h.lit(1)) << v.name;
        EXPECT_FALSE(h.solver->ok) << v.name;
        // The clause set itself is satisfiable: with ok back the search goes on.
        h.solver->ok = true;
        EXPECT_EQ(h.solve({h.lit(2), h.lit(-6)}), l_True) << v.name;
        EXPECT_EQ(h.modelValue(h.lit(3)), l_True) << v.name;
        EXPECT_EQ(h.modelValue(h.lit(6)), l_False) << v.name;
    }
}

TEST(LookaheadSearch, AssumptionsThatHoldTakeNoLevel) {
    TheoryHarness h(lookahead, 0, 4);
    ASSERT_TRUE(h.add({1}));
    ASSERT_TRUE(h.add({-2, -3}));
    EXPECT_EQ(h.solve({h.lit(1), h.lit(2)}), l_True);
    EXPECT_EQ(Access::assumptionDepth(engine(h)), 2);
    EXPECT_EQ(h.modelValue(h.lit(3)), l_False);
    // Backtracking lowers the count of placed assumptions with the levels.
    Access::cancelUntil(engine(h), 0);
    EXPECT_EQ(Access::assumptionDepth(engine(h)), 0);
}

TEST(LookaheadSearch, PickyWithNothingToDecideAnswersAtOnce) {
    TheoryHarness h({"Picky", {{":picky", 1}}}, 0, 3);
    ASSERT_TRUE(h.add({1}));
    ASSERT_TRUE(h.add({-1, -2}));
    ASSERT_TRUE(h.add({2, 3}));
    EXPECT_EQ(h.solve(), l_True);
    EXPECT_EQ(h.modelValue(h.lit(3)), l_True);
}

TEST(LookaheadSearch, PickyRoundsPassOverVariablesThatAreNoDecisions) {
    // b1 is in no clause: the declarations make it no decision, while it may
    // stay at the front of the heap.
    TheoryHarness h({"Picky", {{":picky", 1}}}, 0, 4);
    ASSERT_TRUE(h.add({3, 4}));
    ASSERT_TRUE(h.add({-3, -4}));
    ASSERT_TRUE(h.add({1}));
    EXPECT_EQ(h.solve(), l_True);
    EXPECT_NE(h.modelValue(h.lit(3)), h.modelValue(h.lit(4)));
}

// Option values outside their ranges: a width of the picky window or a
// number of buffer slots below 1 counts as 1 (they are taken modulo).
TEST(LookaheadSearch, OptionValuesBelowOneCountAsOne) {
    std::vector<Variant> const variants = {
        {"PickyZero", {{":picky", 1}, {":picky_w", 0}}},
        {"PickyNegative", {{":picky", 1}, {":picky_w", -7}}},
        {"PickyHuge", {{":picky", 1}, {":picky_w", 1000000}}},
        {"NoSlots", {{":pure-lookahead", 1}, {":randomize-lookahead", 1}, {":randomize-lookahead-buf", 0}}},
        {"NegativeSlots", {{":pure-lookahead", 1}, {":randomize-lookahead-buf", -3}}},
        {"DeepNoSlots", {{":pure-lookahead", 1}, {":lookahead-score-deep", 1}, {":randomize-lookahead-buf", 0}}},
    };
    for (Variant const& v : variants) {
        for (int seed = 0; seed < 15; seed++) {
            std::mt19937 rng(static_cast<unsigned>(seed) + 77u);
            sattest::Cnf const f = sattest::randomCnf(rng, 10, 42, 3);
            TheoryHarness h(v, 0, f.nVars);
            bool ok = true;
            for (auto const& c : f.clauses) ok = h.add(c) && ok;
            lbool const r = ok ? h.solve() : l_False;
            EXPECT_EQ(r, sattest::bruteForceSat(f) ? l_True : l_False) << v.name << " seed " << seed;
        }
    }
}

} // namespace
} // namespace tallisk
