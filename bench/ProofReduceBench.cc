// Proof reduction with the default settings on the benchmarks of a manifest
// whose expected answers include unsat: the size of every proof graph
// (nodes, and the total length of their clauses) before and after
// transfProofForReduction, and the time of the reduction against the
// solving time.
//
// Usage: bench_ProofReduceBench [MANIFEST [LOGIC,LOGIC,... [CPU-SECONDS]]]
// (defaults ../shared/benchmarks/MANIFEST.tsv, QF_UF,QF_LRA, 60). Each file
// runs in a child process under a CPU-time limit; times are user CPU
// seconds of the check-sat commands with proofs on (parsing excluded) and
// of the reductions. Per file it prints the sums over its unsat answers;
// the summary gives the medians of the per-file reductions and the total
// times.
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
    int ok = 0;                             // 1 when the script ran to its end
    int unsat = 0;                          // unsat answers
    double solve = 0.0;                     // CPU seconds in check-sat
    double reduce = 0.0;                    // CPU seconds in transfProofForReduction
    long nodesBefore = 0, nodesAfter = 0;   // nodes reachable from the sink
    long lengthBefore = 0, lengthAfter = 0; // total clause length of those nodes
};

// Nodes reachable from the sink and their total clause length (the graph
// filled and emptied around the count).
void sizeOf(ProofGraph& g, long& nodes, long& length) {
    g.fillProofGraph();
    std::vector<uint32_t> const order = g.topolSortingTopDown();
    nodes = static_cast<long>(order.size());
    length = 0;
    for (uint32_t id : order) length += static_cast<long>(g.getNode(id)->getClauseSize());
    g.emptyProofGraph();
}

class TimedInterpret : public Interpret {
public:
    Measure m;

    using Interpret::Interpret;

    sstat checkSat() override {
        double const t0 = cpuSeconds();
        sstat const r = Interpret::checkSat();
        m.solve += cpuSeconds() - t0;
        if (r != s_False) return r;
        m.unsat++;
        MainSolver& s = getMainSolver();
        ProofGraph g(s.getConfig(), s.getLogic(), s.getTermMapper());
        g.buildProofGraph(*s.getSMTSolver().getProof());
        long nodes, length;
        sizeOf(g, nodes, length);
        m.nodesBefore += nodes;
        m.lengthBefore += length;
        double const t1 = cpuSeconds();
        g.transfProofForReduction();
        m.reduce += cpuSeconds() - t1;
        sizeOf(g, nodes, length);
        m.nodesAfter += nodes;
        m.lengthAfter += length;
        return r;
    }
};

// Runs the file in a child process; false on a timeout, crash or error, or
// when no answer was unsat.
bool measure(std::string const& path, int cpuLimit, Measure& out) {
    Measure m;
    bool const ok = bench::measureInChild(cpuLimit, m, [&](Measure& child) {
        SMTConfig config;
        char const* msg = nullptr;
        config.setOption(":produce-proofs", SMTOption(1), msg);
        TimedInterpret interp(config);
        interp.m.ok = bench::runToEnd(interp, path) ? 1 : 0;
        child = interp.m;
    });
    if (!ok || m.unsat == 0) return false;
    out = m;
    return true;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t const n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentLess(long before, long after) {
    return before > 0 ? 100.0 * static_cast<double>(before - after) / static_cast<double>(before) : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    bench::ManifestArgs const args = bench::manifestArgs(argc, argv, "QF_UF,QF_LRA");
    int const limit = args.cpuLimit;
    std::vector<bench::BenchFile> benchFiles;
    if (!bench::unsatBenchFiles(args, benchFiles)) return 1;
    std::printf("%-64s %9s %9s %6s %10s %10s %6s %12s %12s %6s\n", "file", "solve s", "reduce s", "r/s", "nodes",
                "after", "-%", "length", "after", "-%");
    std::vector<double> nodeCuts, lengthCuts, timeRatios;
    double totalSolve = 0, totalReduce = 0;
    long totalNodes = 0, totalNodesAfter = 0, totalLength = 0, totalLengthAfter = 0;
    int files = 0, skipped = 0, slower = 0;
    for (bench::BenchFile const& file : benchFiles) {
        Measure m;
        if (!measure(file.path, limit, m)) {
            std::printf("%-64s   (no result within the limit)\n", file.name.c_str());
            skipped++;
            continue;
        }
        double const nodeCut = percentLess(m.nodesBefore, m.nodesAfter);
        double const lengthCut = percentLess(m.lengthBefore, m.lengthAfter);
        double const ratio = m.reduce / std::max(m.solve, 1e-6);
        std::printf("%-64s %9.3f %9.3f %6.2f %10ld %10ld %6.1f %12ld %12ld %6.1f\n", file.name.c_str(), m.solve,
                    m.reduce, ratio, m.nodesBefore, m.nodesAfter, nodeCut, m.lengthBefore, m.lengthAfter, lengthCut);
        std::fflush(stdout);
        nodeCuts.push_back(nodeCut);
        lengthCuts.push_back(lengthCut);
        timeRatios.push_back(ratio);
        if (m.reduce > m.solve) slower++;
        totalSolve += m.solve;
        totalReduce += m.reduce;
        totalNodes += m.nodesBefore;
        totalNodesAfter += m.nodesAfter;
        totalLength += m.lengthBefore;
        totalLengthAfter += m.lengthAfter;
        files++;
    }
    std::printf("\n%d files measured, %d without a result (limit %d CPU s)\n", files, skipped, limit);
    std::printf("median reduction: %.1f%% of the nodes, %.1f%% of the clause length\n", median(nodeCuts),
                median(lengthCuts));
    std::printf("total: %ld -> %ld nodes (-%.1f%%), clause length %ld -> %ld (-%.1f%%)\n", totalNodes, totalNodesAfter,
                percentLess(totalNodes, totalNodesAfter), totalLength, totalLengthAfter,
                percentLess(totalLength, totalLengthAfter));
    std::printf("reduction time: %.3f s against %.3f s of solving (ratio %.2f); median per file %.2f; %d files "
                "where the reduction took longer than solving\n",
                totalReduce, totalSolve, totalReduce / std::max(totalSolve, 1e-6), median(timeRatios), slower);
    return 0;
}
