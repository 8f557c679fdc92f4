// Test support: what every transformation of a proof graph must keep, and
// the settings under which the reduction runs.
//
// - stillRefutes: the graph passes checkProof(true) (every inner clause is
//   the resolvent of its antecedents, which clash on the pivot), its sink is
//   the empty clause and every leaf is one of the leaves it started with,
//   clause for clause.
// - ReductionSettings: one choice of every reduction option; settingsTable
//   lists every combination of the pass switches and the three kinds of
//   ReduceAndExpose budget (traversals, traversals to a fixpoint, time).
// - graphText: the structure of a graph as text, to compare two runs.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "proof/ProofGraph.h"

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk::proof_transform {

using LeafClauses = std::map<uint32_t, std::vector<Lit>>;

// The clause of every leaf, by id.
inline LeafClauses leafClauses(ProofGraph const& g) {
    LeafClauses out;
    for (uint32_t id : g.getLeavesIds()) out[id] = *g.getNode(id)->clause;
    return out;
}

// The checks on a graph whose inner clauses are present (filled true) or
// not; an unfilled graph is filled for them and emptied again.
inline ::testing::AssertionResult stillRefutes(ProofGraph& g, LeafClauses const& original, bool filled) {
    try {
        if (!filled) g.fillProofGraph();
        ProofNode const* sink = g.getRootNode();
        if (!sink) return ::testing::AssertionFailure() << "the sink is gone";
        if (sink->getClauseSize() != 0)
            return ::testing::AssertionFailure() << "the sink has " << sink->getClauseSize() << " literals";
        g.checkProof(true);
        for (uint32_t id : g.getLeavesIds()) {
            auto it = original.find(id);
            if (it == original.end()) return ::testing::AssertionFailure() << "leaf " << id << " is new";
            if (it->second != *g.getNode(id)->clause)
                return ::testing::AssertionFailure() << "leaf " << id << " changed its clause";
        }
        if (!filled) g.emptyProofGraph();
    } catch (InternalException const& e) {
        return ::testing::AssertionFailure() << "internal error: " << e.what();
    } catch (std::exception const& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    return ::testing::AssertionSuccess();
}

// The nodes reachable from the sink, each with its antecedents, pivot and
// clause (the graph filled), in the order of topolSortingTopDown.
inline std::string graphText(ProofGraph const& g) {
    std::ostringstream s;
    s << "root " << g.getRoot() << "\n";
    for (uint32_t id : g.topolSortingTopDown()) {
        ProofNode const* n = g.getNode(id);
        s << id;
        if (n->ant1)
            s << " (" << n->ant1->id << "," << (n->ant2 ? static_cast<long>(n->ant2->id) : -1L) << ") p" << n->pivot;
        s << ":";
        if (n->clause)
            for (Lit l : *n->clause) s << " " << toInt(l);
        s << "\n";
    }
    return s.str();
}

// One setting of the reduction options.
struct ReductionSettings {
    bool lowerUnits = true;    // ":proof-lower-units"
    bool hashing = true;       // ":proof-struct-hash"
    bool recyclePivots = true; // ":proof-rpi"
    bool reduceExpose = true;  // ":proof-reduce-expose"
    int loopMode = 0;          // the configuration's order of the passes in an iteration
    enum Budget { traversals, fixpoint, time } budget = traversals; // how ReduceAndExpose is limited
    int iterations = 2;                                             // ":proof-num-global-iterations"

    std::string name() const {
        std::ostringstream s;
        s << (lowerUnits ? "LU" : "lu") << (hashing ? "SH" : "sh") << (recyclePivots ? "RPI" : "rpi")
          << (reduceExpose ? "RE" : "re") << loopMode << "-"
          << (budget == traversals ? "trav"
              : budget == fixpoint ? "fix"
                                   : "time")
          << iterations;
        return s.str();
    }

    // Writes the settings into a configuration.
    void apply(SMTConfig& config) const {
        char const* msg = nullptr;
        auto set = [&](char const* name, int value) { config.setOption(name, SMTOption(value), msg); };
        set(":proof-lower-units", lowerUnits ? 1 : 0);
        set(":proof-struct-hash", hashing ? 1 : 0);
        set(":proof-rpi", recyclePivots ? 1 : 0);
        set(":proof-reduce-expose", reduceExpose ? 1 : 0);
        set(":proof-num-global-iterations", iterations);
        config.proof_loop_mode = loopMode;
        config.proof_reduction_ratio = 0.0;
        config.proof_reduction_time = 0.0;
        switch (budget) {
        case traversals:
            set(":proof-num-graph-traversals", 3);
            break;
        case fixpoint:
            set(":proof-num-graph-traversals", -1);
            break;
        case time:
            set(":proof-num-graph-traversals", 0);
            config.proof_reduction_time = 0.002;
            break;
        }
    }
};

// Every combination of the switches, the loop modes and the budgets, with
// the default number of iterations, and the defaults with 1 and 3 iterations.
inline std::vector<ReductionSettings> settingsTable() {
    std::vector<ReductionSettings> out;
    for (int bits = 0; bits < 32; bits++) {
        for (auto budget : {ReductionSettings::traversals, ReductionSettings::fixpoint, ReductionSettings::time}) {
            ReductionSettings s;
            s.lowerUnits = bits & 1;
            s.hashing = bits & 2;
            s.recyclePivots = bits & 4;
            s.reduceExpose = bits & 8;
            s.loopMode = (bits & 16) ? 1 : 0;
            s.budget = budget;
            // Without ReduceAndExpose the budget does not matter.
            if (!s.reduceExpose && budget != ReductionSettings::traversals) continue;
            out.push_back(s);
        }
    }
    for (int iterations : {1, 3}) {
        ReductionSettings s;
        s.iterations = iterations;
        out.push_back(s);
    }
    return out;
}

} // namespace tallisk::proof_transform
