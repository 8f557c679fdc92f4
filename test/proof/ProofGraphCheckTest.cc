// The checks of the proof graph, its statistics and its traversal orders.
#include "HandProof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tallisk {
namespace {

using hand_proof::checkFailure;
using hand_proof::HandProof;
using hand_proof::L;
using hand_proof::leafNodeOf;
using hand_proof::stderrOf;

using Lits = std::vector<Lit>;

// Joins the gtest fixture with HandProof, so a test body records its chains with leaf() and
// refute() and turns them into a graph with build(). Tests that need several unrelated proofs
// create a local HandProof for each, which keeps the recorded clauses apart.
class ProofGraphCheckTest : public ::testing::Test, public HandProof {};

TEST_F(ProofGraphCheckTest, ClauseSortingNamesTheFault) {
    struct Case {
        Lits lits;
        clause_type type;
        bool unsort; // swap the first two literals after building
        std::string diagnostic;
    };
    // Two literals on one variable are an inconsistency when their signs differ (3 -3) and a
    // repetition when they agree (3 3). The last two cases are in order and carry no diagnostic,
    // so the check must pass them.
    Case const cases[] = {
        {{L(3), L(3, true)}, CLA_ORIG, false, "Inconsistency on var 3 in clause 1 of type original\n3 -3 \n"},
        {{L(3), L(3)}, CLA_ORIG, false, "Repetition of var 3 in clause 1 of type original\n3 3 \n"},
        {{L(3), L(4)}, CLA_THEORY, true, "Bad clause sorting for clause 1 of type theory\n4 3 \n"},
        {{L(3, true), L(3, true), L(5)}, CLA_SPLIT, false, "Repetition of var 3 in clause 1 of type \n-3 -3 5 \n"},
        {{L(2), L(4)}, CLA_ORIG, false, ""},
        {{L(2)}, CLA_ORIG, false, ""},
    };
    for (Case const& c : cases) {
        HandProof h;
        ClauseRef const a = h.leaf(c.lits, c.type);
        ClauseRef const b = h.leaf({L(6)});
        // The second leaf and the pivot 6 serve only to obtain a graph that contains the clause
        // under test. It need not mention x6, because building does not check the steps by
        // default.
        h.refute({a, b}, {6});
        auto g = h.build();
        ProofNode* n = g->getNode(1);
        ASSERT_EQ(n->clauseRef, a);
        // The swap has to wait until the graph exists, since recorded literals reach the graph
        // sorted. {3, 4} becomes 4 3 here, and the diagnostic prints the literals in that stored
        // order.
        if (c.unsort) std::swap((*n->clause)[0], (*n->clause)[1]);
        if (c.diagnostic.empty()) {
            EXPECT_NO_THROW(g->checkClauseSorting(1));
        } else {
            EXPECT_EQ(checkFailure([&] { g->checkClauseSorting(1); }), c.diagnostic);
        }
    }
}

TEST_F(ProofGraphCheckTest, ClauseCheckFindsEachFault) {
    // A sink that is not empty stops the check before anything else.
    {
        HandProof h;
        ClauseRef const a = h.leaf({L(1), L(2)});
        ClauseRef const b = h.leaf({L(1, true)});
        // Resolving {1, 2} with {-1} leaves {2}, yet the chain is recorded as ending in the empty
        // clause. Filling computes the sink's real clause, and that is the 2 in the message.
        h.refute({a, b}, {1});
        auto g = h.build();
        g->fillProofGraph();
        EXPECT_EQ(checkFailure([&] { g->checkClause(0); }), "0 is the sink but not an empty clause\n2 \n");
    }
    // An inner clause that is not the resolvent of its antecedents.
    {
        HandProof h;
        ClauseRef const c0 = h.leaf({L(1), L(2), L(3)});
        ClauseRef const c1 = h.leaf({L(1, true)});
        ClauseRef const c2 = h.leaf({L(2, true), L(3, true)});
        h.refute({c0, c1, c2}, {1, 2});
        auto g = h.build();
        g->fillProofGraph();
        // c2 contains -2, so it becomes ant2 of the last step and the intermediate resolvent {2,
        // 3} is ant1.
        ProofNode* r = g->getRootNode()->ant1;
        ASSERT_EQ(r->type, CLA_DERIVED);
        // The check passes on the untouched node first, which ties the later failure to the
        // removed literal: {2, 3} shrinks to {2}.
        g->checkClause(r->id);
        r->clause->pop_back();
        EXPECT_EQ(checkFailure([&] { g->checkClause(r->id); }),
                  "Clause : 2  does not correctly derive from antecedents \n1 2 3 \n-1 \n");
    }
    // Antecedents that do not clash on the pivot: {x1} twice "resolved" on
    // x1. The merge is empty like the sink, yet it is no resolution step.
    {
        HandProof h;
        ClauseRef const a = h.leaf({L(1)});
        ClauseRef const b = h.leaf({L(1)});
        h.refute({a, b}, {1});
        auto g = h.build();
        // Without clause checking only the structure is examined, and that is in order here. The
        // bad step shows up only in the later call with true, which needs the filled clauses.
        g->checkProof(false);
        g->fillProofGraph();
        std::string const err = checkFailure([&] { g->checkProof(true); });
        EXPECT_NE(err.find(" does not correctly derive from antecedents \n1 \n1 \n"), std::string::npos) << err;
        EXPECT_NE(err.find("Pivot 1 is not resolved upon"), std::string::npos) << err;
    }
    // An empty original clause, and a resolvent that is gone.
    {
        HandProof h;
        ClauseRef const a = h.leaf({});
        ClauseRef const b = h.leaf({L(1)});
        h.refute({a, b}, {1});
        auto g = h.build();
        ASSERT_EQ(g->getNode(1)->clauseRef, a);
        EXPECT_EQ(checkFailure([&] { g->checkClause(1); }), "1 is an empty original clause\n");
        // Removing the sink leaves its id in the resolvent sets of both leaves, so checking node 2
        // runs into an entry with no node behind it.
        g->removeNode(0);
        EXPECT_EQ(checkFailure([&] { g->checkClause(2); }), "Node 2 has resolvent 0 null\n");
    }
}

TEST_F(ProofGraphCheckTest, ProofCheckFindsDisconnectedNodes) {
    // A leaf the sink no longer reaches.
    {
        HandProof h;
        h.twoClauseRefutation();
        auto g = h.build();
        // The sink now uses node 1 twice. Node 2 still lists the sink as its resolvent but can no
        // longer be reached from it, hence the detached leaf.
        g->getRootNode()->ant2 = g->getRootNode()->ant1;
        EXPECT_EQ(checkFailure([&] { g->checkProof(false); }), "Detached leaf2\n");
    }
    // A node that no leaf reaches: its antecedents do not list it.
    {
        HandProof h;
        h.twoClauseRefutation();
        auto g = h.build();
        // Only the upward links are cut. The sink's antecedent pointers stay intact, so the walk
        // down from the sink still succeeds and the walk up from the leaves is the one that misses
        // node 0.
        g->getNode(1)->resolvents.erase(0);
        g->getNode(2)->resolvents.erase(0);
        EXPECT_EQ(checkFailure([&] { g->checkProof(false); }), "Node 0 is unreachable going bottom-up\n");
    }
    // A resolvent that is gone.
    {
        HandProof h;
        h.twoClauseRefutation();
        auto g = h.build();
        // The graph has three nodes, so id 7 lies past its end. The check must report it like a
        // removed node and not index with it.
        g->getNode(1)->resolvents.insert(7);
        EXPECT_EQ(checkFailure([&] { g->checkProof(false); }), "Node 1 has resolvent 7 null\n");
    }
}

TEST_F(ProofGraphCheckTest, ProofCheckPassesSoundProofsAndLeavesNoMarks) {
    sharedLemma();
    auto g = build();
    setOption(":verbosity", 1);
    EXPECT_EQ(stderrOf([&] { g->checkProof(false); }), "# Checking proof\n");
    setOption(":verbosity", 0);
    // A failed check followed by a repaired graph: the marks of the failed
    // run must not leak into the next traversals.
    ProofNode* sink = g->getRootNode();
    ProofNode* saved = sink->ant2;
    sink->ant2 = sink->ant1;
    checkFailure([&] { g->checkProof(false); });
    // Restoring the pointer repairs the graph completely, because the resolvent sets were never
    // touched.
    sink->ant2 = saved;
    g->fillProofGraph();
    EXPECT_TRUE(g->getRootNode()->clause->empty());
    // The restored antecedent is a learnt clause of one literal. If the failed run had left it
    // marked as visited, filling would skip it and it would have no clause.
    EXPECT_EQ(g->getNode(saved->id)->getClauseSize(), 1u) << "filled despite the failed check";
    g->checkProof(true);
    g->getGraphInfo();
    EXPECT_EQ(g->getNumNodes(), 8);
}

TEST_F(ProofGraphCheckTest, LeafInconsistencyUsesASeparateSolver) {
    sharedLemma();
    auto g = build();
    setOption(":verbosity", 1);
    std::string const err = stderrOf([&] { g->verifyLeavesInconsistency(); });
    EXPECT_EQ(err, "# Verifying unsatisfiability of the set of proof leaves\n");

    HandProof h;
    ClauseRef const a = h.leaf({L(1), L(2)});
    ClauseRef const b = h.leaf({L(1, true), L(2)});
    // Setting x2 true satisfies both leaves. The graph is still built, because the leaves are not
    // tested during building unless :proof-check is set.
    h.refute({a, b}, {1}); // leaves together are satisfiable (x2)
    auto bad = h.build();
    try {
        bad->verifyLeavesInconsistency();
        ADD_FAILURE() << "no exception";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "The set of proof leaves is satisfiable!");
    }
}

TEST_F(ProofGraphCheckTest, GraphInfoMeasuresTheReachableNodes) {
    sharedLemma();
    auto g = build();
    // Inner nodes hold clauses only while filled, and the literal statistics below count those
    // clauses too.
    g->fillProofGraph();
    g->getGraphInfo();
    // Sink 0 literals; L1, L2, L3 one each; the four leaves two each.
    EXPECT_EQ(g->getNumNodes(), 8);
    EXPECT_EQ(g->getNumLeaves(), 4);
    EXPECT_EQ(g->getNumEdges(), 8);
    EXPECT_EQ(g->getNumUnary(), 3);
    EXPECT_EQ(g->getMaxNumLits(), 2);
    // The literals add up to 0 + 3 * 1 + 4 * 2 = 11 over 8 nodes, a mean of 1.375. The variance
    // divides by n - 1 = 7: (1.890625 + 3 * 0.140625 + 4 * 0.390625) / 7, about 0.554.
    double const mean = 11.0 / 8.0;
    EXPECT_DOUBLE_EQ(g->getAvgNumLits(), mean);
    double const var = (mean * mean + 3 * (1 - mean) * (1 - mean) + 4 * (2 - mean) * (2 - mean)) / 7.0;
    EXPECT_DOUBLE_EQ(g->getVarNumLits(), var);
    EXPECT_EQ(g->getProofVariables(), (std::set<SatVar>{1, 2, 3}));

    // A graph of one node: the variance divides by zero.
    ProofNode* sink = g->getRootNode();
    for (uint32_t id = 1; id < g->getGraphSize(); id++) g->removeNode(id);
    // With its antecedents cleared the sink counts as a leaf, so the walk does not follow pointers
    // to the removed nodes.
    sink->ant1 = sink->ant2 = nullptr;
    g->getGraphInfo();
    EXPECT_EQ(g->getNumNodes(), 1);
    EXPECT_FALSE(std::isfinite(g->getVarNumLits()));
}

TEST_F(ProofGraphCheckTest, TraversalOrders) {
    {
        HandProof h;
        h.twoClauseRefutation();
        auto g = h.build();
        EXPECT_EQ(g->topolSortingTopDown(), (std::vector<uint32_t>{2, 1, 0})) << "ant2's subproof first";
        EXPECT_EQ(g->topolSortingBotUp(), (std::vector<uint32_t>{0, 2, 1}));
    }
    sharedLemma();
    auto g = build();
    std::vector<uint32_t> const down = g->topolSortingTopDown();
    std::vector<uint32_t> const up = g->topolSortingBotUp();
    ASSERT_EQ(down.size(), 8u);
    ASSERT_EQ(up.size(), 8u);
    EXPECT_EQ(down.back(), g->getRoot());
    EXPECT_EQ(up.front(), g->getRoot());
    // Shared nodes allow several valid orders, so only relative positions are compared. A repeated
    // id would collapse in the map, so eight keys from eight entries prove that no node occurs
    // twice.
    std::map<uint32_t, std::size_t> posDown, posUp;
    for (std::size_t i = 0; i < down.size(); i++) posDown[down[i]] = i;
    for (std::size_t i = 0; i < up.size(); i++) posUp[up[i]] = i;
    ASSERT_EQ(posDown.size(), 8u) << "each node once";
    ASSERT_EQ(posUp.size(), 8u) << "each node once";
    for (uint32_t id : down) {
        ProofNode const* n = g->getNode(id);
        if (n->isLeaf()) continue;
        // Antecedents come before their resolvent in the top-down order and after it in the
        // bottom-up one. The node shared by two resolvents makes this stricter than it would be in
        // a tree.
        EXPECT_LT(posDown[n->ant1->id], posDown[id]);
        EXPECT_LT(posDown[n->ant2->id], posDown[id]);
        EXPECT_GT(posUp[n->ant1->id], posUp[id]);
        EXPECT_GT(posUp[n->ant2->id], posUp[id]);
    }
}

} // namespace
} // namespace tallisk
