// Reading the results of the last check, and dumps of the current assertions.
#include "solver/MainSolver.h"

#include "foundation/Exceptions.h"
#include "interpolation/InterpolationContext.h"
#include "solver/ConnectiveValue.h"
#include "solver/cores/UnsatCoreBuilder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

std::unique_ptr<UnsatCore> MainSolver::getUnsatCore() const {
    requireUsable();
    // The option may have been switched on after the engine was built
    // without a proof.
    if (!config.produce_unsat_cores() || !hasProof()) throw ApiException("Producing unsat cores is not enabled");
    if (status != s_False || answerFramePopped)
        throw ApiException("Unsat core cannot be extracted if solver is not in UNSAT state");
    return UnsatCoreBuilder(*this).build();
}

std::unique_ptr<InterpolationContext> MainSolver::getInterpolationContext() try {
    requireUsable();
    if (!config.produce_inter()) throw ApiException("Producing interpolants is not enabled");
    if (status != s_False || answerFramePopped || !hasProof())
        throw ApiException("Interpolation context cannot be created if solver is not in UNSAT state");
    return std::make_unique<InterpolationContext>(config, *theory, *termMapper, *smtSolver->getProof(), pmanager);
} catch (...) {
    noteFailure();
}

void MainSolver::printResolutionProofSMT2(std::ostream& out) const {
    requireUsable();
    if (!hasProof()) throw ApiException("Proofs are not tracked");
    if (status != s_False) throw ApiException("Proof cannot be created if solver is not in UNSAT state");
    smtSolver->printResolutionProofSMT2(out);
}

void MainSolver::printResolutionProofSMT2() const { printResolutionProofSMT2(std::cout); }

lbool connectiveValue(Logic const& logic, SymRef f, vec<lbool> const& args) {
    if (logic.isNot(f)) return args[0] ^ true;
    if (logic.isAnd(f) || logic.isOr(f)) {
        // and: false wins; or: true wins.
        lbool const winner = logic.isAnd(f) ? l_False : l_True;
        bool unknown = false;
        for (lbool v : args) {
            if (v == winner) return winner;
            unknown = unknown || v == l_Undef;
        }
        return unknown ? l_Undef : winner ^ true;
    }
    if (logic.isImplies(f)) {
        // Right-associative: a1 => (a2 => ... an).
        lbool r = args[args.size() - 1];
        for (int i = args.size() - 2; i >= 0; i--) {
            lbool const a = args[i];
            r = a == l_False || r == l_True ? l_True : a == l_True && r == l_False ? l_False : l_Undef;
        }
        return r;
    }
    if (logic.isIte(f)) {
        if (args[0] == l_True) return args[1];
        if (args[0] == l_False) return args[2];
        return args[1] == args[2] ? args[1] : l_Undef;
    }
    for (lbool v : args)
        if (v == l_Undef) return l_Undef;
    if (logic.isXor(f)) {
        bool odd = false;
        for (lbool v : args) odd = odd != (v == l_True);
        return odd ? l_True : l_False;
    }
    if (logic.isEquality(f)) {
        for (lbool v : args)
            if (v != args[0]) return l_False;
        return l_True;
    }
    // distinct
    for (int i = 0; i < args.size(); i++)
        for (int j = i + 1; j < args.size(); j++)
            if (args[i] == args[j]) return l_False;
    return l_True;
}

lbool MainSolver::getTermValue(PTRef t) const {
    requireUsable();
    if (t == PTRef::Undef) return l_Undef;
    logic.checkTerm(t, "getTermValue");
    if (logic.getSortRef(t) != logic.getSort_bool()) return l_Undef;
    vec<lbool> const& model = smtSolver->model;
    // A term whose variable was created after the last satisfiable search
    // has no value.
    auto literalValue = [&](PTRef a) -> lbool {
        int v = -1;
        if (!termMapper->peekVar(termMapper->toPositive(a), v)) return l_Undef;
        Lit const l = termMapper->getLit(a);
        if (var(l) >= model.size()) return l_Undef;
        lbool const value = model[var(l)];
        if (value == l_Undef) return l_Undef;
        return value ^ sign(l);
    };
    // A connective with Boolean arguments: not the literal of the term (a
    // popped frame may have held its only definition) but its arguments.
    auto isConnective = [this](PTRef a) {
        if (logic.isTrue(a) || logic.isFalse(a)) return false;
        Pterm const& p = logic.getPterm(a);
        if (p.size() == 0 || !logic.isBooleanOperator(p.symb())) return false;
        for (PTRef c : p)
            if (logic.getSortRef(c) != logic.getSort_bool()) return false;
        return true;
    };
    // Its literal stands for a connective while a definition made in a
    // frame on the stack holds it equal to the connective.
    auto defined = [this](PTRef a) {
        for (std::size_t i = 0; i < frames.size(); i++)
            if (ts.isDefinedIn(a, frames[i].id)) return true;
        return false;
    };
    if (!isConnective(t)) return literalValue(t);

    std::unordered_map<PTRef, lbool, PTRefHash> values;
    std::vector<std::pair<PTRef, bool>> stack{{t, false}};
    while (!stack.empty()) {
        auto const [a, expanded] = stack.back();
        stack.pop_back();
        if (values.count(a) != 0) continue;
        if (!isConnective(a)) {
            values.emplace(a, literalValue(a));
            continue;
        }
        if (!expanded && defined(a)) {
            lbool const v = literalValue(a);
            if (v != l_Undef) {
                values.emplace(a, v);
                continue;
            }
        }
        Pterm const& p = logic.getPterm(a);
        if (!expanded) {
            stack.emplace_back(a, true);
            for (PTRef c : p)
                if (values.count(c) == 0) stack.emplace_back(c, false);
            continue;
        }
        vec<lbool> args;
        for (PTRef c : p) args.push(values.at(c));
        values.emplace(a, connectiveValue(logic, logic.getSymRef(a), args));
    }
    return values.at(t);
}

MainSolver::PushFrame const& MainSolver::frameAt(std::size_t level) const {
    if (level >= frames.size()) throw ApiException("Assertion level out of range");
    return frames[level];
}

PTRef MainSolver::getFrameTerm(FrameIndex id) const {
    if (id >= frames.nextFrameId) throw ApiException("Frame id out of range");
    return frameTerms[static_cast<int>(id)];
}

vec<PTRef> MainSolver::getCurrentAssertions() const {
    vec<PTRef> res;
    for (std::size_t i = 0; i < frames.size(); i++)
        for (PTRef f : frames[i].formulas) res.push(f);
    return res;
}

vec<PTRef> MainSolver::getCurrentAssertionsAsAsserted() const {
    vec<PTRef> res;
    for (std::size_t i = 0; i < frames.size(); i++)
        for (PTRef f : frames[i].asserted) res.push(f);
    return res;
}

vec<PTRef> MainSolver::getAssertedForms(PTRef f) const {
    vec<PTRef> res;
    for (std::size_t i = 0; i < frames.size(); i++) {
        vec<PTRef> const& formulas = frames[i].formulas;
        for (int j = 0; j < formulas.size(); j++) {
            if (formulas[j] != f) continue;
            PTRef const original = frames[i].asserted[j];
            bool seen = false;
            for (PTRef r : res) seen = seen || r == original;
            if (!seen) res.push(original);
        }
    }
    if (res.size() == 0) res.push(f);
    return res;
}

void MainSolver::printCurrentAssertionsAsQuery(std::ostream& out) const {
    requireUsable();
    logic.dumpHeaderToFile(out);
    for (std::size_t i = 0; i < frames.size(); i++) {
        // The formulas as the caller gave them: the eliminated forms use the
        // solver's own variables, which a script cannot declare.
        for (PTRef f : frames[i].asserted) logic.dumpFormulaToFile(out, f, false, true);
        if (i + 1 < frames.size()) out << "(push 1)\n";
    }
    logic.dumpChecksatToFile(out);
}

std::string MainSolver::queryDumpFileName() const {
    const char* base = config.getTextOption(SMTConfig::o_dump_query_name, nullptr);
    if (base == nullptr) return std::string();
    std::string path = base;
    const char* dir = config.getTextOption(SMTConfig::o_output_dir, nullptr);
    if (dir != nullptr && dir[0] != '\0') {
        std::string::size_type const slash = path.find_last_of('/');
        std::string const fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        path = std::string(dir) + "/" + fileName;
    }
    return path + "-" + std::to_string(checkCount) + ".smt2";
}

namespace {

// Why the dump may not go to the path that ":dump-query-name" gives (the
// options come from scripts too): empty when the path is acceptable. Inside
// ":output-dir" only the name's last component is used, which with the
// number appended is always a plain file there; otherwise the name must stay
// below the working directory.
std::string dumpNameProblem(std::string const& name, bool inOutputDir) {
    if (inOutputDir) return std::string();
    if (!name.empty() && name[0] == '/') return "it is an absolute path (use :output-dir for another directory)";
    // Only the directory components can lead elsewhere: the last one gets the
    // number appended.
    std::string::size_type start = 0;
    std::string::size_type end;
    while ((end = name.find('/', start)) != std::string::npos) {
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return "it leaves the working directory";
        start = end + 1;
    }
    return std::string();
}

} // namespace

namespace {

// The directory an open descriptor names, with every link resolved; empty
// when it cannot be told.
std::string resolvedPath(int fd) {
    std::string const link = "/proc/self/fd/" + std::to_string(fd);
    char buf[PATH_MAX];
    return realpath(link.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

bool isWithin(std::string const& path, std::string const& base) {
    if (base == "/") return !path.empty() && path[0] == '/';
    return path == base ||
           (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/');
}

// Closes a descriptor on every exit.
struct Descriptor {
    int fd;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

void MainSolver::printCurrentAssertionsAsQuery() const {
    requireUsable();
    std::string const fileName = queryDumpFileName();
    if (fileName.empty()) {
        printCurrentAssertionsAsQuery(std::cout);
        return;
    }
    const char* dir = config.getTextOption(SMTConfig::o_output_dir, nullptr);
    bool const inOutputDir = dir != nullptr && dir[0] != '\0';
    std::string const problem = dumpNameProblem(config.getTextOption(SMTConfig::o_dump_query_name, ""), inOutputDir);
    auto refuse = [&fileName](char const* why) {
        std::cerr << "; Refusing to write the query dump file " << fileName << ": " << why << '\n';
    };
    if (!problem.empty()) {
        refuse(problem.c_str());
        return;
    }
    // Only the file the options name is written; a failure to write it is
    // reported rather than passed over silently. Its directory is opened
    // first and must lie, with every link resolved, inside the working
    // directory (or be the output directory), and the file itself must not
    // be a symbolic link, so that no link leads the dump elsewhere.
    std::string::size_type const slash = fileName.find_last_of('/');
    std::string const dirPart = slash == std::string::npos ? "." : fileName.substr(0, slash == 0 ? 1 : slash);
    std::string const leaf = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    Descriptor dirFd(::open(dirPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.fd < 0) {
        std::cerr << "; Could not open the query dump file " << fileName << '\n';
        return;
    }
    if (!inOutputDir) {
        char buf[PATH_MAX];
        std::string const base = realpath(".", buf) != nullptr ? std::string(buf) : std::string();
        std::string const where = resolvedPath(dirFd.fd);
        if (base.empty() || where.empty() || !isWithin(where, base)) {
            refuse("a symbolic link leads it out of the working directory");
            return;
        }
    }
    Descriptor fd(::openat(dirFd.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.fd < 0) {
        if (errno == ELOOP)
            refuse("it is a symbolic link");
        else
            std::cerr << "; Could not open the query dump file " << fileName << '\n';
        return;
    }
    std::ostringstream text;
    text.exceptions(std::ios::badbit);
    printCurrentAssertionsAsQuery(text);
    std::string const data = text.str();
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t const n = ::write(fd.fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    int const closed = ::close(fd.fd);
    fd.fd = -1;
    if (done < data.size() || closed != 0) std::cerr << "; Could not write the query dump file " << fileName << '\n';
}

} // namespace tallisk
