// Reading the results of the last check, and dumps of the current assertions.
#include "solver/MainSolver.h"

#include "foundation/Exceptions.h"

#include <fstream>
#include <iostream>

namespace tallisk {

void MainSolver::printResolutionProofSMT2(std::ostream& out) const {
    requireUsable();
    if (!hasProof()) throw ApiException("Proofs are not tracked");
    if (status != s_False) throw ApiException("Proof cannot be created if solver is not in UNSAT state");
    smtSolver->printResolutionProofSMT2(out);
}

void MainSolver::printResolutionProofSMT2() const { printResolutionProofSMT2(std::cout); }

lbool MainSolver::getTermValue(PTRef t) const {
    requireUsable();
    if (t == PTRef::Undef) return l_Undef;
    logic.checkTerm(t, "getTermValue");
    if (logic.getSortRef(t) != logic.getSort_bool()) return l_Undef;
    int v = -1;
    if (!termMapper->peekVar(termMapper->toPositive(t), v)) return l_Undef;
    Lit const l = termMapper->getLit(t);
    vec<lbool> const& model = smtSolver->model;
    // A variable created after the last satisfiable search has no value.
    if (var(l) >= model.size()) return l_Undef;
    lbool const value = model[var(l)];
    if (value == l_Undef) return l_Undef;
    return value ^ sign(l);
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

void MainSolver::printCurrentAssertionsAsQuery() const {
    requireUsable();
    std::string const fileName = queryDumpFileName();
    if (fileName.empty()) {
        printCurrentAssertionsAsQuery(std::cout);
        return;
    }
    const char* dir = config.getTextOption(SMTConfig::o_output_dir, nullptr);
    std::string const problem =
        dumpNameProblem(config.getTextOption(SMTConfig::o_dump_query_name, ""), dir != nullptr && dir[0] != '\0');
    if (!problem.empty()) {
        std::cerr << "; Refusing to write the query dump file " << fileName << ": " << problem << '\n';
        return;
    }
    // Only the file the options name is written; a failure to write it is
    // reported rather than passed over silently.
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out.is_open()) {
        std::cerr << "; Could not open the query dump file " << fileName << '\n';
        return;
    }
    printCurrentAssertionsAsQuery(out);
    out.close();
    if (out.fail()) std::cerr << "; Could not write the query dump file " << fileName << '\n';
}

} // namespace tallisk
