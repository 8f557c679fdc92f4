// The compression passes on hand-written proofs: LowerUnits,
// RecyclePivotsWithIntersection and structural hashing.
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
using proof_transform::leafClauses;
using proof_transform::stillRefutes;

using Lits = std::vector<Lit>;

class ProofCompressTest : public ::testing::Test, public HandProof {
protected:
    std::unique_ptr<ProofGraph> g;
    proof_transform::LeafClauses leaves;

    // Builds and fills the graph.
    void make() {
        g = build();
        leaves = leafClauses(*g);
        g->fillProofGraph();
    }
    // The proof is sound, and its leaves are still unsatisfiable.
    void expectSound() {
        EXPECT_TRUE(stillRefutes(*g, leaves, true));
        EXPECT_NO_THROW(g->verifyLeavesInconsistency());
    }
};

TEST_F(ProofCompressTest, UnitUsedTwiceIsResolvedInOnceAtTheBottom) {
    // {a} resolved into {b} and {-b}: both uses are detached in one
    // traversal, the sink becomes {-a}, and one new sink takes the unit in.
    setOption(":verbosity", 1);
    ClauseRef const u = leaf({L(1)});
    ClauseRef const p = derive({leaf({L(1, true), L(2)}), u}, {1}, {L(2)});
    ClauseRef const q = derive({leaf({L(1, true), L(2, true)}), u}, {1}, {L(2, true)});
    refute({p, q}, {2});
    make();
    std::size_t const nodes = g->countNodes();
    std::string const err = stderrOf([&] { g->recycleUnits(); });
    EXPECT_NE(err.find("Traversals: 2\t"), std::string::npos) << err;
    ProofNode* sink = g->getRootNode();
    ProofNode* unit = leafNodeOf(*g, u);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(sink->pivot, 1);
    EXPECT_TRUE(sink->ant1 == unit || sink->ant2 == unit);
    EXPECT_EQ(unit->resolvents.asVector(), std::vector<uint32_t>{g->getRoot()});
    EXPECT_EQ(g->countNodes(), nodes - 1);
    expectSound();
}

TEST_F(ProofCompressTest, OfTwoUnitAntecedentsTheSecondIsLowered) {
    ClauseRef const a = leaf({L(1)});
    ClauseRef const b = leaf({L(1, true)});
    refute({a, b}, {1});
    make();
    ProofNode* ant2 = g->getRootNode()->ant2;
    g->recycleUnits();
    // The sink was replaced by ant1 and ant2 resolved in below it.
    EXPECT_EQ(g->getRootNode()->ant2, ant2);
    expectSound();
}

// Lowering a unit {a} puts -a into clauses that may hold a already (from a
// clause that resolves a away further down): such a resolvent would be a
// tautology, which a merge without the pivot's literals cannot represent.
// The unit is then resolved in right there, and the proof stays sound.
TEST_F(ProofCompressTest, LoweredUnitMeetingItsLiteralIsResolvedInThere) {
    constexpr SatVar a = 1, b = 2, c = 3;
    ClauseRef const n = derive({leaf({L(a)}), leaf({L(a, true), L(b)})}, {a}, {L(b)});
    ClauseRef const m = derive({n, leaf({L(a), L(b, true), L(c)})}, {b}, {L(a), L(c)});
    ClauseRef const q = derive({m, leaf({L(a, true), L(c)})}, {a}, {L(c)});
    refute({q, leaf({L(c, true)})}, {c});
    make();
    g->recycleUnits();
    expectSound();
    for (std::size_t i = 0; i < g->getGraphSize(); i++) {
        ProofNode const* x = g->getNode(static_cast<uint32_t>(i));
        if (x) {
            EXPECT_NO_THROW(g->checkClauseSorting(x->id));
        }
    }
}

// Two nodes hold the unit {a}, and a unit {b} comes after both: once the
// first has resolved -a away at the bottom, the second is not resolved in
// on a pivot the sink lacks (which would be no resolution step at all).
TEST_F(ProofCompressTest, UnitWhoseLiteralTheSinkLacksIsSkipped) {
    constexpr SatVar a = 1, b = 2, c1 = 3, c2 = 4, c3 = 5, d = 6;
    // Ids follow discovery from the sink, the last chain clause first: the
    // units of s, r and q get ascending ids in that order.
    ClauseRef const ua1 = leaf({L(a)});
    ClauseRef const ua2 = derive({leaf({L(a), L(d)}), leaf({L(a), L(d, true)})}, {d}, {L(a)});
    ClauseRef const ub = leaf({L(b)});
    ClauseRef const q = derive({leaf({L(b, true), L(c1)}), ub}, {b}, {L(c1)});
    ClauseRef const r = derive({leaf({L(a, true), L(c2)}), ua1}, {a}, {L(c2)});
    ClauseRef const sNode = derive({leaf({L(a, true), L(c3)}), ua2}, {a}, {L(c3)});
    refute({leaf({L(c1, true), L(c2, true), L(c3, true)}), q, r, sNode}, {c1, c2, c3});
    make();
    ASSERT_LT(leafNodeOf(*g, ua1)->id, leafNodeOf(*g, ub)->id);
    g->recycleUnits();
    // Nothing is left hanging, also without ":proof-check" to clean up.
    EXPECT_EQ(g->cleanProofGraph(), 0u);
    expectSound();
    // The sink took in one unit of a and the unit of b; the other unit of a
    // went with nothing left to use it.
    EXPECT_EQ(leafNodeOf(*g, ua1), nullptr);
    EXPECT_NE(leafNodeOf(*g, ub), nullptr);
}

TEST_F(ProofCompressTest, PivotResolvedAgainBelowIsRecycled) {
    // n = res({p x}, {-p x}) on p; below it p comes back in z = res(n, {-x
    // p}) and is resolved again: n keeps only its antecedent with p.
    constexpr SatVar p = 1, x = 2;
    ClauseRef const keep = leaf({L(p), L(x)});
    ClauseRef const drop = leaf({L(p, true), L(x)});
    ClauseRef const n = derive({keep, drop}, {p}, {L(x)});
    ClauseRef const z = derive({n, leaf({L(x, true), L(p)})}, {x}, {L(p)});
    refute({z, leaf({L(p, true)})}, {p});
    make();
    std::size_t const nodes = g->countNodes();
    g->recyclePivotsIter();
    EXPECT_EQ(leafNodeOf(*g, drop), nullptr);
    EXPECT_NE(leafNodeOf(*g, keep), nullptr);
    EXPECT_EQ(g->countNodes(), nodes - 2); // n and the dropped leaf
    expectSound();
}

TEST_F(ProofCompressTest, SafeLiteralsOfTwoResolventsIntersect) {
    // n is used twice: on one path p is resolved again below, on the other
    // not. Only the common safe literals count, so n keeps both antecedents.
    constexpr SatVar p = 1, x = 2, y = 3;
    ClauseRef const n = derive({leaf({L(p), L(x)}), leaf({L(p, true), L(x)})}, {p}, {L(x)});
    ClauseRef const r1 = derive({n, leaf({L(x, true), L(p), L(y)})}, {x}, {L(p), L(y)});
    ClauseRef const s1 = derive({r1, leaf({L(p, true)})}, {p}, {L(y)});
    ClauseRef const r2 = derive({n, leaf({L(x, true), L(y, true)})}, {x}, {L(y, true)});
    refute({s1, r2}, {y});
    make();
    std::size_t const nodes = g->countNodes();
    g->recyclePivotsIter();
    EXPECT_EQ(g->countNodes(), nodes);
    expectSound();
}

TEST_F(ProofCompressTest, StepsOnTheSameAntecedentsAreMerged) {
    // Two learnt clauses {x} from the same two leaves, one with its
    // antecedents the other way round.
    ClauseRef const a = leaf({L(1), L(2)});
    ClauseRef const b = leaf({L(1, true), L(2)});
    ClauseRef const l1 = derive({a, b}, {1}, {L(2)});
    ClauseRef const l2 = derive({a, b}, {1}, {L(2)});
    ClauseRef const m1 = derive({l1, leaf({L(2, true), L(3)})}, {2}, {L(3)});
    ClauseRef const m2 = derive({l2, leaf({L(2, true), L(3, true)})}, {2}, {L(3, true)});
    refute({m1, m2}, {3});
    make();
    ProofNode* an = leafNodeOf(*g, a);
    ASSERT_EQ(an->resolvents.size(), 2u);
    uint32_t const first = an->resolvents.asVector()[0], second = an->resolvents.asVector()[1];
    std::swap(g->getNode(second)->ant1, g->getNode(second)->ant2);
    // The walk meets first the node under ant1 of the sink's ant1.
    std::vector<uint32_t> post;
    for (uint32_t id : g->topolSortingTopDown())
        if (id == first || id == second) post.push_back(id);
    std::size_t const nodes = g->countNodes();
    g->proofPostStructuralHashing();
    EXPECT_EQ(g->countNodes(), nodes - 1);
    EXPECT_EQ(an->resolvents.size(), 1u);
    uint32_t const kept = an->resolvents.asVector()[0];
    EXPECT_TRUE(kept == first || kept == second);
    expectSound();
}

TEST_F(ProofCompressTest, HashingRefusesAResolventThatDoesNotUseTheNode) {
    ClauseRef const a = leaf({L(1), L(2)});
    ClauseRef const b = leaf({L(1, true), L(2)});
    ClauseRef const l1 = derive({a, b}, {1}, {L(2)});
    ClauseRef const l2 = derive({a, b}, {1}, {L(2)});
    ClauseRef const m1 = derive({l1, leaf({L(2, true), L(3)})}, {2}, {L(3)});
    ClauseRef const m2 = derive({l2, leaf({L(2, true), L(3, true)})}, {2}, {L(3, true)});
    refute({m1, m2}, {3});
    make();
    for (uint32_t r : leafNodeOf(*g, a)->resolvents) g->getNode(r)->resolvents.insert(leafNodeOf(*g, b)->id);
    try {
        g->proofPostStructuralHashing();
        ADD_FAILURE() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Unexpected situation in proofPostStructuralHashing");
    }
}

TEST_F(ProofCompressTest, PassesWriteNothingAtVerbosityZero) {
    sharedLemma();
    make();
    std::string const err = stderrOf([&] {
        g->recycleUnits();
        g->proofPostStructuralHashing();
        g->recyclePivotsIter();
    });
    EXPECT_EQ(err, "");
    expectSound();
}

} // namespace
} // namespace tallisk
