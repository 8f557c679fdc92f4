// Building the proof graph from recorded chains, and the editing operations:
// clause merge, filling and emptying, removal, duplication, normalisation.
#include "HandProof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tallisk {
namespace {

using hand_proof::checkFailure;
using hand_proof::HandProof;
using hand_proof::L;
using hand_proof::leafNodeOf;
using hand_proof::stderrOf;

using Lits = std::vector<Lit>;

// Tests of single chains record straight into the fixture's own proof. Where a second, independent
// proof is needed, a local HandProof is created next to it.
class ProofGraphTest : public ::testing::Test, public HandProof {};

TEST_F(ProofGraphTest, TwoClauseRefutationGivesSinkAndTwoLeaves) {
    twoClauseRefutation();
    auto g = build();
    EXPECT_EQ(g->getGraphSize(), 3u);
    EXPECT_EQ(g->getRoot(), 0u);
    ProofNode* sink = g->getRootNode();
    ASSERT_FALSE(sink->isLeaf());
    EXPECT_EQ(sink->type, CLA_LEARNT);
    EXPECT_EQ(sink->pivot, 1);
    // The empty clause has no stored clause behind it, so the sink carries the undefined
    // reference. The leaves keep the references they were recorded with.
    EXPECT_EQ(sink->clauseRef, ClauseRef_Undef);
    EXPECT_FALSE(sink->hasClause()); // inner clauses only while filled
    EXPECT_EQ(sink->ant1->id, 1u);
    EXPECT_EQ(*sink->ant1->clause, Lits{L(1)});
    EXPECT_EQ(sink->ant2->id, 2u);
    EXPECT_EQ(*sink->ant2->clause, Lits{L(1, true)});
    EXPECT_EQ(sink->ant1->type, CLA_ORIG);
    EXPECT_EQ(sink->ant1->pivot, -1);
    EXPECT_TRUE(sink->resolvents.empty());
    // Links exist in both directions: the sink points to its antecedents, and each antecedent
    // lists the sink's id. Editing operations have to keep the two in step.
    EXPECT_EQ(sink->ant1->resolvents.asVector(), std::vector<uint32_t>{0});
    EXPECT_EQ(g->getLeavesIds(), (std::set<uint32_t>{1, 2}));
    EXPECT_EQ(g->getProofVariables(), std::set<SatVar>{1});
    EXPECT_EQ(g->getMaxVarProof(), 1u);
    EXPECT_GE(g->getBuildTime(), 0.0);
}

TEST_F(ProofGraphTest, OrientationComesFromTheChainClause) {
    // The chain starts with the negative clause: the positive one, met as
    // the step's clause, still becomes ant1.
    ClauseRef const a = leaf({L(1)});
    ClauseRef const b = leaf({L(1, true)});
    // Ids follow the chain while roles follow the pivot's sign: b is met first and gets id 1 but
    // becomes ant2, and a gets id 2 and becomes ant1.
    refute({b, a}, {1});
    auto g = build();
    EXPECT_EQ(g->getRootNode()->ant1->clauseRef, a);
    EXPECT_EQ(g->getRootNode()->ant1->id, 2u);
    EXPECT_EQ(g->getRootNode()->ant2->clauseRef, b);
}

TEST_F(ProofGraphTest, ChainClauseWithoutThePivotBecomesAnt1) {
    ClauseRef const a = leaf({L(1)});
    ClauseRef const b = leaf({L(2)});
    // The step's clause {2} contains neither sign of x1. Since it does not hold the pivot
    // negatively it takes the ant1 slot, which pushes {1} to ant2 although that clause holds x1
    // positively.
    refute({a, b}, {1});
    auto g = build();
    EXPECT_EQ(g->getRootNode()->ant1->clauseRef, b);
    EXPECT_EQ(g->getRootNode()->ant2->clauseRef, a);
}

TEST_F(ProofGraphTest, LongChainGivesDerivedNodesInDiscoveryOrder) {
    ClauseRef const c0 = leaf({L(1), L(2), L(3)});
    ClauseRef const c1 = leaf({L(1, true)});
    ClauseRef const c2 = leaf({L(2, true)});
    ClauseRef const c3 = leaf({L(3, true)});
    // The chain runs {1, 2, 3} with {-1} to {2, 3}, with {-2} to {3}, and with {-3} to the empty
    // clause. The last result is the sink, so only the first two become derived nodes.
    refute({c0, c1, c2, c3}, {1, 2, 3});
    auto g = build();
    // Sink 0; the antecedents in chain order, each intermediate resolvent
    // right after the antecedent of its step: c0 1, c1 2, R1 3, c2 4, R2 5, c3 6.
    ASSERT_EQ(g->getGraphSize(), 7u);
    EXPECT_EQ(g->getNode(1)->clauseRef, c0);
    EXPECT_EQ(g->getNode(2)->clauseRef, c1);
    EXPECT_EQ(g->getNode(4)->clauseRef, c2);
    EXPECT_EQ(g->getNode(6)->clauseRef, c3);
    int derived = 0;
    for (uint32_t id = 0; id < g->getGraphSize(); id++) derived += g->getNode(id)->type == CLA_DERIVED;
    EXPECT_EQ(derived, 2); // n - 2 for a chain of n clauses
    EXPECT_EQ(g->getNode(3)->type, CLA_DERIVED);
    EXPECT_EQ(g->getNode(3)->pivot, 1);
    // Each unit clause of this chain holds its pivot negatively and becomes ant2, so the running
    // resolvent is ant1 all the way to the sink.
    EXPECT_EQ(g->getNode(5)->ant1->id, 3u);
    EXPECT_EQ(g->getNode(5)->ant2->id, 4u);
    EXPECT_EQ(g->getRootNode()->ant1->id, 5u);
    EXPECT_EQ(g->getRootNode()->ant2->id, 6u);

    // Filling computes the inner clauses from the antecedents. It has to come before the
    // comparisons below and before checkProof(true), which looks at those clauses.
    g->fillProofGraph();
    EXPECT_EQ(*g->getNode(3)->clause, (Lits{L(2), L(3)}));
    EXPECT_EQ(*g->getNode(5)->clause, Lits{L(3)});
    EXPECT_TRUE(g->getRootNode()->clause->empty());
    g->checkProof(true);
    g->emptyProofGraph();
    EXPECT_FALSE(g->getNode(3)->hasClause());
    EXPECT_TRUE(g->getNode(1)->hasClause()); // leaves keep theirs
}

TEST_F(ProofGraphTest, SharedClauseHasOneNodeWithSeveralResolvents) {
    Shared s = sharedLemma();
    auto g = build();
    EXPECT_EQ(g->countNodes(), 8u);
    EXPECT_EQ(g->getLeavesIds().size(), 4u);
    ProofNode* l2 = g->getRootNode()->ant1;
    ProofNode* l3 = g->getRootNode()->ant2;
    // Compares node pointers, not clauses: a clause used by two chains must give one node and not
    // two equal copies.
    ASSERT_EQ(l2->ant1, l3->ant1) << "both rest on the node of L1";
    ProofNode* l1 = l2->ant1;
    EXPECT_EQ(l1->type, CLA_LEARNT);
    // Resolvents are kept in ascending id order. Taking min and max avoids relying on which of the
    // two users was numbered first.
    EXPECT_EQ(l1->resolvents.asVector(), (std::vector<uint32_t>{std::min(l2->id, l3->id), std::max(l2->id, l3->id)}));
    EXPECT_EQ(leafNodeOf(*g, s.c), l2->ant2);
    EXPECT_EQ(leafNodeOf(*g, s.d), l3->ant2);
    EXPECT_EQ(g->getProofVariables(), (std::set<SatVar>{1, 2, 3}));
    // The structure can be checked while the inner clauses are absent; the check of the clauses
    // themselves follows once they are filled.
    g->checkProof(false);
    g->fillProofGraph();
    EXPECT_EQ(*l1->clause, Lits{L(2)});
    g->checkProof(true);
}

TEST_F(ProofGraphTest, BuildingRefusesProofsWithoutARefutation) {
    // Each case records into a fresh HandProof through its function, so nothing recorded by one
    // case can supply the refutation another one must lack.
    struct Case {
        char const* name;
        std::function<void(HandProof&)> record;
        char const* message;
    };
    Case const cases[] = {
        {"no empty clause", [](HandProof& h) { h.leaf({L(1)}); }, "Proof building: Empty clause was not derived!"},
        {"empty clause as a theory leaf",
         [](HandProof& h) {
             // A chain of one clause ending elsewhere records a theory leaf.
             ClauseRef const a = h.leaf({L(1)});
             // With a single clause there is no resolution step and no pivot. The empty clause is
             // then known to the proof but has no chain to expand, which is a different error from
             // never having derived it.
             h.proof.beginChain(a);
             h.proof.endChain(ClauseRef_Undef);
         },
         "Proof building: Empty clause has no chain!"},
    };
    for (Case const& c : cases) {
        HandProof h;
        c.record(h);
        // Constructing the graph does not look at the proof yet. Only buildProofGraph() does, so
        // that call alone sits inside the try block.
        ProofGraph g(h.config, h.logic, h.tm);
        try {
            g.buildProofGraph(h.proof);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (InternalException const& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

TEST_F(ProofGraphTest, ChainOverAVanishedClauseIsOutOfRange) {
    // An assumption unit resolved into a learnt clause, then dropped with
    // its assumption: the learnt clause's chain names a clause the proof no
    // longer knows.
    Lit const assumed[] = {L(5)};
    proof.setCurrentAssumptionLiterals(assumed, assumed + 1);
    ClauseRef const u = proof.getAssumptionClause(L(5));
    ClauseRef const a = leaf({L(5, true), L(1)});
    // Resolving {-5, 1} with the assumption unit {5} gives {1}, so the chain of this learnt clause
    // keeps a reference to the unit.
    ClauseRef const l = derive({a, u}, {5}, {L(1)});
    ClauseRef const b = leaf({L(1, true)});
    refute({l, b}, {1});
    // An empty range withdraws all assumptions. It must come after the chains are recorded,
    // because the chain has to refer to the unit before the unit disappears.
    proof.setCurrentAssumptionLiterals(nullptr, nullptr);
    ProofGraph g(config, logic, tm);
    EXPECT_THROW(g.buildProofGraph(proof), std::out_of_range);
}

TEST_F(ProofGraphTest, AssumptionLiteralsAreTakenOver) {
    Lit const assumed[] = {L(5, true), L(6)};
    // The proof uses only the assumption -5, yet 6 must be taken over as well: the graph copies
    // the whole set, not just the literals it meets in leaves.
    proof.setCurrentAssumptionLiterals(assumed, assumed + 2);
    ClauseRef const u = proof.getAssumptionClause(L(5, true));
    ClauseRef const a = leaf({L(5)});
    refute({a, u}, {5});
    auto g = build();
    std::vector<Lit> lits = g->getAssumedLiterals();
    // Sorted first, because the order of the returned literals is not part of what is tested.
    std::sort(lits.begin(), lits.end());
    EXPECT_EQ(lits, (Lits{L(5, true), L(6)}));
    EXPECT_TRUE(g->isAssumedLiteral(L(6)));
    EXPECT_FALSE(g->isAssumedLiteral(L(6, true)));
    EXPECT_EQ(g->getRootNode()->ant2->type, CLA_ASSUMPTION);
}

TEST_F(ProofGraphTest, VerboseBuildingReportsTheGraph) {
    twoClauseRefutation();
    setOption(":verbosity", 1);
    // Declared outside the lambda so that the graph outlives the output capture and its counters
    // can be read afterwards.
    std::unique_ptr<ProofGraph> g;
    std::string const err = stderrOf([&] { g = build(); });
    char const* const lines[] = {
        "# Proof graph building begin\n",
        "# Memory used before building the proof: ",
        "; Number of nodes: 3 (leaves: 2 - learnt: 1 - derived: 0 - theory: 0 - assumptions: 0)\n",
        "; Maximum, average size of leaves: 1  1.00\n",
        "; Maximum, average size of learnt: 0  0.00\n",
        "; Number of edges: 2\n",
        "; Number of distinct variables in the proof: 1\n",
        "; Memory used after building the proof: ",
        "; Proof graph building end\n",
    };
    // Each search starts at the previous match, so the lines must appear in this order, while
    // other output between them is tolerated. The only learnt node is the empty sink, hence the
    // sizes 0 and 0.00.
    std::size_t at = 0;
    for (char const* line : lines) {
        std::size_t const found = err.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << line << "\nin:\n" << err;
        at = found;
    }
    // The counters are already set here without a call to getGraphInfo(), because verbose building
    // gathers the statistics it prints.
    EXPECT_EQ(g->getNumNodes(), 3);
    EXPECT_EQ(g->getNumEdges(), 2);
}

TEST_F(ProofGraphTest, AverageLeafSizeWithoutOriginalLeavesIsANumber) {
    // Only theory leaves: the average divides by the originals, of which
    // there are none.
    ClauseRef const a = leaf({L(1)}, CLA_THEORY);
    ClauseRef const b = leaf({L(1, true)}, CLA_THEORY);
    refute({a, b}, {1});
    setOption(":verbosity", 1);
    std::string const err = stderrOf([&] { build(); });
    // The maximum still covers the theory leaves and is 1, while the average has no original
    // clause to count and must print as 0.00.
    EXPECT_NE(err.find("; Maximum, average size of leaves: 1  0.00\n"), std::string::npos) << err;
    EXPECT_NE(err.find("theory: 2 - assumptions: 0)"), std::string::npos) << err;
}

TEST_F(ProofGraphTest, ProofCheckOptionChecksWhileBuilding) {
    // Sound: the checks pass silently.
    twoClauseRefutation();
    setOption(":proof-check", 1);
    EXPECT_NO_THROW(build());

    // Leaves that are satisfiable together ({x1}, {x2} "resolved" on x1).
    HandProof h;
    ClauseRef const a = h.leaf({L(1)});
    ClauseRef const b = h.leaf({L(2)});
    // {1} and {2} hold together when both variables are true. The test of the leaves is the one
    // that reports this, through the exception from building.
    h.refute({a, b}, {1});
    h.setOption(":proof-check", 1);
    try {
        h.build();
        ADD_FAILURE() << "no exception";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "The set of proof leaves is satisfiable!");
    }
}

TEST(MergeClausesTest, SortedMergeWithoutThePivot) {
    struct Case {
        Lits a, b;
        SatVar pivot;
        Lits expected;
    };
    // The inputs are sorted and the result stays sorted, the positive literal of a variable before
    // the negative one. For {1, 3} and {-1, 2} on pivot 1, both literals of x1 drop out and the
    // rest interleaves to {2, 3}.
    Case const cases[] = {
        {{L(1), L(3)}, {L(1, true), L(2)}, 1, {L(2), L(3)}},
        {{L(1), L(2)}, {L(1, true), L(2)}, 1, {L(2)}},                   // common literal once
        {{L(2), L(4), L(5)}, {L(1), L(4, true)}, 4, {L(1), L(2), L(5)}}, // rest of the longer one
        {{L(1)}, {L(1, true)}, 1, {}},                                   // the empty clause
        {{L(1), L(1, true), L(3)}, {L(1, true)}, 1, {L(3)}},             // every literal of the pivot
        {{L(2), L(3, true)}, {L(2, true), L(3)}, 2, {L(3), L(3, true)}}, // tautologies stay
        {{L(1), L(2)}, {L(3)}, 7, {L(1), L(2), L(3)}},                   // no pivot literal at all
    };
    for (Case const& c : cases) {
        // Runs each case with an empty output and with one that already holds nine unrelated
        // literals. The second shows that old contents are discarded, also when the result is
        // shorter than they were.
        for (std::size_t start : {std::size_t{0}, std::size_t{9}}) {
            Lits out(start, L(6));
            EXPECT_TRUE(ProofGraph::mergeClauses(c.a, c.b, out, c.pivot));
            EXPECT_EQ(out, c.expected);
        }
    }
}

TEST(ProofNodeTest, OccurrenceAndPolarity) {
    ProofNode n;
    // The literals are in sorted order, as in the clauses of a graph. Variable 4 occurs with both
    // signs, to pin down which one is reported.
    n.clause = std::make_unique<Lits>(Lits{L(1), L(3, true), L(4), L(4, true), L(7)});
    EXPECT_EQ(n.hasOccurrenceBin(1), 0);
    EXPECT_EQ(n.hasOccurrenceBin(3), 1);
    EXPECT_EQ(n.hasOccurrenceBin(4), 0);
    EXPECT_EQ(n.hasOccurrenceBin(7), 0);
    // Absent variables are tried below the first literal, in two gaps and beyond the last, where a
    // search could run off either end. The answer is -1, distinct from 0 for a positive and 1 for
    // a negative occurrence.
    for (SatVar v : {0, 2, 5, 8}) EXPECT_EQ(n.hasOccurrenceBin(v), -1) << v;

    ProofNode r;
    // Only ant1 is set, so the answer comes from its clause alone: false for -3, true for 1, and
    // an exception for x2, which it lacks.
    r.ant1 = &n;
    r.pivot = 3;
    EXPECT_FALSE(r.checkPolarityAnt());
    r.pivot = 1;
    EXPECT_TRUE(r.checkPolarityAnt());
    r.pivot = 2;
    try {
        r.checkPolarityAnt();
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Pivot not found in node's clause");
    }
}

TEST(ResolventSetTest, OrderedWithoutRepeats) {
    ResolventSet s;
    for (uint32_t id : {5u, 2u, 9u, 2u, 7u}) s.insert(id);
    EXPECT_EQ(s.asVector(), (std::vector<uint32_t>{2, 5, 7, 9}));
    // insert() tells whether the id was new and erase() returns how many were removed, so
    // repeating either is harmless and can be detected.
    EXPECT_FALSE(s.insert(7));
    EXPECT_EQ(s.erase(5), 1u);
    EXPECT_EQ(s.erase(5), 0u);
    EXPECT_TRUE(s.contains(9));
    EXPECT_FALSE(s.contains(5));
    EXPECT_EQ(s.size(), 3u);
}

TEST_F(ProofGraphTest, FillingAndEmptyingReportMemoryByVerbosity) {
    twoClauseRefutation();
    auto g = build();
    struct Case {
        int verbosity;
        bool before, after;
    };
    // The memory after each operation is reported from verbosity 1, the memory before it only from
    // 2. Filling and emptying follow the same rule.
    for (Case c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true}}) {
        setOption(":verbosity", c.verbosity);
        std::string const fill = stderrOf([&] { g->fillProofGraph(); });
        std::string const empty = stderrOf([&] { g->emptyProofGraph(); });
        EXPECT_EQ(fill.find("; Memory used before filling the proof: ") != std::string::npos, c.before) << fill;
        EXPECT_EQ(fill.find("; Memory used after filling the proof: ") != std::string::npos, c.after) << fill;
        EXPECT_EQ(empty.find("; Memory used before emptying the proof: ") != std::string::npos, c.before) << empty;
        EXPECT_EQ(empty.find("; Memory used after emptying the proof: ") != std::string::npos, c.after) << empty;
    }
}

TEST_F(ProofGraphTest, RemoveTreeTakesOnlyWhatNothingElseUses) {
    sharedLemma();
    auto g = build();
    ProofNode* l1 = g->getRootNode()->ant1->ant1;
    EXPECT_EQ(g->removeTree(l1->id), 0u) << "a node with resolvents stays";
    EXPECT_EQ(g->countNodes(), 8u);
    // From the sink everything goes: L2 and L3 first, then what they alone used.
    EXPECT_EQ(g->removeTree(g->getRoot()), 8u);
    EXPECT_EQ(g->countNodes(), 0u);
    EXPECT_TRUE(g->getLeavesIds().empty());
    EXPECT_EQ(g->removeTree(0), 0u) << "a removed node";
}

TEST_F(ProofGraphTest, CleaningRemovesDetachedSubtreesButNotTheSink) {
    sharedLemma();
    auto g = build();
    ProofNode* sink = g->getRootNode();
    ProofNode* l2 = sink->ant1;
    ProofNode* l3 = sink->ant2;
    ProofNode* c = l2->ant2;
    // Let the sink use L3 twice: L2 and the leaf C only it used hang loose.
    sink->ant1 = l3;
    l2->resolvents.erase(sink->id);
    EXPECT_EQ(checkFailure([&] { g->checkProof(false); }), "Detached leaf" + std::to_string(c->id) + "\n");
    // Cleaning destroys these nodes, so their ids are saved while the pointers are still valid.
    uint32_t const l2id = l2->id, cid = c->id;
    // Two nodes go, L2 and C. L1 stays because L3 still uses it, and the sink stays although it
    // has no resolvents either.
    EXPECT_EQ(g->cleanProofGraph(), 2u);
    EXPECT_EQ(g->getNode(l2id), nullptr);
    EXPECT_EQ(g->getNode(cid), nullptr);
    EXPECT_EQ(g->getLeavesIds().count(cid), 0u);
    EXPECT_NE(g->getRootNode(), nullptr);
    EXPECT_EQ(g->cleanProofGraph(), 0u);
    g->checkProof(false);
}

TEST_F(ProofGraphTest, DuplicationGivesTheResolventItsOwnCopy) {
    sharedLemma();
    auto g = build();
    // Filled first, so that the copy of an inner node has a clause to compare.
    g->fillProofGraph();
    ProofNode* sink = g->getRootNode();
    ProofNode* l3 = sink->ant2;
    ProofNode* l1 = l3->ant1;
    uint32_t const size = static_cast<uint32_t>(g->getGraphSize());
    RuleContext ctx;
    ctx.w = l3->id;
    ctx.v = sink->id;
    uint32_t const copy = g->dupliNode(ctx);
    // The copy is appended, so its id equals the former graph size and no existing id changes. The
    // context is updated to name the copy as well.
    EXPECT_EQ(copy, size);
    EXPECT_EQ(ctx.w, copy);
    ProofNode* n = g->getNode(copy);
    EXPECT_EQ(sink->ant2, n) << "v used w through ant2: only that slot moves";
    EXPECT_EQ(sink->ant1->id, g->getRootNode()->ant1->id);
    EXPECT_EQ(n->ant1, l3->ant1);
    EXPECT_EQ(n->ant2, l3->ant2);
    EXPECT_EQ(n->pivot, l3->pivot);
    EXPECT_EQ(n->type, l3->type);
    EXPECT_EQ(*n->clause, *l3->clause);
    // The clause is a separate object with equal contents, so a later change to one node's clause
    // does not reach the other.
    EXPECT_NE(n->clause.get(), l3->clause.get());
    EXPECT_EQ(n->resolvents.asVector(), std::vector<uint32_t>{sink->id});
    // The original loses the sink, its only resolvent, while both antecedents gain the copy. These
    // links are what lets a later cleaning drop the original without its antecedents.
    EXPECT_TRUE(l3->resolvents.empty());
    EXPECT_TRUE(l1->resolvents.contains(copy));
    EXPECT_TRUE(l3->ant2->resolvents.contains(copy));
    EXPECT_EQ(g->getDuplications(), 1u);

    // v does not use w: refused, nothing changes.
    RuleContext bad;
    // The sink rests on L2 and L3, not directly on L1, so there is no antecedent slot to redirect.
    // The throw must come before any node is added or the context changed, as the size and id
    // below confirm.
    bad.w = l1->id;
    bad.v = sink->id;
    try {
        g->dupliNode(bad);
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Error in node duplication");
    }
    EXPECT_EQ(g->getGraphSize(), size + 1u);
    EXPECT_EQ(bad.w, l1->id);

    // The old copy hangs loose until cleaned; then the proof checks again.
    EXPECT_EQ(checkFailure([&] { g->checkProof(true); }),
              "Node " + std::to_string(l3->id) + " is unreachable going top-down\n");
    // Only the old L3 is removed. Its antecedents L1 and D are also used by the copy and therefore
    // survive.
    EXPECT_EQ(g->cleanProofGraph(), 1u);
    g->checkProof(true);
}

TEST_F(ProofGraphTest, NormalisationPutsThePositivePivotFirst) {
    sharedLemma();
    auto g = build();
    // The order is decided by the pivot's sign in the antecedent clauses, and for inner
    // antecedents those exist only while filled.
    g->fillProofGraph();
    ProofNode* sink = g->getRootNode();
    ProofNode* l1 = sink->ant1->ant1;
    ProofNode* pos = sink->ant1;
    // Swaps one pair of inner nodes and one pair of leaves, so both kinds of antecedent have to be
    // put back.
    std::swap(sink->ant1, sink->ant2);
    std::swap(l1->ant1, l1->ant2);
    g->normalizeAntecedentOrder();
    EXPECT_EQ(sink->ant1, pos);
    EXPECT_EQ(l1->ant1->hasOccurrenceBin(l1->pivot), 0);
    EXPECT_EQ(l1->ant2->hasOccurrenceBin(l1->pivot), 1);
    // No node has been removed, so every id yields a node. The loop shows that nodes already in
    // order were not turned round.
    for (uint32_t id = 0; id < g->getGraphSize(); id++) {
        ProofNode* n = g->getNode(id);
        if (!n->isLeaf()) {
            EXPECT_TRUE(n->checkPolarityAnt()) << id;
        }
    }
    g->checkProof(true);
}

} // namespace
} // namespace tallisk
