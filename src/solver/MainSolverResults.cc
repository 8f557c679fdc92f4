// Reading the results of the last check, and dumps of the current assertions.
#include "solver/MainSolver.h"

#include "foundation/Exceptions.h"

#include <fstream>
#include <iostream>

namespace tallisk {

void MainSolver::printResolutionProofSMT2(std::ostream& out) const {
    if (!hasProof()) throw ApiException("Proofs are not tracked");
    if (status != s_False) throw ApiException("Proof cannot be created if solver is not in UNSAT state");
    smtSolver->printResolutionProofSMT2(out);
}

void MainSolver::printResolutionProofSMT2() const { printResolutionProofSMT2(std::cout); }

lbool MainSolver::getTermValue(PTRef t) const {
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

vec<PTRef> MainSolver::getCurrentAssertions() const {
    vec<PTRef> res;
    for (std::size_t i = 0; i < frames.size(); i++)
        for (PTRef f : frames[i].formulas) res.push(f);
    return res;
}

void MainSolver::printCurrentAssertionsAsQuery(std::ostream& out) const {
    logic.dumpHeaderToFile(out);
    for (std::size_t i = 0; i < frames.size(); i++) {
        for (PTRef f : frames[i].formulas) logic.dumpFormulaToFile(out, f, false, true);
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

void MainSolver::printCurrentAssertionsAsQuery() const {
    std::string const fileName = queryDumpFileName();
    if (fileName.empty()) {
        printCurrentAssertionsAsQuery(std::cout);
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
