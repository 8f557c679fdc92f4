// Times solving with ":produce-proofs" against solving without, and the
// proof graph work after each unsat answer (building, then filling and the
// check of the structure and of every resolution step), on the benchmarks of a
// manifest whose expected answers include unsat.
//
// Usage: bench_ProofBench [MANIFEST [LOGIC,LOGIC,... [CPU-SECONDS]]]
// (defaults ../shared/benchmarks/MANIFEST.tsv, QF_UF,QF_LRA, 60). Each run
// is a child process under a CPU-time limit; times are CPU seconds of the
// check-sat commands (parsing excluded). Per file it prints the solving
// times and their ratio, and the graph times against the solving time with
// proofs; totals cover the files both runs finished.
#include "config/SMTConfig.h"
#include "proof/ProofGraph.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tallisk;

double cpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Measure {
    int ok = 0;         // 1 when the script ran to its end
    int unsat = 0;      // unsat answers
    double solve = 0.0; // CPU seconds in check-sat
    double build = 0.0; // building the proof graphs
    double check = 0.0; // filling and checkProof(true)
    long nodes = 0;     // nodes of the graphs built
};

class TimedInterpret : public Interpret {
    bool proofs;

public:
    Measure m;

    TimedInterpret(SMTConfig& config, bool proofs) : Interpret(config), proofs(proofs) {}

    sstat checkSat() override {
        double const t0 = cpuSeconds();
        sstat const r = Interpret::checkSat();
        double const t1 = cpuSeconds();
        m.solve += t1 - t0;
        if (r != s_False) return r;
        m.unsat++;
        if (!proofs) return r;
        MainSolver& s = getMainSolver();
        ProofGraph g(s.getConfig(), s.getLogic(), s.getTermMapper());
        g.buildProofGraph(*s.getSMTSolver().getProof());
        double const t2 = cpuSeconds();
        g.fillProofGraph();
        g.checkProof(true);
        g.emptyProofGraph();
        double const t3 = cpuSeconds();
        m.build += t2 - t1;
        m.check += t3 - t2;
        m.nodes += static_cast<long>(g.countNodes());
        return r;
    }
};

// Runs the file in a child process; false on a timeout, crash or error.
bool measure(std::string const& path, bool proofs, int cpuLimit, Measure& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t const pid = fork();
    if (pid == 0) {
        close(fds[0]);
        struct rlimit lim = {static_cast<rlim_t>(cpuLimit), static_cast<rlim_t>(cpuLimit)};
        setrlimit(RLIMIT_CPU, &lim);
        int const devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        Measure m;
        try {
            SMTConfig config;
            char const* msg = nullptr;
            if (proofs) config.setOption(":produce-proofs", SMTOption(1), msg);
            TimedInterpret interp(config, proofs);
            FILE* in = std::fopen(path.c_str(), "r");
            if (in) {
                m.ok = interp.interpFile(in) == 0 ? 1 : 0;
                std::fclose(in);
            }
            Measure const& got = interp.m;
            m.unsat = got.unsat;
            m.solve = got.solve;
            m.build = got.build;
            m.check = got.check;
            m.nodes = got.nodes;
        } catch (...) {
            m.ok = 0;
        }
        if (write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    Measure m;
    bool const got = pid > 0 && read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (!got || !m.ok) return false;
    out = m;
    return true;
}

std::vector<std::string> split(std::string const& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, sep);) out.push_back(item);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string const manifest = argc > 1 ? argv[1] : "../shared/benchmarks/MANIFEST.tsv";
    std::vector<std::string> const logics = split(argc > 2 ? argv[2] : "QF_UF,QF_LRA", ',');
    int const limit = argc > 3 ? std::atoi(argv[3]) : 60;
    std::ifstream in(manifest);
    if (!in) {
        std::cerr << "no manifest at " << manifest << "\n";
        return 1;
    }
    std::string const base = manifest.substr(0, manifest.find_last_of('/') + 1);
    std::string line;
    std::getline(in, line); // header: file, logic, expected, ...
    std::printf("%-72s %9s %9s %6s %8s %8s %6s %9s\n", "file", "plain s", "proofs s", "ratio", "build s", "check s",
                "b+c/s", "nodes");
    double totalPlain = 0, totalProofs = 0, totalGraph = 0;
    int files = 0, skipped = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> const cols = split(line, '\t');
        if (cols.size() < 3) continue;
        bool wanted = false;
        for (std::string const& l : logics) wanted = wanted || cols[1] == l;
        if (!wanted || cols[2].find("unsat") == std::string::npos) continue;
        std::string const path = base + cols[0];
        Measure plain, withProofs;
        bool const a = measure(path, false, limit, plain);
        bool const b = a && measure(path, true, limit, withProofs);
        if (!a || !b) {
            std::printf("%-72s %9s %9s   (%s)\n", cols[0].c_str(), a ? "" : "-", "-",
                        a ? "no result with proofs within the limit" : "no result within the limit");
            skipped++;
            continue;
        }
        double const graph = withProofs.build + withProofs.check;
        std::printf("%-72s %9.3f %9.3f %6.2f %8.3f %8.3f %6.2f %9ld\n", cols[0].c_str(), plain.solve, withProofs.solve,
                    withProofs.solve / std::max(plain.solve, 1e-6), withProofs.build, withProofs.check,
                    graph / std::max(withProofs.solve, 1e-6), withProofs.nodes);
        std::fflush(stdout);
        totalPlain += plain.solve;
        totalProofs += withProofs.solve;
        totalGraph += graph;
        files++;
    }
    std::printf("\n%d files measured, %d without a result in both runs (limit %d CPU s)\n", files, skipped, limit);
    std::printf("total solving: %.3f s plain, %.3f s with proofs: ratio %.2f\n", totalPlain, totalProofs,
                totalProofs / std::max(totalPlain, 1e-6));
    std::printf("graph building and checking: %.3f s, %.2f of the solving time with proofs\n", totalGraph,
                totalGraph / std::max(totalProofs, 1e-6));
    return 0;
}
