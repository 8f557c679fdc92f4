// Test support: resolution proofs written by hand, and the proof graphs built
// from them.
//
// Variables 0..7 are bound to the Bool variables x0..x7 of a QF_UF logic, so
// leaves can be read as terms. Chains are recorded through the ResolutionProof
// protocol exactly as the SAT engine records them; nothing checks that they
// are sound, so broken proofs can be written as easily as sound ones.
#pragma once

#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"
#include "proof/ResolutionProof.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallisk::hand_proof {

// Literal of variable v, negated when neg.
inline Lit L(SatVar v, bool neg = false) { return mkLit(v, neg); }

class HandProof {
public:
    Logic logic{QF_UF};
    SMTConfig config;
    TermMapper tm{logic};
    ClauseAllocator ca{4096};
    ResolutionProof proof{ca};

    HandProof() {
        for (int i = 0; i < 8; i++) tm.addBinding(logic.mkBoolVar(("x" + std::to_string(i)).c_str()));
    }

    // A leaf of the given kind.
    ClauseRef leaf(std::vector<Lit> const& lits, clause_type t = CLA_ORIG) {
        ClauseRef const c = ca.alloc(lits, false);
        proof.newLeafClause(c, t);
        return c;
    }
    // Records the chain as the derivation of conclusion.
    void chain(std::vector<ClauseRef> const& clauses, std::vector<SatVar> const& pivots, ClauseRef conclusion) {
        proof.beginChain(clauses[0]);
        for (std::size_t i = 1; i < clauses.size(); i++) proof.addResolutionStep(clauses[i], pivots[i - 1]);
        proof.endChain(conclusion);
    }
    // A learnt clause with these literals, derived by the chain.
    ClauseRef derive(std::vector<ClauseRef> const& clauses, std::vector<SatVar> const& pivots,
                     std::vector<Lit> const& lits) {
        ClauseRef const c = ca.alloc(lits, true);
        chain(clauses, pivots, c);
        return c;
    }
    // The empty clause, derived by the chain.
    void refute(std::vector<ClauseRef> const& clauses, std::vector<SatVar> const& pivots) {
        chain(clauses, pivots, ClauseRef_Undef);
    }
    // Sets an integer option.
    void setOption(char const* name, int value) {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << msg;
    }

    std::unique_ptr<ProofGraph> build() {
        auto g = std::make_unique<ProofGraph>(config, logic, tm);
        g->buildProofGraph(proof);
        return g;
    }

    // {x1} and {not x1} resolved into the empty clause: sink 0, leaves 1, 2.
    void twoClauseRefutation() {
        ClauseRef const a = leaf({L(1)});
        ClauseRef const b = leaf({L(1, true)});
        refute({a, b}, {1});
    }

    // A learnt clause used by two chains:
    //   A = {x1 x2}, B = {-x1 x2}, C = {-x2 x3}, D = {-x2 -x3}
    //   L1 = res(A, B) on x1 = {x2}
    //   L2 = res(C, L1) on x2 = {x3}, L3 = res(D, L1) on x2 = {-x3}
    //   empty = res(L2, L3) on x3
    struct Shared {
        ClauseRef a, b, c, d, l1, l2, l3;
    };
    Shared sharedLemma() {
        Shared s;
        s.a = leaf({L(1), L(2)});
        s.b = leaf({L(1, true), L(2)});
        s.c = leaf({L(2, true), L(3)});
        s.d = leaf({L(2, true), L(3, true)});
        s.l1 = derive({s.a, s.b}, {1}, {L(2)});
        s.l2 = derive({s.c, s.l1}, {2}, {L(3)});
        s.l3 = derive({s.d, s.l1}, {2}, {L(3, true)});
        refute({s.l2, s.l3}, {3});
        return s;
    }
};

// The node of the graph built for arena clause c (leaves only).
inline ProofNode* leafNodeOf(ProofGraph const& g, ClauseRef c) {
    for (uint32_t id : g.getLeavesIds())
        if (g.getNode(id)->clauseRef == c) return g.getNode(id);
    return nullptr;
}

// The diagnostic of a check that must fail: runs f, which must throw
// InternalException "Unknown internal error", and answers what it wrote to
// standard error ("<no exception>" when it did not throw).
inline std::string checkFailure(std::function<void()> const& f) {
    ::testing::internal::CaptureStderr();
    try {
        f();
    } catch (InternalException const& e) {
        std::string const err = ::testing::internal::GetCapturedStderr();
        EXPECT_STREQ(e.what(), "Unknown internal error");
        return err;
    }
    ::testing::internal::GetCapturedStderr();
    return "<no exception>";
}

// What f writes to standard error.
inline std::string stderrOf(std::function<void()> const& f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

} // namespace tallisk::hand_proof
