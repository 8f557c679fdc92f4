// Times Craig interpolation over the unsat benchmarks of a manifest: solving
// with ":produce-interpolants" against solving without, and, at every unsat
// answer, the time to the interpolant (building the interpolation context
// and computing the interpolant) and its size in DAG nodes for each of the
// six labelled systems, with the assertions split into their first half (A)
// and the rest (B).
//
// Usage: bench_InterpolationContextBench [MANIFEST [LOGIC,LOGIC,...
// [CPU-SECONDS]]] (defaults ../shared/benchmarks/MANIFEST.tsv, QF_UF, 60).
// Every run is a child process under a CPU-time limit; times are CPU
// seconds. Per file it prints the two solving times, their ratio, and per
// system the interpolation time and the DAG size; at the end the totals
// over the files where everything finished, with the ratio of solving with
// interpolation to solving without, and of the interpolation time (per
// system, mean) to the solving time with interpolation.
#include "BenchSupport.h"
#include "config/SMTConfig.h"
#include "interpolation/InterpolationContext.h"
#include "smtlib/Interpret.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tallisk;

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void setInt(SMTConfig& config, char const* name, int value) {
    char const* msg = nullptr;
    config.setOption(name, SMTOption(value), msg);
}

// Distinct terms below t.
std::size_t dagSize(Logic& logic, PTRef t) {
    std::set<PTRef> seen;
    std::vector<PTRef> todo{t};
    while (!todo.empty()) {
        PTRef const u = todo.back();
        todo.pop_back();
        if (!seen.insert(u).second) continue;
        for (PTRef a : logic.getPterm(u)) todo.push_back(a);
    }
    return seen.size();
}

struct Measures {
    double solve = 0.;
    double itp[6] = {0, 0, 0, 0, 0, 0};
    std::size_t size[6] = {0, 0, 0, 0, 0, 0};
    int unsat = 0;
};

class TimingInterpret : public Interpret {
public:
    Measures m;
    bool interpolate;

    TimingInterpret(SMTConfig& config, bool interpolate) : Interpret(config), interpolate(interpolate), cfg(config) {}

    sstat checkSat() override {
        double const start = cpuSeconds();
        sstat const r = getMainSolver().check();
        m.solve += cpuSeconds() - start;
        std::cout << (r == s_True ? "sat" : r == s_False ? "unsat" : "unknown") << '\n';
        if (r == s_False && interpolate) measureInterpolants();
        return r;
    }

private:
    SMTConfig& cfg;

    void measureInterpolants() {
        MainSolver& solver = getMainSolver();
        std::vector<uint32_t> indices;
        for (std::size_t level = 0; level <= solver.getAssertionLevel(); level++)
            for (uint32_t i : solver.getPartitionIndicesAtLevel(level)) indices.push_back(i);
        PartitionMask mask;
        for (std::size_t i = 0; i < (indices.size() + 1) / 2; i++) setbit(mask, indices[i]);
        m.unsat++;
        for (int algo = 0; algo < 6; algo++) {
            setInt(cfg, ":interpolation-bool-algorithm", algo);
            double const start = cpuSeconds();
            std::unique_ptr<InterpolationContext> ctx = solver.getInterpolationContext();
            vec<PTRef> out;
            ctx->getSingleInterpolant(out, mask);
            m.itp[algo] += cpuSeconds() - start;
            m.size[algo] += dagSize(solver.getLogic(), out[0]);
        }
    }
};

// Runs the file in this process and writes one result line to fd.
void runChild(std::string const& path, bool interpolate, int fd) {
    SMTConfig config;
    if (interpolate) setInt(config, ":produce-interpolants", 1);
    TimingInterpret interp(config, interpolate);
    std::ostringstream line;
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in) {
        line << "error cannot-open\n";
    } else {
        try {
            std::streambuf* old = std::cout.rdbuf();
            std::ostringstream discard;
            std::cout.rdbuf(discard.rdbuf());
            interp.interpFile(in);
            std::cout.rdbuf(old);
            line << "ok " << interp.m.solve << ' ' << interp.m.unsat;
            for (int k = 0; k < 6; k++) line << ' ' << interp.m.itp[k] << ' ' << interp.m.size[k];
            line << '\n';
        } catch (std::exception const& e) {
            line << "error " << e.what() << '\n';
        }
        std::fclose(in);
    }
    std::string const s = line.str();
    ssize_t w = write(fd, s.data(), s.size());
    (void)w;
}

// The result line of one child run, or "timeout"/"crash".
std::string runLimited(std::string const& path, bool interpolate, int cpuLimit) {
    int fds[2];
    if (pipe(fds) != 0) return "error pipe";
    pid_t const pid = fork();
    if (pid == 0) {
        close(fds[0]);
        rlimit lim{static_cast<rlim_t>(cpuLimit), static_cast<rlim_t>(cpuLimit) + 1};
        setrlimit(RLIMIT_CPU, &lim);
        runChild(path, interpolate, fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL ? "timeout" : "crash";
    return out.empty() ? "crash" : out;
}

std::vector<std::string> split(std::string const& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r' && c != '\n') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    bench::ManifestArgs const args = bench::manifestArgs(argc, argv, "QF_UF");
    int const limit = args.cpuLimit;
    std::vector<bench::BenchFile> benchFiles;
    if (!bench::unsatBenchFiles(args, benchFiles)) return 1;
    std::printf("%-60s %8s %8s %6s", "file", "off s", "on s", "on/off");
    for (int k = 0; k < 6; k++) std::printf("  itp%d s   size%d", k, k);
    std::printf("\n");
    double totOff = 0, totOn = 0, totItp[6] = {0, 0, 0, 0, 0, 0};
    std::size_t totSize[6] = {0, 0, 0, 0, 0, 0};
    int files = 0, skipped = 0;
    for (bench::BenchFile const& file : benchFiles) {
        std::string const& path = file.path;
        std::string const off = runLimited(path, false, limit);
        std::string const on = runLimited(path, true, limit);
        std::string const name = file.name.size() > 60 ? file.name.substr(file.name.size() - 60) : file.name;
        if (off.rfind("ok ", 0) != 0 || on.rfind("ok ", 0) != 0) {
            std::printf("%-60s  off: %s  on: %s\n", name.c_str(), split(off, '\n')[0].c_str(),
                        split(on, '\n')[0].c_str());
            skipped++;
            continue;
        }
        std::vector<std::string> const o = split(off, ' ');
        std::vector<std::string> const w = split(on, ' ');
        double const tOff = std::stod(o[1]);
        double const tOn = std::stod(w[1]);
        std::printf("%-60s %8.3f %8.3f %6.2f", name.c_str(), tOff, tOn, tOff > 0 ? tOn / tOff : 0.0);
        for (int k = 0; k < 6; k++) {
            double const t = std::stod(w[3 + 2 * k]);
            std::size_t const s = std::stoul(w[4 + 2 * k]);
            std::printf(" %8.3f %7zu", t, s);
            totItp[k] += t;
            totSize[k] += s;
        }
        std::printf("\n");
        std::fflush(stdout);
        totOff += tOff;
        totOn += tOn;
        files++;
    }
    std::printf("\n%d files measured, %d without a result (timeout, error or crash in either run)\n", files, skipped);
    std::printf("solving: off %.3f s, on %.3f s, on/off %.2f\n", totOff, totOn, totOff > 0 ? totOn / totOff : 0.0);
    char const* names[6] = {"McMillan", "Pudlak", "McMillan'", "PS", "PS weak", "PS strong"};
    for (int k = 0; k < 6; k++)
        std::printf("%-10s interpolant %.3f s (%.2f of solving with interpolation), DAG nodes %zu\n", names[k],
                    totItp[k], totOn > 0 ? totItp[k] / totOn : 0.0, totSize[k]);
    return 0;
}
