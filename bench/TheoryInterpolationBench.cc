// Times theory interpolation on the unsat benchmarks of a manifest: solving
// with ":produce-interpolants" against solving without, building the proof
// graph, and interpolating every theory leaf of the proof with each theory
// algorithm, for the split of the assertions into their first half (A) and
// the rest (B). A theory leaf is interpolated as the proof's interpolation
// does it: its negated clause is asserted to a theory handler until the
// conflict, whose atoms are labelled by their partitions (shared ones B).
//
// Usage: bench_TheoryInterpolationBench [MANIFEST [LOGIC,LOGIC,... [CPU-SECONDS]]]
// (defaults ../shared/benchmarks/MANIFEST.tsv, QF_UF,QF_LRA,QF_LIA, 60).
// Each run is a child process under a CPU-time limit; times are CPU seconds.
// Per file it prints the solving times, the graph time, the number of theory
// leaves, and per algorithm the interpolation time and the summed DAG size of
// the leaf interpolants; per logic the totals and the ratio of solving with
// interpolation plus graph plus leaf interpolation to plain solving.
#include "BenchSupport.h"
#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "interpolation/TermColorInfo.h"
#include "proof/ProofGraph.h"
#include "smtlib/Interpret.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "theory/LATHandler.h"
#include "theory/UFTHandler.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tallisk;
using bench::cpuSeconds;

// The algorithms measured: an option keyword with its value.
struct Algorithm {
    char const* name;
    char const* option;
    int value;
};
constexpr Algorithm eufAlgorithms[] = {{"euf0", ":interpolation-euf-algorithm", 0},
                                       {"euf2", ":interpolation-euf-algorithm", 2},
                                       {"euf3", ":interpolation-euf-algorithm", 3}};
constexpr Algorithm laAlgorithms[] = {{"farkas", ":interpolation-lra-algorithm", 0},
                                      {"dual", ":interpolation-lra-algorithm", 2},
                                      {"flex1/2", ":interpolation-lra-algorithm", 3},
                                      {"decomp", ":interpolation-lra-algorithm", 4},
                                      {"dualdec", ":interpolation-lra-algorithm", 5}};
constexpr int maxAlgorithms = 5;

struct Measure {
    int ok = 0;             // 1 when the script ran to its end
    int unsat = 0;          // unsat answers
    double solve = 0.0;     // CPU seconds in check-sat
    double graph = 0.0;     // building the proof graphs
    long leaves = 0;        // theory leaves interpolated
    long skippedLeaves = 0; // theory leaves with an atom of no partition
    double itp[maxAlgorithms] = {};
    long size[maxAlgorithms] = {};
};

long dagSize(Logic& logic, PTRef root) {
    std::set<PTRef> seen;
    std::vector<PTRef> todo{root};
    while (!todo.empty()) {
        PTRef const t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        for (PTRef a : logic.getPterm(t)) todo.push_back(a);
    }
    return static_cast<long>(seen.size());
}

class TimedInterpret : public Interpret {
    bool interpolate;
    bool euf;

public:
    Measure m;

    TimedInterpret(SMTConfig& config, bool interpolate, bool euf)
        : Interpret(config), interpolate(interpolate), euf(euf) {}

    // A theory handler of its own, as the proof's interpolation uses one.
    std::unique_ptr<TSolverHandler> makeHandler(MainSolver& s) {
        if (euf) return std::make_unique<UFTHandler>(s.getConfig(), s.getLogic());
        return std::make_unique<LATHandler>(s.getConfig(), static_cast<ArithLogic&>(s.getLogic()));
    }

    sstat checkSat() override {
        double const t0 = cpuSeconds();
        sstat const r = Interpret::checkSat();
        double const t1 = cpuSeconds();
        m.solve += t1 - t0;
        if (r != s_False) return r;
        m.unsat++;
        if (!interpolate) return r;
        MainSolver& s = getMainSolver();
        ProofGraph g(s.getConfig(), s.getLogic(), s.getTermMapper());
        g.buildProofGraph(*s.getSMTSolver().getProof());
        m.graph += cpuSeconds() - t1;
        PartitionManager& pm = s.getPartitionManager();
        PartitionMask mask(0);
        uint32_t const n = s.getInsertedFormulasCount();
        for (uint32_t i = 0; i < std::max<uint32_t>(1, n / 2); i++) setbit(mask, i);
        Algorithm const* algs = euf ? eufAlgorithms : laAlgorithms;
        int const count = euf ? 3 : 5;
        std::unique_ptr<TSolverHandler> h = makeHandler(s);
        TermMapper& tmap = s.getTermMapper();
        Logic& logic = s.getLogic();
        for (uint32_t id : g.getLeavesIds()) {
            ProofNode* node = g.getNode(id);
            if (node == nullptr || node->type != CLA_THEORY || !node->hasClause()) continue;
            std::map<PTRef, icolor_t> labels;
            bool masked = true;
            for (Lit l : *node->clause) {
                PTRef const atom = tmap.varToTerm(var(l));
                PartitionMask const* p = pm.getPartitionInfo().findIPartitions(atom);
                icolor_t const c = p == nullptr ? I_UNDEF : maskColor(*p, mask);
                if (c == I_UNDEF) masked = false;
                labels.emplace(atom, c == I_AB ? I_B : c);
                h->declareAtom(atom);
            }
            if (!masked) {
                m.skippedLeaves++;
                continue;
            }
            for (int k = 0; k < count; k++) {
                char const* msg = nullptr;
                s.getConfig().setOption(algs[k].option, SMTOption(algs[k].value), msg);
                unsigned pushed = 0;
                bool conflict = false;
                for (Lit l : *node->clause) {
                    pushed++;
                    if (!h->assertLit(PtAsgn(tmap.varToTerm(var(l)), sign(l) ? l_True : l_False))) {
                        conflict = true;
                        break;
                    }
                }
                if (!conflict) conflict = h->check(true) == TheoryCheckResult::Conflict;
                if (conflict) {
                    double const a = cpuSeconds();
                    PTRef const itp = h->getInterpolant(mask, &labels, pm);
                    m.itp[k] += cpuSeconds() - a;
                    m.size[k] += dagSize(logic, itp);
                }
                for (TSolver* solver : h->getSolverSchedule()) solver->popBacktrackPoints(pushed);
                if (k == 0 && conflict) m.leaves++;
            }
        }
        return r;
    }
};

// Runs the file in a child process; false on a timeout, crash or error.
bool measure(std::string const& path, bool interpolate, bool euf, int cpuLimit, Measure& out) {
    return bench::measureInChild(cpuLimit, out, [&](Measure& m) {
        SMTConfig config;
        char const* msg = nullptr;
        if (interpolate) config.setOption(":produce-interpolants", SMTOption(1), msg);
        TimedInterpret interp(config, interpolate, euf);
        bool const ok = bench::runToEnd(interp, path);
        m = interp.m;
        m.ok = ok ? 1 : 0;
    });
}

struct Totals {
    int files = 0, skipped = 0;
    double plain = 0, solve = 0, graph = 0;
    long leaves = 0, skippedLeaves = 0;
    double itp[maxAlgorithms] = {};
    long size[maxAlgorithms] = {};
};

} // namespace

int main(int argc, char** argv) {
    bench::ManifestArgs const args = bench::manifestArgs(argc, argv, "QF_UF,QF_LRA,QF_LIA");
    int const limit = args.cpuLimit;
    std::vector<bench::BenchFile> files;
    if (!bench::unsatBenchFiles(args, files)) return 1;
    std::map<std::string, Totals> totals;
    for (bench::BenchFile const& file : files) {
        bool const euf = file.logic == "QF_UF";
        Algorithm const* algs = euf ? eufAlgorithms : laAlgorithms;
        int const count = euf ? 3 : 5;
        Totals& t = totals[file.logic];
        std::string const& path = file.path;
        Measure plain, itp;
        bool const a = measure(path, false, euf, limit, plain);
        bool const b = a && measure(path, true, euf, limit, itp);
        if (!a || !b) {
            std::printf("%-64s (%s)\n", file.name.c_str(),
                        a ? "no result with interpolation within the limit" : "no result within the limit");
            t.skipped++;
            continue;
        }
        std::printf("%-64s plain %8.3f  itp-on %8.3f  graph %7.3f  leaves %6ld (%ld skipped)", file.name.c_str(),
                    plain.solve, itp.solve, itp.graph, itp.leaves, itp.skippedLeaves);
        for (int k = 0; k < count; k++) std::printf("  %s %.3f/%ld", algs[k].name, itp.itp[k], itp.size[k]);
        std::printf("\n");
        std::fflush(stdout);
        t.files++;
        t.plain += plain.solve;
        t.solve += itp.solve;
        t.graph += itp.graph;
        t.leaves += itp.leaves;
        t.skippedLeaves += itp.skippedLeaves;
        for (int k = 0; k < count; k++) t.itp[k] += itp.itp[k], t.size[k] += itp.size[k];
    }
    std::printf("\nper logic (CPU s; ratio = (solving with interpolation + graph + leaf interpolants) / plain "
                "solving; size = mean DAG size per leaf interpolant)\n");
    for (auto const& [logic, t] : totals) {
        bool const euf = logic == "QF_UF";
        Algorithm const* algs = euf ? eufAlgorithms : laAlgorithms;
        int const count = euf ? 3 : 5;
        std::printf("%s: %d files (%d without result), plain %.3f, itp-on %.3f (%.2fx), graph %.3f, %ld leaves (%ld "
                    "skipped)\n",
                    logic.c_str(), t.files, t.skipped, t.plain, t.solve, t.solve / std::max(t.plain, 1e-6), t.graph,
                    t.leaves, t.skippedLeaves);
        for (int k = 0; k < count; k++)
            std::printf("  %-8s leaf interpolants %.3f s, ratio %.2f, size %.1f\n", algs[k].name, t.itp[k],
                        (t.solve + t.graph + t.itp[k]) / std::max(t.plain, 1e-6),
                        t.leaves > 0 ? static_cast<double>(t.size[k]) / static_cast<double>(t.leaves) : 0.0);
    }
    return 0;
}
