// Test support for the search variants: engines built by the main solver's
// createInnerSolver over a theory of pair-forbidding atoms, random problems
// whose clauses mix theory atoms and Boolean variables, and a brute-force
// reference.
//
// Theory atoms are equalities over an uninterpreted sort, so the logic takes
// them for theory terms; the pair solver forbids chosen pairs of them from
// being true together. A second pair solver with no atoms sits beside it, so
// that every test can see both solvers hold the same number of backtrack
// points whenever the theory is checked.
//
// Problem literals: atom i is a(i), Boolean variable i is b(i); a random
// problem numbers its variables 1..nAtoms for the atoms and then the
// Booleans (DIMACS style, -k the negation).
#pragma once

#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "sat/CoreSMTSolver.h"
#include "sat/GhostSMTSolver.h"
#include "sat/LookaheadSMTSolver.h"
#include "sat/SimpSMTSolver.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"
#include "theory/THandler.h"
#include "theory/TheoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

// Reaches the internals of the lookahead search from tests.
class LookaheadSMTSolverTestAccess {
public:
    static void decide(LookaheadSMTSolver& s, Lit l) {
        s.newDecisionLevel();
        s.uncheckedEnqueue(l);
    }
    static LookaheadScore& score(LookaheadSMTSolver& s) { return *s.score; }
    static int assumptionDepth(LookaheadSMTSolver const& s) { return s.assumptionDepth; }
    static void cancelUntil(LookaheadSMTSolver& s, int level) { s.cancelUntil(level); }
};

// Reaches the internals of the ghost-variable search from tests.
class GhostSMTSolverTestAccess {
public:
    static vec<ClauseRef>& list(GhostSMTSolver& s, Lit l) { return s.ghostClauses[static_cast<std::size_t>(toInt(l))]; }
    static vec<int>& skipped(GhostSMTSolver& s) { return s.skippedVars; }
    static void decide(GhostSMTSolver& s, Lit l) {
        s.newDecisionLevel();
        s.uncheckedEnqueue(l);
    }
    static void newDecisionLevel(GhostSMTSolver& s) { s.newDecisionLevel(); }
    static void cancelUntil(GhostSMTSolver& s, int level) { s.cancelUntil(level); }
    static void declare(GhostSMTSolver& s) { s.declareVarsToTheories(); }
    static vec<char>& polarity(GhostSMTSolver& s) { return s.polarity; }
    static bool inHeap(GhostSMTSolver const& s, SatVar v) { return s.decisionHeap.inHeap(v); }
    static void takeOffHeap(GhostSMTSolver& s, SatVar v) { s.decisionHeap.remove(v); }
    static Lit pickBranchLit(GhostSMTSolver& s) { return s.pickBranchLit(); }
    static void removeClause(GhostSMTSolver& s, ClauseRef cr) { s.removeClause(cr); }
    static vec<ClauseRef>& clauses(GhostSMTSolver& s) { return s.clauses; }
    static ClauseAllocator& arena(GhostSMTSolver& s) { return s.clauseArena; }
    static vec<lbool>& model(GhostSMTSolver& s) { return s.model; }
    static double& randomVarFreq(GhostSMTSolver& s) { return s.randomVarFreq; }
};

} // namespace tallisk

namespace tallisk::sattest {

// One engine configuration: a name and the integer options that select it.
struct Variant {
    const char* name;
    std::vector<std::pair<const char*, int>> options;
};

inline void PrintTo(Variant const& v, std::ostream* os) { *os << v.name; }

// Every variant of the search, the default engine first.
inline std::vector<Variant> const& allVariants() {
    static std::vector<Variant> const v = {
        {"Default", {}},
        {"Ghost", {{":ghost-vars", 1}}},
        {"Lookahead", {{":pure-lookahead", 1}}},
        {"LookaheadDeep", {{":pure-lookahead", 1}, {":lookahead-score-deep", 1}}},
        {"LookaheadRandomBuffer",
         {{":pure-lookahead", 1}, {":randomize-lookahead", 1}, {":randomize-lookahead-buf", 3}}},
        {"Picky", {{":picky", 1}}},
        {"PickyWide", {{":picky", 1}, {":picky_w", 4}}},
    };
    return v;
}

inline void applyOptions(SMTConfig& config, Variant const& v) {
    for (auto const& [name, value] : v.options) {
        const char* msg = nullptr;
        ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << name << ": " << msg;
    }
}

// A pair solver that, at every check, compares its backtrack points with
// those of another solver of the same handler.
class CountingPairSolver : public testing::PairSolver {
public:
    testing::PairSolver const* other = nullptr;
    int mismatches = 0; // checks at which the counts differed

    using PairSolver::PairSolver;
    TheoryCheckResult check(bool complete) override {
        if (other != nullptr && other->nBacktrackMarks() != nBacktrackMarks()) mismatches++;
        return PairSolver::check(complete);
    }
};

class TheoryHarness {
public:
    SMTConfig config;
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    TermMapper tmap{logic};
    testing::TestTheory theory{config, logic};
    THandler thandler{theory, tmap};
    testing::PairSolver* pairs = theory.getHandler().add(new testing::PairSolver(logic, config));
    CountingPairSolver* witness =
        static_cast<CountingPairSolver*>(theory.getHandler().add(new CountingPairSolver(logic, config, laSolverDescr)));
    std::unique_ptr<SimpSMTSolver> solver;
    std::vector<PTRef> atoms; // theory atoms
    std::vector<PTRef> bools; // Boolean variables

    // Builds the engine of the variant with nAtoms atoms and nBools Boolean
    // variables, all known to the search, as a main solver sets it up.
    TheoryHarness(Variant const& v, int nAtoms, int nBools) {
        applyOptions(config, v);
        witness->other = pairs;
        solver = MainSolver::createInnerSolver(config, thandler);
        solver->initialize();
        Lit const t = tmap.getOrCreateLit(logic.getTerm_true());
        Lit const f = tmap.getOrCreateLit(logic.getTerm_false());
        solver->addVar(var(t));
        solver->addVar(var(f));
        addLits({t});
        addLits({~f});
        for (int i = 0; i < nAtoms; i++) {
            std::string const s = std::to_string(i);
            atoms.push_back(logic.mkEq(logic.mkVar(u, ("x" + s).c_str()), logic.mkVar(u, ("y" + s).c_str())));
            pairs->addValid(atoms.back());
            solver->addVar(var(tmap.getOrCreateLit(atoms.back())));
        }
        for (int i = 0; i < nBools; i++) {
            bools.push_back(logic.mkBoolVar(("b" + std::to_string(i)).c_str()));
            solver->addVar(var(tmap.getOrCreateLit(bools.back())));
        }
    }

    Lit a(int i) { return tmap.getLit(atoms[static_cast<std::size_t>(i)]); }
    Lit b(int i) { return tmap.getLit(bools[static_cast<std::size_t>(i)]); }
    // DIMACS literal: 1..nAtoms the atoms, then the Booleans.
    Lit lit(int l) {
        int const v = std::abs(l) - 1;
        int const n = static_cast<int>(atoms.size());
        Lit const p = v < n ? a(v) : b(v - n);
        return l < 0 ? ~p : p;
    }
    void forbid(int i, int j) { pairs->forbid(atoms[static_cast<std::size_t>(i)], atoms[static_cast<std::size_t>(j)]); }

    bool addLits(std::vector<Lit> const& c) {
        vec<Lit> ps;
        for (Lit l : c) ps.push(l);
        pair<unsigned, unsigned> refs{~0u, ~0u};
        return solver->addOriginalSMTClause(std::move(ps), refs);
    }
    bool add(std::vector<int> const& c) {
        std::vector<Lit> ls;
        for (int l : c) ls.push_back(lit(l));
        return addLits(ls);
    }

    // Solves as the main solver does (no preprocessing).
    lbool solve(std::vector<Lit> const& assumps = {}) {
        vec<Lit> as;
        for (Lit l : assumps) as.push(l);
        solver->setAssumptions(as);
        solver->conflictBudget = -1;
        solver->propagationBudget = -1;
        return solver->solve_(false, true);
    }

    lbool modelValue(Lit l) const { return var(l) < solver->model.size() ? solver->modelValue(l) : l_Undef; }
};

// A random problem: clauses over atoms and Booleans, and forbidden pairs.
struct TheoryProblem {
    int nAtoms = 0;
    int nBools = 0;
    std::vector<std::vector<int>> clauses;
    std::vector<std::pair<int, int>> forbidden; // atom indices from 0
};

// Clauses of 2 or 3 literals; every atom is in some forbidden pair with
// probability pairShare. Many clauses hold only atoms, so that only the
// theory refutes them.
inline TheoryProblem randomTheoryProblem(std::mt19937& rng, int nAtoms, int nBools, int nClauses, int nPairs) {
    TheoryProblem p;
    p.nAtoms = nAtoms;
    p.nBools = nBools;
    int const n = nAtoms + nBools;
    std::uniform_int_distribution<int> anyVar(1, n);
    std::uniform_int_distribution<int> atomVar(1, std::max(1, nAtoms));
    std::uniform_int_distribution<int> len(2, 3);
    std::bernoulli_distribution neg(0.4);
    std::bernoulli_distribution atomsOnly(0.35);
    for (int i = 0; i < nClauses; i++) {
        bool const onlyAtoms = nAtoms >= 3 && atomsOnly(rng);
        int const k = len(rng);
        std::vector<int> c;
        while (static_cast<int>(c.size()) < k) {
            int const v = onlyAtoms ? atomVar(rng) : anyVar(rng);
            bool dup = false;
            for (int l : c) dup = dup || std::abs(l) == v;
            if (dup) continue;
            // Atom-only clauses are positive: only forbidden pairs refute them.
            c.push_back(!onlyAtoms && neg(rng) ? -v : v);
        }
        p.clauses.push_back(c);
    }
    std::uniform_int_distribution<int> atom(0, std::max(0, nAtoms - 1));
    while (nAtoms >= 2 && static_cast<int>(p.forbidden.size()) < nPairs) {
        int const x = atom(rng), y = atom(rng);
        if (x != y) p.forbidden.emplace_back(x, y);
    }
    return p;
}

// Whether the problem has an assignment (bit k-1 the value of variable k)
// satisfying every clause, every forbidden pair and the given units.
inline bool bruteForce(TheoryProblem const& p, std::vector<int> const& units = {}) {
    int const n = p.nAtoms + p.nBools;
    for (uint32_t bits = 0; bits < (1u << n); bits++) {
        auto val = [bits](int l) {
            bool const v = ((bits >> (std::abs(l) - 1)) & 1u) != 0;
            return (l > 0) == v;
        };
        bool ok = true;
        for (auto const& [x, y] : p.forbidden) ok = ok && !(val(x + 1) && val(y + 1));
        for (int u : units) ok = ok && val(u);
        for (std::size_t i = 0; ok && i < p.clauses.size(); i++) {
            bool sat = false;
            for (int l : p.clauses[i]) sat = sat || val(l);
            ok = sat;
        }
        if (ok) return true;
    }
    return false;
}

// Whether the engine's model satisfies the problem. A literal counts as
// true only when the model gives it the value true: a variable the model
// leaves open (a ghost atom, or a variable whose clauses were all satisfied
// when they arrived) satisfies nothing, and an open atom is not true for
// the forbidden pairs.
inline ::testing::AssertionResult modelSolves(TheoryHarness& h, TheoryProblem const& p,
                                              std::vector<int> const& units = {}) {
    auto holds = [&](int l) { return h.modelValue(h.lit(l)) == l_True; };
    for (auto const& [x, y] : p.forbidden)
        if (holds(x + 1) && holds(y + 1)) return ::testing::AssertionFailure() << "forbidden pair " << x << "," << y;
    for (int u : units)
        if (!holds(u)) return ::testing::AssertionFailure() << "assumption " << u << " is not true";
    for (std::size_t i = 0; i < p.clauses.size(); i++) {
        bool sat = false;
        for (int l : p.clauses[i]) sat = sat || holds(l);
        if (!sat) return ::testing::AssertionFailure() << "clause " << i << " is not true";
    }
    return ::testing::AssertionSuccess();
}

} // namespace tallisk::sattest
