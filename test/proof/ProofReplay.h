// Test support: replays the resolution chains recorded in a ResolutionProof
// over the clause arena and checks that each ends in the clause it was
// recorded for (the empty clause for ClauseRef_Undef).
//
// Step i of a chain resolves the running resolvent with clause c(i+1) on
// pivot p(i): one of them must hold the pivot positively and the other
// negatively; the result is the union of both without the pivot's two
// literals. Clauses are compared as sets of literals.
//
// Usage in a test: EXPECT_TRUE(proof_replay::replaysToEmptyClause(proof));
#pragma once

#include "proof/ResolutionProof.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk::proof_replay {

// The literals of c as a set; empty for ClauseRef_Undef.
inline std::set<Lit> clauseLits(ClauseAllocator const& ca, ClauseRef c) {
    std::set<Lit> out;
    if (c == ClauseRef_Undef) return out;
    for (Lit l : ca[c]) out.insert(l);
    return out;
}

inline std::string litSetText(std::set<Lit> const& lits) {
    std::ostringstream s;
    s << "{";
    for (Lit l : lits) s << " " << l;
    s << " }";
    return s.str();
}

// Replays the recorded chain of conclusion. A leaf (empty chain) passes.
inline ::testing::AssertionResult replayChain(ResolutionProof const& proof, ClauseRef conclusion) {
    if (!proof.hasDerivation(conclusion))
        return ::testing::AssertionFailure() << "clause " << conclusion << " has no derivation";
    ResolutionProofDer const& der = proof.getDerivation(conclusion);
    if (der.chainClauses.empty()) return ::testing::AssertionSuccess();
    if (der.chainPivots.size() + 1 != der.chainClauses.size())
        return ::testing::AssertionFailure() << "clause " << conclusion << ": chain of " << der.chainClauses.size()
                                             << " clauses has " << der.chainPivots.size() << " pivots";
    ClauseAllocator const& ca = proof.getClauseAllocator();
    for (ClauseRef c : der.chainClauses) {
        if (c == ClauseRef_Undef || !proof.hasDerivation(c))
            return ::testing::AssertionFailure() << "clause " << conclusion << ": chain names unknown clause " << c;
    }
    std::set<Lit> res = clauseLits(ca, der.chainClauses[0]);
    for (std::size_t i = 0; i + 1 < der.chainClauses.size(); i++) {
        ClauseRef const c = der.chainClauses[i + 1];
        SatVar const v = der.chainPivots[i];
        std::set<Lit> const other = clauseLits(ca, c);
        Lit const pos = mkLit(v, false);
        Lit const neg = mkLit(v, true);
        bool const fits = (res.count(pos) && other.count(neg)) || (res.count(neg) && other.count(pos));
        if (!fits)
            return ::testing::AssertionFailure()
                   << "clause " << conclusion << ", step " << i + 1 << ": resolvent " << litSetText(res)
                   << " and clause " << c << " " << litSetText(other) << " do not clash on variable " << v;
        res.insert(other.begin(), other.end());
        res.erase(pos);
        res.erase(neg);
    }
    std::set<Lit> const expected = clauseLits(ca, conclusion);
    if (res != expected)
        return ::testing::AssertionFailure() << "clause " << conclusion << ": chain ends in " << litSetText(res)
                                             << ", recorded clause is " << litSetText(expected);
    return ::testing::AssertionSuccess();
}

// Every recorded chain replays.
inline ::testing::AssertionResult replayAllChains(ResolutionProof const& proof) {
    for (auto const& entry : proof.getDerivations()) {
        ::testing::AssertionResult r = replayChain(proof, entry.first);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// The empty clause is derived by a chain, and every chain it rests on,
// down to the leaves, replays; no clause rests on itself.
inline ::testing::AssertionResult replaysToEmptyClause(ResolutionProof const& proof) {
    if (!proof.hasDerivation(ClauseRef_Undef))
        return ::testing::AssertionFailure() << "no derivation of the empty clause";
    if (proof.getDerivation(ClauseRef_Undef).chainClauses.empty())
        return ::testing::AssertionFailure() << "the empty clause is a leaf, not derived by resolution";
    // Depth-first with an explicit stack: state 1 on the current path, 2 done.
    std::unordered_map<ClauseRef, int> state;
    std::vector<std::pair<ClauseRef, bool>> todo{{ClauseRef_Undef, false}};
    while (!todo.empty()) {
        auto [c, expanded] = todo.back();
        todo.pop_back();
        if (expanded) {
            state[c] = 2;
            continue;
        }
        int& st = state[c];
        if (st == 2) continue;
        if (st == 1) return ::testing::AssertionFailure() << "clause " << c << " rests on itself";
        ::testing::AssertionResult r = replayChain(proof, c);
        if (!r) return r;
        st = 1;
        todo.push_back({c, true});
        for (ClauseRef a : proof.getDerivation(c).chainClauses) {
            auto it = state.find(a);
            if (it != state.end() && it->second == 1)
                return ::testing::AssertionFailure() << "clause " << a << " rests on itself";
            if (it == state.end() || it->second == 0) todo.push_back({a, false});
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace tallisk::proof_replay
