// The rule driver and its policies, and the transformations for
// interpolation: lifting variables to the leaves and the CNF reordering.
#include "HandProof.h"
#include "ProofTransformSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace tallisk {
namespace {

using hand_proof::HandProof;
using hand_proof::L;
using hand_proof::leafNodeOf;
using hand_proof::stderrOf;
using proof_transform::graphText;
using proof_transform::leafClauses;
using proof_transform::stillRefutes;

using Lits = std::vector<Lit>;

ProofGraph::ApplicationResult noRule(RuleContext&, RuleContext&) { return ProofGraph::NONE; }

class ProofDriverTest : public ::testing::Test, public HandProof {};

TEST_F(ProofDriverTest, WithoutRulesASoundProofStaysAsItIs) {
    setOption(":verbosity", 1);
    sharedLemma();
    auto g = build();
    g->fillProofGraph();
    std::string const before = graphText(*g);
    std::string const err = stderrOf([&] { g->proofTransformAndRestructure(-1.0, -1, false, noRule); });
    EXPECT_EQ(graphText(*g), before);
    // One traversal: nothing changed, so the driver stops.
    EXPECT_NE(err.find("Traversals: 1\t"), std::string::npos) << err;
    EXPECT_EQ(err.find("(+"), std::string::npos);
}

TEST_F(ProofDriverTest, NoTraversalStillChecksAndReports) {
    setOption(":verbosity", 1);
    setOption(":proof-check", 1);
    sharedLemma();
    auto g = build();
    g->fillProofGraph();
    std::string const err = stderrOf([&] { g->proofTransformAndRestructure(-1.0, 0, true, noRule); });
    EXPECT_NE(err.find("# Checking proof\n"), std::string::npos);
    EXPECT_NE(err.find("; RE\tNodes: 8(-0%)\tEdges: 8(-0%)\tTraversals: 0\tTime: "), std::string::npos) << err;
}

// A node whose pivot occurs in neither antecedent, both used only by it, of
// clause lengths 3 and 2: the shorter one takes its place, the other goes.
TEST_F(ProofDriverTest, NodeWithoutItsPivotIsReplacedByTheShorterAntecedent) {
    ClauseRef const a = leaf({L(1), L(2), L(5)});
    ClauseRef const b = leaf({L(1, true), L(2)});
    ClauseRef const l = derive({a, b}, {1}, {L(2), L(5)});
    ClauseRef const c = leaf({L(2, true)});
    ClauseRef const d = leaf({L(5, true)});
    refute({l, c, d}, {2, 5});
    auto g = build();
    g->fillProofGraph();
    ProofNode* n =
        leafNodeOf(*g, a)->resolvents.size() == 1 ? g->getNode(*leafNodeOf(*g, a)->resolvents.begin()) : nullptr;
    ASSERT_NE(n, nullptr);
    uint32_t const nId = n->id;
    std::vector<uint32_t> const users = n->resolvents.asVector();
    n->pivot = 7; // in neither antecedent
    g->proofTransformAndRestructure(-1.0, -1, false, noRule);
    EXPECT_EQ(g->getNode(nId), nullptr);
    ProofNode* bn = leafNodeOf(*g, b);
    ASSERT_NE(bn, nullptr);
    EXPECT_EQ(leafNodeOf(*g, a), nullptr); // removed with its tree
    for (uint32_t r : users) EXPECT_TRUE(g->getNode(r) == nullptr || bn->resolvents.contains(r));
}

TEST_F(ProofDriverTest, ReplacedSinkMovesTheRoot) {
    // After B2, v is the empty clause and the sink's pivot is gone from it.
    ClauseRef const v2 = leaf({L(2, true)});
    ClauseRef const v3 = leaf({L(1, true), L(2)});
    refute({leaf({L(1), L(2)}), v2, v3, v2}, {2, 1, 2});
    auto g = build();
    g->fillProofGraph();
    ProofNode* sink = g->getRootNode();
    ProofNode* v = sink->ant1->isLeaf() ? sink->ant2 : sink->ant1;
    RuleContext ctx = g->getRuleContext(leafNodeOf(*g, v3)->id, v->id);
    ASSERT_EQ(ctx.type, RuleContext::ruleB2);
    g->ruleApply(ctx);
    uint32_t const oldRoot = g->getRoot();
    g->proofTransformAndRestructure(-1.0, -1, false, noRule);
    EXPECT_EQ(g->getRoot(), ctx.v);
    EXPECT_EQ(g->getNode(oldRoot), nullptr);
    g->checkProof(true);
}

TEST_F(ProofDriverTest, BrokenResolventSetIsReported) {
    ClauseRef const a = leaf({L(1), L(2)});
    ClauseRef const b = leaf({L(1, true), L(2)});
    ClauseRef const l = derive({a, b}, {1}, {L(2)});
    refute({l, leaf({L(2, true)})}, {2});
    auto g = build();
    g->fillProofGraph();
    ProofNode* n = g->getNode(*leafNodeOf(*g, a)->resolvents.begin());
    n->pivot = 7;
    n->resolvents.insert(leafNodeOf(*g, b)->id); // names a node that does not use n
    try {
        g->proofTransformAndRestructure(-1.0, -1, false, noRule);
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid proof structure ProofGraphTransform.cc, ", 0), 0u) << e.what();
    }
}

// Two A2 kinds above one node n = res(w1, w2) on s: ctx1 (w = w2) and ctx2
// (w = w1), one of them with a unit v2.
struct TwoSwaps : HandProof {
    static constexpr SatVar s = 1, t1 = 2, t2 = 3, c = 4;

    // unitFirst: codes (A2, A2 unary); otherwise (A2 unary, A2).
    explicit TwoSwaps(bool unitFirst) {
        ClauseRef const w1 =
            derive({leaf({L(s), L(t1)}), leaf(unitFirst ? Lits{L(t1, true)} : Lits{L(t1, true), L(c)})}, {t1},
                   unitFirst ? Lits{L(s)} : Lits{L(s), L(c)});
        ClauseRef const w2 =
            derive({leaf({L(s, true), L(t2)}), leaf(unitFirst ? Lits{L(t2, true), L(c)} : Lits{L(t2, true)})}, {t2},
                   unitFirst ? Lits{L(s, true), L(c)} : Lits{L(s, true)});
        ClauseRef const n = derive({w1, w2}, {s}, {L(c)});
        refute({n, leaf({L(c, true)})}, {c});
    }
    // The node resolving on s.
    static ProofNode* node(ProofGraph const& g) {
        ProofNode* sink = g.getRootNode();
        return sink->ant1->isLeaf() ? sink->ant2 : sink->ant1;
    }
};

TEST(ProofPolicyTest, TieBetweenA2KindsIsCountedAndDrawn) {
    TwoSwaps h(true);
    auto g = h.build();
    g->fillProofGraph();
    ProofNode* n = TwoSwaps::node(*g);
    ASSERT_EQ(n->pivot, TwoSwaps::s);
    RuleContext c1 = g->getRuleContext(n->ant1->id, n->id);
    RuleContext c2 = g->getRuleContext(n->ant2->id, n->id);
    ASSERT_EQ(c1.type, RuleContext::ruleA2);
    ASSERT_EQ(c2.type, RuleContext::ruleA2Unary);
    EXPECT_NE(g->handleRuleApplicationForReduction(c1, c2), ProofGraph::NONE);
    EXPECT_EQ(g->getRuleCounters().swap_ties, 1u);
    // A shared w loses against one used only here.
    n->ant2->resolvents.insert(g->getRoot());
    EXPECT_EQ(g->handleRuleApplicationForReduction(c1, c2), ProofGraph::APPLY_SECOND);
    EXPECT_EQ(g->getRuleCounters().swap_ties, 1u);
}

// The lifting policy prefers, between two applicable swaps, A2 in the second
// context over another kind in the first, and otherwise the first context.
// Its first choice shows in the pivot the node ends up with: applying a
// context makes the pivot of its w the node's pivot.
TEST(ProofPolicyTest, LiftingPolicyPrefersA2InTheSecondContext) {
    for (bool unitFirst : {true, false}) {
        TwoSwaps h(unitFirst);
        auto g = h.build();
        g->fillProofGraph();
        ProofNode* n = TwoSwaps::node(*g);
        uint32_t const nId = n->id;
        RuleContext c1 = g->getRuleContext(n->ant1->id, nId);
        RuleContext c2 = g->getRuleContext(n->ant2->id, nId);
        SatVar const pivotOfW1 = g->getNode(c1.w)->pivot, pivotOfW2 = g->getNode(c2.w)->pivot;
        ASSERT_EQ(c1.type, unitFirst ? RuleContext::ruleA2 : RuleContext::ruleA2Unary);
        ASSERT_EQ(c2.type, unitFirst ? RuleContext::ruleA2Unary : RuleContext::ruleA2);
        proof_transform::LeafClauses const leaves = leafClauses(*g);
        g->liftVarsToLeaves({TwoSwaps::s});
        // (A2, A2 unary): the first; (A2 unary, A2): the second.
        EXPECT_EQ(g->getNode(nId)->pivot, unitFirst ? pivotOfW1 : pivotOfW2);
        g->replaceSubproofsWithNoPartitionTheoryVars({TwoSwaps::s});
        g->checkProof(true);
        for (std::size_t i = 0; i < g->getGraphSize(); i++) {
            ProofNode const* m = g->getNode(static_cast<uint32_t>(i));
            if (m && !m->isLeaf()) {
                EXPECT_NE(m->pivot, TwoSwaps::s);
            }
        }
        // The new leaf resolves the two leaves that held s.
        ProofNode const* made = nullptr;
        for (uint32_t id : g->getLeavesIds())
            if (leaves.count(id) == 0) made = g->getNode(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type, CLA_THEORY);
        EXPECT_EQ(*made->clause, (Lits{L(TwoSwaps::t1), L(TwoSwaps::t2)}));
    }
}

class ProofLiftTest : public ::testing::Test, public HandProof {};

TEST_F(ProofLiftTest, NothingToLiftChangesNothing) {
    sharedLemma();
    auto g = build();
    std::set<uint32_t> const leaves = g->getLeavesIds();
    g->fillProofGraph();
    std::string const before = graphText(*g);
    g->emptyProofGraph();
    g->eliminateNoPartitionTheoryVars({});
    g->fillProofGraph();
    EXPECT_EQ(graphText(*g), before);
    EXPECT_EQ(g->getLeavesIds(), leaves);
}

TEST_F(ProofLiftTest, ResolutionOfTwoLeavesBecomesATheoryLeaf) {
    // x = 3 is resolved between two leaves only.
    ClauseRef const a = leaf({L(1), L(3)});
    ClauseRef const b = leaf({L(1), L(3, true)});
    ClauseRef const l = derive({a, b}, {3}, {L(1)});
    refute({l, leaf({L(1, true)})}, {1});
    auto g = build();
    g->eliminateNoPartitionTheoryVars({3});
    EXPECT_EQ(leafNodeOf(*g, a), nullptr);
    EXPECT_EQ(leafNodeOf(*g, b), nullptr);
    ProofNode* made = g->getRootNode()->ant1;
    EXPECT_TRUE(made->isLeaf());
    EXPECT_EQ(made->type, CLA_THEORY);
    EXPECT_TRUE(g->getLeavesIds().count(made->id));
    EXPECT_EQ(*made->clause, Lits{L(1)});
    EXPECT_EQ(g->getProofVariables().count(3), 0u);
    g->fillProofGraph();
    g->checkProof(true);
}

TEST_F(ProofLiftTest, ResolutionOnALiftedVariableMovesUp) {
    // sink = res(res(A, B) on a, C) on x: the x step goes above the a step.
    ClauseRef const a = leaf({L(1), L(3)});
    ClauseRef const b = leaf({L(1, true)});
    ClauseRef const c = leaf({L(3, true)});
    refute({a, b, c}, {1, 3});
    auto g = build();
    g->eliminateNoPartitionTheoryVars({3});
    g->fillProofGraph();
    g->checkProof(true);
    EXPECT_EQ(g->getRootNode()->pivot, 1);
    EXPECT_NE(leafNodeOf(*g, b), nullptr);
    EXPECT_EQ(leafNodeOf(*g, a), nullptr);
    EXPECT_EQ(leafNodeOf(*g, c), nullptr);
    EXPECT_EQ(g->getLeavesIds().size(), 2u);
}

TEST_F(ProofLiftTest, LeafWithALiftedVariableResolvedElsewhereIsAnError) {
    ClauseRef const a = leaf({L(1), L(3)});
    refute({a, leaf({L(1, true)}), leaf({L(3, true)})}, {1, 3});
    auto g = build();
    g->fillProofGraph();
    try {
        g->replaceSubproofsWithNoPartitionTheoryVars({3});
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(),
                     "Error in post-processing in the proof: Lifting orphaned theory variables did not work properly");
    }
}

TEST_F(ProofLiftTest, SharedStepsAreCopiedOnTheWayUp) {
    // The lemma {x2} = res(A, B) on x1 is used twice, both times resolved on
    // x2: lifting x2 copies it for one use and applies A1 (x2 is in both A
    // and B), which adds a node each time.
    sharedLemma();
    auto g = build();
    std::size_t const size = g->getGraphSize();
    g->eliminateNoPartitionTheoryVars({2});
    EXPECT_EQ(g->getDuplications(), 1u);
    EXPECT_EQ(g->getRuleCounters().A1, 2u);
    EXPECT_GT(g->getGraphSize(), size);
    g->fillProofGraph();
    g->checkProof(true);
    EXPECT_TRUE(g->getRootNode()->clause->empty());
    for (std::size_t i = 0; i < g->getGraphSize(); i++) {
        ProofNode const* m = g->getNode(static_cast<uint32_t>(i));
        if (m && !m->isLeaf()) {
            EXPECT_NE(m->pivot, 2);
        }
    }
}

class ProofCnfTest : public ::testing::Test, public HandProof {};

TEST_F(ProofCnfTest, AllPivotsOfOneColourSwapNothing) {
    sharedLemma();
    auto g = build();
    std::string const err = stderrOf([&] { g->transfProofForCNFInterpolants([](int) { return I_A; }); });
    EXPECT_EQ(err.rfind("# Rules application status \n# A1:           0\n", 0), 0u) << err;
    EXPECT_EQ(g->getRuleCounters().A2 + g->getRuleCounters().A1 + g->getRuleCounters().A1prime, 0u);
    EXPECT_FALSE(g->getRootNode()->hasClause()); // left empty
}

TEST_F(ProofCnfTest, BPivotsMoveBelowAPivots) {
    // sink = res(res(A, B) on b, C) on a with b coloured B and a coloured A:
    // after the transformation the sink resolves on b.
    constexpr SatVar a = 1, b = 2;
    refute({leaf({L(a), L(b)}), leaf({L(b, true)}), leaf({L(a, true)})}, {b, a});
    auto g = build();
    stderrOf([&] { g->transfProofForCNFInterpolants([](int v) { return v == b ? I_B : I_A; }); });
    EXPECT_EQ(g->getRootNode()->pivot, b);
    g->fillProofGraph();
    g->checkProof(true);
}

TEST_F(ProofCnfTest, ColourOutsideTheThreeIsAnError) {
    refute({leaf({L(1), L(2)}), leaf({L(2, true)}), leaf({L(1, true)})}, {2, 1});
    auto g = build();
    try {
        g->transfProofForCNFInterpolants([](int v) { return v == 2 ? I_UNDEF : I_A; });
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Unexpected situation in rule application");
    }
}

} // namespace
} // namespace tallisk
