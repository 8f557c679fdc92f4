// Test support for the search engine: a solver over a theory without theory
// solvers, CNF generators and a brute-force reference.
//
// Problem variables are numbered from 1 (DIMACS style: literal -3 is the
// negation of variable 3). The harness binds variable i to the Boolean term
// "x<i>"; SAT variables 0 and 1 hold the terms true and false, with the unit
// clauses true and (not false), as a main solver sets them up.
#pragma once

#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "proof/ResolutionProof.h"
#include "sat/CoreSMTSolver.h"
#include "terms/Logic.h"
#include "theory/THandler.h"
#include "theory/TheoryTestSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tallisk {

// Reaches the engine's internals from tests.
class CoreSMTSolverTestAccess {
public:
    static vec<ClauseRef>& clauses(CoreSMTSolver& s) { return s.clauses; }
    static vec<ClauseRef>& learnts(CoreSMTSolver& s) { return s.learnts; }
    static vec<Lit>& trail(CoreSMTSolver& s) { return s.trail; }
    static ClauseAllocator& arena(CoreSMTSolver& s) { return s.clauseArena; }
    static int& nextReduce(CoreSMTSolver& s) { return s.nextReduce; }
    static double& garbageFrac(CoreSMTSolver& s) { return s.garbageFrac; }
    static double& randomVarFreq(CoreSMTSolver& s) { return s.randomVarFreq; }
    static int& ccminMode(CoreSMTSolver& s) { return s.ccminMode; }
    static void garbageCollect(CoreSMTSolver& s) { s.garbageCollect(); }
    static int restartNextLimit(CoreSMTSolver& s, int prev) { return s.restartNextLimit(prev); }
    static lbool search(CoreSMTSolver& s, int n) { return s.search(n); }
    static void newDecisionLevel(CoreSMTSolver& s) { s.newDecisionLevel(); }
    static void enqueue(CoreSMTSolver& s, Lit p) { s.uncheckedEnqueue(p); }
    static ClauseRef propagate(CoreSMTSolver& s) { return s.propagate(); }
    static void cancelUntil(CoreSMTSolver& s, int l) { s.cancelUntil(l); }
    static void analyze(CoreSMTSolver& s, ClauseRef c, vec<Lit>& out, int& bt) { s.analyze(c, out, bt); }
    static unsigned computeGlue(CoreSMTSolver& s, vec<Lit> const& ps) { return s.computeGlue(ps); }
    static vec<char>& polarity(CoreSMTSolver& s) { return s.polarity; }
    static vec<char>& decision(CoreSMTSolver& s) { return s.decision; }
    static Lit pickBranchLit(CoreSMTSolver& s) { return s.pickBranchLit(); }
    // Whether the literal value table has two entries per variable, each
    // the value of its literal.
    static bool valueTablesAgree(CoreSMTSolver& s) {
        if (s.litValues.size() != 2 * s.nVars()) return false;
        for (int i = 0; i < s.litValues.size(); i++)
            if (s.litValues[i] != s.value(toLit(i))) return false;
        return true;
    }
};

namespace sattest {

using IntClause = std::vector<int>;
struct Cnf {
    int nVars = 0;
    std::vector<IntClause> clauses;
};

// Whether an assignment (bit i-1 = value of variable i) satisfies every clause.
inline bool satisfies(Cnf const& f, uint32_t bits) {
    for (IntClause const& c : f.clauses) {
        bool sat = false;
        for (int l : c) {
            bool const v = ((bits >> (std::abs(l) - 1)) & 1u) != 0;
            if ((l > 0) == v) {
                sat = true;
                break;
            }
        }
        if (!sat) return false;
    }
    return true;
}

// Brute force over all assignments (at most 22 variables), with extra units.
inline bool bruteForceSat(Cnf const& f, std::vector<int> const& units = {}) {
    Cnf g = f;
    for (int u : units) g.clauses.push_back({u});
    for (uint32_t bits = 0; bits < (1u << f.nVars); bits++)
        if (satisfies(g, bits)) return true;
    return false;
}

// Random k-CNF with distinct variables per clause.
inline Cnf randomCnf(std::mt19937& rng, int nVars, int nClauses, int k) {
    Cnf f;
    f.nVars = nVars;
    std::uniform_int_distribution<int> var(1, nVars);
    std::bernoulli_distribution neg(0.5);
    for (int i = 0; i < nClauses; i++) {
        IntClause c;
        while (static_cast<int>(c.size()) < std::min(k, nVars)) {
            int const v = var(rng);
            bool dup = false;
            for (int l : c) dup = dup || std::abs(l) == v;
            if (!dup) c.push_back(neg(rng) ? -v : v);
        }
        f.clauses.push_back(c);
    }
    return f;
}

// Pigeons p into holes h: unsatisfiable when p > h.
inline Cnf pigeonhole(int p, int h) {
    Cnf f;
    f.nVars = p * h;
    auto x = [h](int i, int j) { return i * h + j + 1; };
    for (int i = 0; i < p; i++) {
        IntClause c;
        for (int j = 0; j < h; j++) c.push_back(x(i, j));
        f.clauses.push_back(c);
    }
    for (int j = 0; j < h; j++)
        for (int a = 0; a < p; a++)
            for (int b = a + 1; b < p; b++) f.clauses.push_back({-x(a, j), -x(b, j)});
    return f;
}

// x1 xor ... xor xn = parity, encoded as a chain through auxiliary
// variables; satisfiable for either parity. With both parities (two chains
// over the same inputs) it is unsatisfiable.
inline void addXorChain(Cnf& f, std::vector<int> const& xs, bool parity) {
    int acc = xs[0];
    for (std::size_t i = 1; i < xs.size(); i++) {
        int const t = ++f.nVars; // t = acc xor xs[i]
        int const a = acc, b = xs[i];
        f.clauses.push_back({-t, a, b});
        f.clauses.push_back({-t, -a, -b});
        f.clauses.push_back({t, -a, b});
        f.clauses.push_back({t, a, -b});
        acc = t;
    }
    f.clauses.push_back({parity ? acc : -acc});
}

// A solver over a theory without solvers, with problem variables bound to
// Boolean terms.
class Harness {
public:
    SMTConfig config;
    Logic logic{QF_BOOL};
    TermMapper tmap{logic};
    testing::TestTheory theory{config, logic};
    THandler thandler{theory, tmap};
    std::unique_ptr<CoreSMTSolver> solver;

    // setup may set options before the engine is built.
    explicit Harness(std::function<void(SMTConfig&)> const& setup = nullptr) {
        if (setup) setup(config);
        solver = std::make_unique<CoreSMTSolver>(config, thandler);
        solver->initialize();
        Lit const t = tmap.getOrCreateLit(logic.getTerm_true());
        Lit const f = tmap.getOrCreateLit(logic.getTerm_false());
        solver->addVar(var(t));
        solver->addVar(var(f));
        solver->addOriginalClause_(vec<Lit>{t});
        solver->addOriginalClause_(vec<Lit>{~f});
    }

    // The SAT literal of DIMACS literal l, creating variables on demand.
    Lit lit(int l) {
        int const v = std::abs(l);
        while (static_cast<int>(vars.size()) < v) {
            std::string const name = "x" + std::to_string(vars.size() + 1);
            Lit const p = tmap.getOrCreateLit(logic.mkBoolVar(name.c_str()));
            solver->addVar(var(p));
            vars.push_back(var(p));
        }
        return mkLit(vars[v - 1], l < 0);
    }
    SatVar satVar(int v) { return var(lit(v)); }

    bool add(IntClause const& c) {
        vec<Lit> ps;
        for (int l : c) ps.push(lit(l));
        return solver->addOriginalClause_(std::move(ps));
    }
    bool addCnf(Cnf const& f) {
        for (int v = 1; v <= f.nVars; v++) lit(v);
        bool ok = true;
        for (IntClause const& c : f.clauses) ok = add(c) && ok;
        return ok;
    }

    // Solves under DIMACS assumptions.
    lbool solve(std::vector<int> const& assumps = {}) {
        vec<Lit> as;
        for (int a : assumps) as.push(lit(a));
        solver->setAssumptions(as);
        solver->conflictBudget = -1;
        solver->propagationBudget = -1;
        return solver->solve_();
    }

    // The model's value of DIMACS variable v (true / false).
    bool modelValue(int v) { return solver->modelValue(satVar(v)) == l_True; }
    // Whether the model satisfies every clause of f (each variable defined).
    bool modelSatisfies(Cnf const& f) {
        for (IntClause const& c : f.clauses) {
            bool sat = false;
            for (int l : c) {
                lbool const v = solver->modelValue(lit(l));
                sat = sat || v == l_True;
            }
            if (!sat) return false;
        }
        return true;
    }

    std::vector<SatVar> vars; // SAT variable of each problem variable
};

} // namespace sattest
} // namespace tallisk
