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
#include "config/SMTConfig.h"
#include "proof/ProofGraph.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Runs the file in a child process; false on a timeout, crash or error.
bool measure(std::string const& path, int cpuLimit, Measure& out) {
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
            config.setOption(":produce-proofs", SMTOption(1), msg);
            TimedInterpret interp(config);
            FILE* in = std::fopen(path.c_str(), "r");
            if (in) {
                interp.m.ok = interp.interpFile(in) == 0 ? 1 : 0;
                std::fclose(in);
            }
            m = interp.m;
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
    if (!got || !m.ok || m.unsat == 0) return false;
    out = m;
    return true;
}

std::vector<std::string> split(std::string const& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, sep);) out.push_back(item);
    return out;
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
    std::printf("%-64s %9s %9s %6s %10s %10s %6s %12s %12s %6s\n", "file", "solve s", "reduce s", "r/s", "nodes",
                "after", "-%", "length", "after", "-%");
    std::vector<double> nodeCuts, lengthCuts, timeRatios;
    double totalSolve = 0, totalReduce = 0;
    long totalNodes = 0, totalNodesAfter = 0, totalLength = 0, totalLengthAfter = 0;
    int files = 0, skipped = 0, slower = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> const cols = split(line, '\t');
        if (cols.size() < 3) continue;
        bool wanted = false;
        for (std::string const& l : logics) wanted = wanted || cols[1] == l;
        if (!wanted || cols[2].find("unsat") == std::string::npos) continue;
        Measure m;
        if (!measure(base + cols[0], limit, m)) {
            std::printf("%-64s   (no result within the limit)\n", cols[0].c_str());
            skipped++;
            continue;
        }
        double const nodeCut = percentLess(m.nodesBefore, m.nodesAfter);
        double const lengthCut = percentLess(m.lengthBefore, m.lengthAfter);
        double const ratio = m.reduce / std::max(m.solve, 1e-6);
        std::printf("%-64s %9.3f %9.3f %6.2f %10ld %10ld %6.1f %12ld %12ld %6.1f\n", cols[0].c_str(), m.solve, m.reduce,
                    ratio, m.nodesBefore, m.nodesAfter, nodeCut, m.lengthBefore, m.lengthAfter, lengthCut);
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
