// Times the core search on generated CNF (random 3-SAT near the threshold,
// pigeonhole) or on DIMACS files given as arguments, and prints per instance
// the answer, the time, conflicts, propagations and propagations per second.
//
// Usage: bench_CoreSMTSolverBench [file.cnf ...]
#include "BoolTheory.h"
#include "cnf/TermMapper.h"
#include "config/SMTConfig.h"
#include "sat/CoreSMTSolver.h"
#include "solver/Theory.h"
#include "terms/Logic.h"
#include "theory/THandler.h"
#include "theory/TSolverHandler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tallisk;
using Cnf = std::vector<std::vector<int>>;

using bench::BoolTheory;

// Literal l stands for lits[|l| - 1], so nVars must be at least the largest variable number in
// cnf. The clock starts after the variables exist, so the time covers adding the clauses and
// searching, not the set-up.
void run(char const* name, int nVars, Cnf const& cnf) {
    SMTConfig config;
    Logic logic(QF_BOOL);
    TermMapper tmap(logic);
    BoolTheory theory(config, logic);
    THandler thandler(theory, tmap);
    CoreSMTSolver solver(config, thandler);
    solver.initialize();
    std::vector<Lit> lits;
    for (int v = 0; v < nVars; v++) {
        std::string const n = "v" + std::to_string(v + 1);
        Lit const p = tmap.getOrCreateLit(logic.mkBoolVar(n.c_str()));
        solver.addVar(var(p));
        lits.push_back(p);
    }
    auto const start = std::chrono::steady_clock::now();
    bool ok = true;
    for (auto const& c : cnf) {
        vec<Lit> ps;
        // With DIMACS numbering, 3 becomes lits[2] and -3 becomes ~lits[2]; a 0 must not occur
        // here.
        for (int l : c) ps.push(l > 0 ? lits[l - 1] : ~lits[-l - 1]);
        // The call stands left of && so that every clause is still added after one has returned
        // false, while ok stays false.
        ok = solver.addOriginalClause_(std::move(ps)) && ok;
    }
    solver.setAssumptions(vec<Lit>{});
    // A false ok means that adding the clauses already failed, so the answer is unsat without a
    // search.
    lbool const r = ok ? solver.solve_() : l_False;
    double const secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-28s %-5s %8.3f s %10llu confl %12llu props %8.2f Mprops/s\n", name,
                r == l_True ? "sat" : (r == l_False ? "unsat" : "undef"), secs,
                static_cast<unsigned long long>(solver.conflicts), static_cast<unsigned long long>(solver.propagations),
                solver.propagations / secs / 1e6);
}

// Gives m clauses over three distinct variables each, with random signs. n must be at least 3, or
// the redraw loop below would never end.
Cnf random3Sat(std::mt19937& rng, int n, int m) {
    Cnf f;
    std::uniform_int_distribution<int> v(1, n);
    for (int i = 0; i < m; i++) {
        std::vector<int> c;
        while (c.size() < 3) {
            int const x = v(rng);
            bool dup = false;
            for (int l : c) dup = dup || std::abs(l) == x;
            if (!dup) c.push_back((rng() & 1) ? x : -x);
        }
        f.push_back(c);
    }
    return f;
}

// Unsatisfiable when p > h: p clauses put each pigeon in some hole, and h * p * (p - 1) / 2
// clauses keep each pair out of the same hole. For p = 9 and h = 8 that is 9 + 288 clauses over 72
// variables.
Cnf pigeonhole(int p, int h) {
    Cnf f;
    // Numbers pigeon i in hole j from 1, row by row: with h = 8, x(1, 0) is 9.
    auto x = [h](int i, int j) { return i * h + j + 1; };
    for (int i = 0; i < p; i++) {
        std::vector<int> c;
        for (int j = 0; j < h; j++) c.push_back(x(i, j));
        f.push_back(c);
    }
    for (int j = 0; j < h; j++)
        for (int a = 0; a < p; a++)
            for (int b = a + 1; b < p; b++) f.push_back({-x(a, j), -x(b, j)});
    return f;
}

// Appends to f and returns false only when the file cannot be opened.
bool readDimacs(char const* file, int& nVars, Cnf& f) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    // Declared outside the line loop because a clause ends at its 0, not at the line end, and may
    // span lines.
    std::vector<int> c;
    nVars = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == 'c' || line[0] == '%') continue;
        if (line[0] == 'p') {
            std::istringstream s(line);
            std::string p, cnf;
            // Only the variable count is used; the clause count is left unread.
            s >> p >> cnf >> nVars;
            continue;
        }
        std::istringstream s(line);
        int l;
        while (s >> l) {
            if (l == 0) {
                f.push_back(c);
                c.clear();
            } else {
                c.push_back(l);
                // Raises a header count that is too low, since run indexes its literals by
                // variable number.
                if (std::abs(l) > nVars) nVars = std::abs(l);
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        for (int i = 1; i < argc; i++) {
            int n = 0;
            Cnf f;
            if (!readDimacs(argv[i], n, f)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 1;
            }
            run(argv[i], n, f);
        }
        return 0;
    }
    // One generator feeds all instances in turn, so changing the sizes or their order changes the
    // later formulas too.
    std::mt19937 rng(12345);
    for (int n : {200, 250, 300, 350}) {
        for (int k = 0; k < 3; k++) {
            std::string const name = "random3sat-" + std::to_string(n) + "-" + std::to_string(k);
            run(name.c_str(), n, random3Sat(rng, n, static_cast<int>(n * 4.26)));
        }
    }
    for (int h : {8, 9}) {
        std::string const name = "pigeonhole-" + std::to_string(h + 1) + "-" + std::to_string(h);
        run(name.c_str(), (h + 1) * h, pigeonhole(h + 1, h));
    }
    return 0;
}
