// What the search writes about itself: progress and conflict lines, the
// statistics schedule, the CNF dump, the model check and debugging printers.
#include "sat/CoreSMTSolver.h"

#include "terms/Logic.h"
#include "theory/THandler.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace tallisk {

namespace {
double cpuSeconds() {
    // Only user time (ru_utime) is read, so time spent in the kernel is not part of the result.
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

// The first number in statm is the total program size in pages, so the result is virtual size and
// not resident memory. With 4096-byte pages, 25600 pages give 100 MB. If the file cannot be opened
// or parsed, the result is 0.
double memUsedMB() {
    char name[64];
    std::snprintf(name, sizeof(name), "/proc/%d/statm", static_cast<int>(getpid()));
    FILE* in = std::fopen(name, "rb");
    unsigned long pages = 0;
    if (in != nullptr) {
        if (std::fscanf(in, "%lu", &pages) != 1) pages = 0;
        std::fclose(in);
    }
    return static_cast<double>(pages) * static_cast<double>(getpagesize()) / (1024.0 * 1024.0);
}
} // namespace

void CoreSMTSolver::printProgressLine() {
    // Flushing stdout first keeps this stderr line in order with text printed earlier when both go
    // to the same place.
    std::fflush(stdout);
    double const mem = memUsedMB();
    double const cpu = cpuSeconds();
    std::fprintf(stderr, "; %9d | %8d %8d | %8.3f s | %6.3f MB\n", static_cast<int>(conflicts), learnts.size(),
                 learnts.size(), cpu, mem);
    std::fflush(stderr);
    std::fflush(stderr);
}

void CoreSMTSolver::printConflictLine() {
    // levelStarts[0] is the trail length at which the first decision was made, so it counts the
    // literals fixed at level 0. Without any decision the whole trail belongs to level 0.
    int const units = levelStarts.size() > 0 ? levelStarts[0] : trail.size();
    // Counts are rounded to the nearest thousand: 1499 prints as 1k and 1500 as 2k.
    std::cout << "; conflicts: " << std::setw(5) << std::round(static_cast<double>(conflicts) / 1000) << "k"
              << " learnts: " << std::setw(5) << std::round(learnts.size() / 1000.0) << "k"
              << " clauses: " << std::setw(5) << std::round(clauses.size() / 1000.0) << "k"
              << " units: " << std::setw(5) << units << std::endl;
}

void CoreSMTSolver::learntSizeAdjust() {
    // Counts down one step per call; the code below runs only on the call that reaches zero.
    if (--adjustCount != 0) return;
    // The interval is kept as a double so that its fraction survives repeated growth; only the
    // counter is truncated. An interval of 225 with growth 1.5 becomes 337.5, and the counter
    // starts at 337.
    adjustConflictCountdown *= adjustGrowth;
    adjustCount = static_cast<uint32_t>(adjustConflictCountdown);
    learntLimit *= learntLimitGrowth;
    if (verbose) {
        int const units = levelStarts.size() > 0 ? levelStarts[0] : trail.size();
        std::fprintf(stderr, ";| %9d | %7d %8d %8d | %8d %8d %6.0f | %6.3f %% |\n", static_cast<int>(conflicts),
                     static_cast<int>(decVars) - units, nClauses(), static_cast<int>(clausesLiterals),
                     static_cast<int>(learntLimit), nLearnts(),
                     nLearnts() > 0 ? static_cast<double>(learntsLiterals) / nLearnts() : 0.0,
                     progressEstimate() * 100);
    }
}

// Literals at level i weigh F to the power i, so deep assignments hardly count. With 10 variables,
// 4 literals at level 0 and 3 at level 1, the result is (4 + 0.1 * 3) / 10 = 0.43.
double CoreSMTSolver::progressEstimate() const {
    if (nVars() == 0) return 0.0;
    double progress = 0;
    double const F = 1.0 / nVars();
    for (int i = 0; i <= decisionLevel(); i++) {
        // levelStarts has no entry for level 0, so level i begins at levelStarts[i - 1]; the
        // current level runs to the end of the trail.
        int const beg = i == 0 ? 0 : levelStarts[i - 1];
        int const end = i == decisionLevel() ? trail.size() : levelStarts[i];
        progress += std::pow(F, i) * (end - beg);
    }
    return progress / nVars();
}

void CoreSMTSolver::dumpCNF() {
    char const* const name = "cnf.smt2";
    // The file goes to the working directory and each call overwrites the previous dump.
    std::ofstream out(name, std::ios::out | std::ios::trunc);
    out << "(assert\n(and\n";
    for (ClauseRef cr : clauses) {
        Clause const& c = clauseArena[cr];
        // Mark 1 means the clause is deleted but still listed in `clauses`.
        if (c.mark() == 1) continue;
        std::string line;
        if (c.size() == 0) {
            line = "false";
        } else {
            // A single literal is written bare, without "or". The clause a, not b becomes "(or a
            // (not b))".
            if (c.size() > 1) line = "(or";
            for (int i = 0; i < c.size(); i++) {
                std::string const atom = theoryHandler.getVarName(var(c[i]));
                std::string const lit = sign(c[i]) ? "(not " + atom + ")" : atom;
                line += c.size() > 1 ? " " + lit : lit;
            }
            if (c.size() > 1) line += ")";
        }
        out << line << "\n";
    }
    out << "))\n(check-sat)\n(exit)\n";
    out.close();
    std::cerr << "[Dumped " << name << "]" << std::endl;
}

bool CoreSMTSolver::verifyModel() {
    bool allSatisfied = true;
    for (ClauseRef cr : clauses) {
        Clause const& c = clauseArena[cr];
        bool sat = false;
        for (int i = 0; i < c.size() && !sat; i++) {
            SatVar const v = var(c[i]);
            // Code 0 is true and code 1 is false, so a literal holds exactly when the code equals
            // its sign. A variable that is undefined or beyond the model does not satisfy
            // anything.
            sat = v < model.size() && !model[v].isUndef() && model[v].code() == static_cast<uint8_t>(sign(c[i]));
        }
        if (sat) continue;
        // The loop goes on after a failure so that every unsatisfied clause is reported.
        allSatisfied = false;
        reportUnsatisfiedClause(c);
    }
    return allSatisfied;
}

// Prints the raw literals first and then the same clause as one term, built through mkNot and mkOr
// in the shared Logic object.
void CoreSMTSolver::reportUnsatisfiedClause(Clause const& c) {
    std::fflush(stdout);
    std::cerr << "unsatisfied clause: " << std::flush;
    Logic& logic = theoryHandler.getLogic();
    vec<PTRef> args;
    for (int i = 0; i < c.size(); i++) {
        std::fflush(stdout);
        std::cerr << c[i] << std::flush;
        std::cerr << " ";
        PTRef const t = theoryHandler.varToTerm(var(c[i]));
        args.push(sign(c[i]) ? logic.mkNot(t) : t);
    }
    PTRef const disj = logic.mkOr(std::move(args));
    std::cerr << "; " << logic.printTerm_(disj, false, false);
    std::fflush(stdout);
    std::cerr << std::endl;
}

// Literals appear in assignment order, oldest first, each followed by its term.
void CoreSMTSolver::printTrail() {
    Logic& logic = theoryHandler.getLogic();
    for (Lit p : trail) {
        std::fflush(stdout);
        std::cerr << p << std::flush;
        std::cerr << " " << (sign(p) ? "not " : "") << logic.printTerm_(theoryHandler.varToTerm(var(p)), false, false)
                  << "\n";
    }
}

// Writes to stdout, unlike printTrail and reportUnsatisfiedClause, which write to stderr.
void CoreSMTSolver::printClause(Clause& c) {
    for (int i = 0; i < c.size(); i++) std::cout << c[i] << " ";
    std::cout << "\n";
}

void CoreSMTSolver::printClause(ClauseRef cr) { printClause(clauseArena[cr]); }

// Recounts the literals of all clauses with mark 0 and compares the sum with the running counter
// clausesLiterals. It prints only on a difference and leaves the counter as it is.
void CoreSMTSolver::checkLiteralCount() {
    int64_t cnt = 0;
    for (ClauseRef cr : clauses) {
        Clause const& c = clauseArena[cr];
        if (c.mark() == 0) cnt += c.size();
    }
    if (clausesLiterals != cnt)
        std::fprintf(stderr, "literal count: %d, real value = %d\n", static_cast<int>(clausesLiterals),
                     static_cast<int>(cnt));
}

} // namespace tallisk
