// The labelled systems node by node: variable classes, leaf labels and leaf
// partial interpolants, the combination at inner nodes and at assumption
// pivots, and the proof-sensitive function.
#include "foundation/Exceptions.h"
#include "interpolation/SingleInterpolationComputationContext.h"
#include "proof/ProofGraph.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tallisk {
namespace {

PartitionMask bit(unsigned i) {
    PartitionMask m;
    setbit(m, i);
    return m;
}

class SingleInterpolationTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    std::unique_ptr<MainSolver> solver;
    std::unique_ptr<ProofGraph> graph;
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    PTRef s = logic.mkBoolVar("s");

    void SetUp() override { setInt(":produce-interpolants", 1); }

    void setInt(char const* name, int value) {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << msg;
    }

    // Solves the frames (each a list of formulas; frames after the first are
    // pushed) and builds the proof graph.
    void solve(std::vector<std::vector<PTRef>> const& frames) {
        solver = std::make_unique<MainSolver>(logic, config, "single");
        for (std::size_t i = 0; i < frames.size(); i++) {
            if (i > 0) solver->push();
            for (PTRef f : frames[i]) solver->insertFormula(f);
        }
        ASSERT_EQ(solver->check(), s_False);
        graph = std::make_unique<ProofGraph>(config, logic, solver->getTermMapper());
        graph->buildProofGraph(*solver->getSMTSolver().getProof());
    }

    std::unique_ptr<SingleInterpolationComputationContext> context(PartitionMask const& mask) {
        return std::make_unique<SingleInterpolationComputationContext>(
            config, solver->getTheory(), solver->getTermMapper(), solver->getPartitionManager(), *graph, mask);
    }

    SatVar varOf(PTRef t) { return solver->getTermMapper().getVar(t); }
    PTRef termOf(Lit l) {
        PTRef const t = solver->getTermMapper().varToTerm(var(l));
        return sign(l) ? logic.mkNot(t) : t;
    }
};

TEST_F(SingleInterpolationTest, VariableClassesAndSharedIndexes) {
    solve({{logic.mkAnd(logic.mkOr(a, s), logic.mkOr(logic.mkNot(a), s))},
           {logic.mkAnd(logic.mkNot(s), logic.mkOr(b, c))}});
    PartitionMask const mask = bit(0);
    auto ctx = context(mask);
    EXPECT_EQ(ctx->getVarClass(varOf(a)), I_A);
    EXPECT_EQ(ctx->getVarClass(varOf(s)), I_AB);
    // The frame variable is assumed: shared whatever its term's partitions.
    Lit const frameLit = solver->getTermMapper().getLit(solver->getFrameTerm(1));
    EXPECT_EQ(ctx->getVarClass(var(frameLit)), I_AB);
    // Shared indexes are dense and follow the variable order.
    int expected = 0;
    for (SatVar v : graph->getProofVariables()) {
        icolor_t const c = ctx->getVarClass(v);
        if (c == I_AB) {
            EXPECT_EQ(ctx->sharedIndex(v), expected++);
        } else {
            EXPECT_EQ(ctx->sharedIndex(v), -1);
        }
    }
    EXPECT_EQ(ctx->sharedCount(), expected);
    for (uint32_t id : graph->getLeavesIds()) {
        ProofNode const* n = graph->getNode(id);
        if (n->type == CLA_ORIG) {
            EXPECT_NE(ctx->getClauseColor(n->clauseRef), I_UNDEF);
        }
    }
    EXPECT_THROW(ctx->getClauseColor(0xFFFFFFF0u), std::out_of_range);
}

TEST_F(SingleInterpolationTest, TermOfNoPartitionHasNoClass) {
    solve({{a}, {logic.mkNot(a)}});
    PartitionMask all;
    setbit(all, 0);
    setbit(all, 1);
    solver->getPartitionManager().invalidatePartitions(all);
    try {
        context(bit(0));
        FAIL() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "No class could have been determined");
    }
}

// The leaves' partial interpolants follow from the labels of each system.
TEST_F(SingleInterpolationTest, LeafPartialInterpolantsPerSystem) {
    PTRef const A = logic.mkAnd(vec<PTRef>{logic.mkOr(a, s), logic.mkOr(logic.mkNot(a), s), logic.mkOr(a, c)});
    PTRef const B = logic.mkAnd(logic.mkOr(logic.mkNot(s), b), logic.mkOr(logic.mkNot(s), logic.mkNot(b)));
    for (int algo : {0, 1, 2}) {
        SCOPED_TRACE("system " + std::to_string(algo));
        setInt(":interpolation-bool-algorithm", algo);
        solve({{A, B}});
        auto ctx = context(bit(0));
        PTRef const itp = ctx->produceSingleInterpolant();
        EXPECT_NE(itp, PTRef::Undef);
        int seen = 0;
        for (uint32_t id : graph->getLeavesIds()) {
            ProofNode const* n = graph->getNode(id);
            if (n->type != CLA_ORIG) continue;
            PTRef const partial = ctx->getNodeData(id).partialInterpolant;
            if (partial == PTRef::Undef) continue; // not reached from the sink
            icolor_t const colour = ctx->getClauseColor(n->clauseRef);
            vec<PTRef> sharedLits;
            vec<PTRef> negatedShared;
            bool allLocal = true;
            for (Lit l : *n->clause) {
                if (ctx->sharedIndex(var(l)) < 0) continue;
                allLocal = false;
                sharedLits.push(termOf(l));
                negatedShared.push(termOf(~l));
            }
            PTRef expected;
            if (algo == 0) // McMillan: shared literals are b
                expected = colour == I_B ? logic.getTerm_true() : logic.mkOr(std::move(sharedLits));
            else if (algo == 1) // Pudlak: ab takes part in neither restriction
                expected = colour == I_B ? logic.getTerm_true() : logic.getTerm_false();
            else // McMillan': shared literals are a
                expected = colour == I_B ? logic.mkAnd(std::move(negatedShared)) : logic.getTerm_false();
            EXPECT_EQ(partial, expected) << "leaf " << id;
            if (allLocal) {
                EXPECT_EQ(partial, colour == I_B ? logic.getTerm_true() : logic.getTerm_false());
            }
            seen++;
        }
        EXPECT_GT(seen, 0);
    }
}

// Under Pudlak's system every shared variable is labelled ab everywhere, so
// a shared pivot combines as (I1 or p) and (I2 or not p); an assumption
// pivot passes the partial interpolant of the clause it removes the frame
// literal from.
TEST_F(SingleInterpolationTest, InnerNodesAndAssumptionPivots) {
    setInt(":interpolation-bool-algorithm", 1);
    solve({{logic.mkAnd(logic.mkOr(a, s), logic.mkOr(logic.mkNot(a), s))},
           {logic.mkAnd(logic.mkOr(logic.mkNot(s), b), logic.mkOr(logic.mkNot(s), logic.mkNot(b)))}});
    auto ctx = context(bit(0));
    ctx->produceSingleInterpolant();
    int shared = 0;
    int assumed = 0;
    for (uint32_t id : graph->topolSortingTopDown()) {
        ProofNode const* n = graph->getNode(id);
        if (n->isLeaf()) continue;
        PTRef const i1 = ctx->getNodeData(n->ant1->id).partialInterpolant;
        PTRef const i2 = ctx->getNodeData(n->ant2->id).partialInterpolant;
        PTRef const got = ctx->getNodeData(id).partialInterpolant;
        PTRef const p = solver->getTermMapper().varToTerm(n->pivot);
        if (graph->isAssumedLiteral(mkLit(n->pivot)) || graph->isAssumedLiteral(~mkLit(n->pivot))) {
            EXPECT_EQ(got, graph->isAssumedLiteral(mkLit(n->pivot)) ? i2 : i1);
            assumed++;
        } else if (ctx->sharedIndex(n->pivot) >= 0) {
            EXPECT_EQ(got, logic.mkAnd(logic.mkOr(i1, p), logic.mkOr(i2, logic.mkNot(p))));
            shared++;
        }
    }
    EXPECT_GT(shared, 0);
    EXPECT_GT(assumed, 0);
}

TEST_F(SingleInterpolationTest, ProofSensitiveFunction) {
    // s once in an A clause and once in a B clause: a tie, so B.
    solve({{logic.mkOr(s, a), logic.mkNot(a), logic.mkOr(logic.mkNot(s), b), logic.mkNot(b)}});
    PartitionMask mask;
    setbit(mask, 0);
    setbit(mask, 1);
    {
        auto f = context(mask)->computePSFunction();
        ASSERT_EQ(f->count(varOf(s)), 1u);
        EXPECT_EQ(f->at(varOf(s)), I_B);
    }
    // Twice in A, once in B: A.
    solve({{logic.mkOr(s, a), logic.mkOr(s, logic.mkNot(a)), logic.mkNot(s)}});
    auto f = context(mask)->computePSFunction();
    ASSERT_EQ(f->count(varOf(s)), 1u);
    EXPECT_EQ(f->at(varOf(s)), I_A);
}

} // namespace
} // namespace tallisk
