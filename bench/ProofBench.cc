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
#include "BenchSupport.h"
#include "config/SMTConfig.h"
#include "proof/ProofGraph.h"
#include "smtlib/Interpret.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace tallisk;
using bench::cpuSeconds;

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
    return bench::measureInChild(cpuLimit, out, [&](Measure& m) {
        SMTConfig config;
        char const* msg = nullptr;
        if (proofs) config.setOption(":produce-proofs", SMTOption(1), msg);
        TimedInterpret interp(config, proofs);
        bool const ok = bench::runToEnd(interp, path);
        m = interp.m;
        m.ok = ok ? 1 : 0;
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::ManifestArgs const args = bench::manifestArgs(argc, argv, "QF_UF,QF_LRA");
    int const limit = args.cpuLimit;
    std::vector<bench::BenchFile> files;
    if (!bench::unsatBenchFiles(args, files)) return 1;
    std::printf("%-72s %9s %9s %6s %8s %8s %6s %9s\n", "file", "plain s", "proofs s", "ratio", "build s", "check s",
                "b+c/s", "nodes");
    double totalPlain = 0, totalProofs = 0, totalGraph = 0;
    int measured = 0, skipped = 0;
    for (bench::BenchFile const& file : files) {
        std::string const& path = file.path;
        Measure plain, withProofs;
        bool const a = measure(path, false, limit, plain);
        bool const b = a && measure(path, true, limit, withProofs);
        if (!a || !b) {
            std::printf("%-72s %9s %9s   (%s)\n", file.name.c_str(), a ? "" : "-", "-",
                        a ? "no result with proofs within the limit" : "no result within the limit");
            skipped++;
            continue;
        }
        double const graph = withProofs.build + withProofs.check;
        std::printf("%-72s %9.3f %9.3f %6.2f %8.3f %8.3f %6.2f %9ld\n", file.name.c_str(), plain.solve,
                    withProofs.solve, withProofs.solve / std::max(plain.solve, 1e-6), withProofs.build,
                    withProofs.check, graph / std::max(withProofs.solve, 1e-6), withProofs.nodes);
        std::fflush(stdout);
        totalPlain += plain.solve;
        totalProofs += withProofs.solve;
        totalGraph += graph;
        measured++;
    }
    std::printf("\n%d files measured, %d without a result in both runs (limit %d CPU s)\n", measured, skipped, limit);
    std::printf("total solving: %.3f s plain, %.3f s with proofs: ratio %.2f\n", totalPlain, totalProofs,
                totalProofs / std::max(totalPlain, 1e-6));
    std::printf("graph building and checking: %.3f s, %.2f of the solving time with proofs\n", totalGraph,
                totalGraph / std::max(totalProofs, 1e-6));
    return 0;
}
