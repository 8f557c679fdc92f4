// SAT benchmark: reads a DIMACS CNF file and runs the default engine
// (SimpSMTSolver with the default configuration) on it, as a main solver
// would for a pure Boolean problem, over a theory without solvers.
//
// Usage: bench_SatBench [--simp] FILE.cnf
//   --simp  preprocess first (subsumption, elimination), as with
//           ":incremental" 0; by default nothing is preprocessed, as with
//           ":incremental" absent.
// Prints the answer ("sat" / "unsat" / "unknown"), the times of reading and
// solving, the search statistics and the propagations per second; a model is
// checked against every clause of the file. Exit status: 10 sat, 20 unsat,
// 0 unknown, 1 on errors (also for a model that fails the check).
#include "BoolTheory.h"
#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "sat/SimpSMTSolver.h"
#include "solver/Theory.h"
#include "terms/Logic.h"
#include "theory/THandler.h"
#include "theory/TSolverHandler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tallisk;

using bench::BoolTheory;

struct Dimacs {
    int nVars = 0;
    std::vector<std::vector<int>> clauses;
};

// Reads "p cnf V C", comment lines ("c ...") and clauses ended by 0, which
// may span lines. Variables beyond V extend V.
Dimacs readDimacs(std::istream& in) {
    Dimacs f;
    std::string line;
    std::vector<int> current;
    bool header = false;
    while (std::getline(in, line)) {
        std::size_t const first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == 'c' || line[first] == '%') continue;
        if (line[first] == 'p') {
            std::istringstream hs(line.substr(first + 1));
            std::string fmt;
            long vars = -1, cls = -1;
            if (!(hs >> fmt >> vars >> cls) || fmt != "cnf" || vars < 0 || cls < 0 || vars > 100000000)
                throw std::runtime_error("bad problem line: " + line);
            f.nVars = static_cast<int>(vars);
            f.clauses.reserve(static_cast<std::size_t>(cls));
            header = true;
            continue;
        }
        if (!header) throw std::runtime_error("clause before the problem line");
        std::istringstream ls(line);
        long lit;
        std::string tok;
        while (ls >> tok) {
            char* end = nullptr;
            lit = std::strtol(tok.c_str(), &end, 10);
            if (*end != '\0' || lit < -100000000 || lit > 100000000) throw std::runtime_error("bad literal: " + tok);
            if (lit == 0) {
                f.clauses.push_back(current);
                current.clear();
            } else {
                current.push_back(static_cast<int>(lit));
                f.nVars = std::max(f.nVars, static_cast<int>(std::labs(lit)));
            }
        }
    }
    if (!current.empty()) f.clauses.push_back(current);
    return f;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
    bool simp = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--simp") == 0)
            simp = true;
        else if (path == nullptr)
            path = argv[i];
        else
            path = "";
    }
    if (path == nullptr || *path == '\0') {
        std::fprintf(stderr, "usage: %s [--simp] FILE.cnf\n", argv[0]);
        return 1;
    }

    try {
        auto const t0 = std::chrono::steady_clock::now();
        std::ifstream in(path);
        if (!in) throw std::runtime_error(std::string("cannot open ") + path);
        Dimacs const f = readDimacs(in);

        SMTConfig config;
        Logic logic(QF_BOOL);
        TermMapper tmap(logic);
        BoolTheory theory(config, logic);
        THandler thandler(theory, tmap);
        SimpSMTSolver solver(config, thandler);
        solver.initialize();

        // As a main solver: variables 0 and 1 are true and false.
        pair<unsigned, unsigned> refs{ClauseRef_Undef, ClauseRef_Undef};
        solver.addOriginalSMTClause(vec<Lit>{tmap.getOrCreateLit(logic.getTerm_true())}, refs);
        solver.addOriginalSMTClause(vec<Lit>{~tmap.getOrCreateLit(logic.getTerm_false())}, refs);
        std::vector<Lit> lits(static_cast<std::size_t>(f.nVars) + 1, Lit_Undef);
        for (int v = 1; v <= f.nVars; v++) {
            std::string const name = "x" + std::to_string(v);
            lits[v] = tmap.getOrCreateLit(logic.mkBoolVar(name.c_str()));
        }
        bool consistent = true;
        for (auto const& c : f.clauses) {
            vec<Lit> ps;
            for (int l : c) ps.push(l > 0 ? lits[l] : ~lits[-l]);
            if (!solver.addOriginalSMTClause(std::move(ps), refs)) {
                consistent = false;
                break;
            }
        }
        auto const t1 = std::chrono::steady_clock::now();

        lbool result = l_False;
        if (consistent) {
            solver.setAssumptions(vec<Lit>());
            solver.conflictBudget = -1;
            solver.propagationBudget = -1;
            result = solver.solve_(simp, !simp);
        }
        auto const t2 = std::chrono::steady_clock::now();

        bool modelOk = true;
        if (result == l_True) {
            for (auto const& c : f.clauses) {
                bool sat = false;
                for (int l : c) sat = sat || solver.modelValue(l > 0 ? lits[l] : ~lits[-l]) == l_True;
                if (!sat) {
                    modelOk = false;
                    break;
                }
            }
        }

        double const solveTime = seconds(t1, t2);
        std::printf("result: %s\n", result == l_True ? "sat" : result == l_False ? "unsat" : "unknown");
        std::printf("vars: %d clauses: %zu\n", f.nVars, f.clauses.size());
        std::printf("read time: %.3f s\n", seconds(t0, t1));
        std::printf("solve time: %.3f s\n", solveTime);
        std::printf(
            "conflicts: %llu decisions: %llu propagations: %llu\n", static_cast<unsigned long long>(solver.conflicts),
            static_cast<unsigned long long>(solver.decisions), static_cast<unsigned long long>(solver.propagations));
        std::printf("propagations/s: %.0f\n", solveTime > 0 ? solver.propagations / solveTime : 0.0);
        if (simp) std::printf("eliminated: %d\n", solver.eliminatedVarCount);
        if (result == l_True) std::printf("model: %s\n", modelOk ? "ok" : "FAILS A CLAUSE");
        if (!modelOk) return 1;
        return result == l_True ? 10 : result == l_False ? 20 : 0;
    } catch (std::exception const& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    } catch (OutOfMemoryException const&) {
        std::fprintf(stderr, "error: out of memory\n");
        return 1;
    }
}
