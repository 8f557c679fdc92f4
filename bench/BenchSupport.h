// What the bench programs over the benchmarks of a manifest share: their
// command line (MANIFEST, LOGIC,LOGIC,..., CPU-SECONDS), the manifest's
// files whose expected answers include unsat, and a measured run in a child
// process under a CPU-time limit.
//
// The manifest is a tab-separated table with a header line whose first
// three columns are file (relative to the manifest's folder), logic and
// expected (check-sat answers separated by commas).
#pragma once

#include "BenchTiming.h"
#include "smtlib/Interpret.h"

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
#include <type_traits>
#include <vector>

namespace tallisk::bench {

inline std::vector<std::string> split(std::string const& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, sep);) out.push_back(item);
    return out;
}

struct ManifestArgs {
    std::string manifest;
    std::vector<std::string> logics;
    int cpuLimit;
};

// [MANIFEST [LOGIC,LOGIC,... [CPU-SECONDS]]], by default
// ../shared/benchmarks/MANIFEST.tsv, defaultLogics and 60.
inline ManifestArgs manifestArgs(int argc, char** argv, char const* defaultLogics) {
    return {argc > 1 ? argv[1] : "../shared/benchmarks/MANIFEST.tsv", split(argc > 2 ? argv[2] : defaultLogics, ','),
            argc > 3 ? std::atoi(argv[3]) : 60};
}

struct BenchFile {
    std::string name; // as the manifest gives it
    std::string path;
    std::string logic;
};

// The files of the manifest in one of the logics whose expected answers
// include unsat, in the manifest's order; false once standard error says
// there is no manifest.
inline bool unsatBenchFiles(ManifestArgs const& args, std::vector<BenchFile>& out) {
    std::ifstream in(args.manifest);
    if (!in) {
        std::cerr << "no manifest at " << args.manifest << "\n";
        return false;
    }
    std::string const base = args.manifest.substr(0, args.manifest.find_last_of('/') + 1);
    std::string line;
    std::getline(in, line); // header: file, logic, expected, ...
    while (std::getline(in, line)) {
        std::vector<std::string> const cols = split(line, '\t');
        if (cols.size() < 3) continue;
        if (std::find(args.logics.begin(), args.logics.end(), cols[1]) == args.logics.end()) continue;
        if (cols[2].find("unsat") == std::string::npos) continue;
        out.push_back({cols[0], base + cols[0], cols[1]});
    }
    return true;
}

// Runs the script file through interp: true when it ran to its end.
inline bool runToEnd(Interpret& interp, std::string const& path) {
    FILE* in = std::fopen(path.c_str(), "r");
    if (!in) return false;
    bool const ok = interp.interpFile(in) == 0;
    std::fclose(in);
    return ok;
}

// Runs run(m) in a child process under a CPU-time limit of cpuLimit
// seconds, its output thrown away, and gives back the Measure it filled (a
// plain struct whose int ok is 1 when the run ran to its end). False on a
// timeout, a crash, an exception or a measure that is not ok.
template <class Measure, class Run> bool measureInChild(int cpuLimit, Measure& out, Run run) {
    static_assert(std::is_trivially_copyable_v<Measure>, "the measure passes through a pipe");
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
            run(m);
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

} // namespace tallisk::bench
