/*
 * Settles logical claims by refutation: the negated claim goes into a solver made for that one
 * call, and only an unsatisfiable answer counts as a yes. The interpolant check runs two such
 * refutations on one solver, then compares the symbols of the interpolant with those of each side,
 * variables first and applied uninterpreted symbols second.
 */
#include "proof/VerificationUtils.h"

#include "config/SMTConfig.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"
#include "terms/TermVisitor.h"

#include <unordered_set>
#include <vector>

namespace tallisk {

bool VerificationUtils::impliesInternal(PTRef a, PTRef b) {
    SMTConfig config;
    MainSolver validator(logic, config, "validator");
    validator.insertFormula(logic.mkNot(logic.mkImpl(a, b)));
    return validator.check() == s_False;
}

bool VerificationUtils::verifyInterpolantInternal(PTRef A, PTRef B, PTRef itp) {
    SMTConfig config;
    MainSolver validator(logic, config, "validator");
    // The first query gets a frame of its own. When it succeeds it is unsatisfiable, so without
    // the pop it would make the second query unsatisfiable too, whatever itp and B are.
    validator.push();
    validator.insertFormula(logic.mkNot(logic.mkImpl(A, itp)));
    if (validator.check() != s_False) return false;
    validator.pop();
    // The negation of itp => not B is itp and B together.
    validator.insertFormula(logic.mkNot(logic.mkImpl(itp, logic.mkNot(B))));
    if (validator.check() != s_False) return false;
    return checkSubsetCondition(itp, A) && checkSubsetCondition(itp, B);
}

namespace {

// The uninterpreted function and predicate symbols applied in t.
std::unordered_set<SymRef, SymRefHash> uninterpretedSymbols(Logic const& logic, PTRef t) {
    std::unordered_set<SymRef, SymRefHash> out;
    std::unordered_set<PTRef, PTRefHash> seen;
    std::vector<PTRef> stack{t};
    while (!stack.empty()) {
        PTRef const u = stack.back();
        stack.pop_back();
        // Shared subterms are expanded once, which keeps the walk linear in the number of distinct
        // terms.
        if (!seen.insert(u).second) continue;
        Pterm const& term = logic.getPterm(u);
        if (term.size() > 0 && (logic.isUF(u) || logic.isUP(u))) out.insert(logic.getSymRef(u));
        for (PTRef a : term) stack.push_back(a);
    }
    return out;
}

} // namespace

bool VerificationUtils::checkSubsetCondition(PTRef p, PTRef q) const {
    vec<PTRef> const inQ = variables(logic, q);
    std::unordered_set<PTRef, PTRefHash> known(inQ.begin(), inQ.end());
    for (PTRef v : variables(logic, p))
        if (known.count(v) == 0) return false;
    // A function symbol is a symbol of the formula too: f(x) over a shared x
    // is no interpolant when f belongs to one side only.
    std::unordered_set<SymRef, SymRefHash> const functionsOfQ = uninterpretedSymbols(logic, q);
    for (SymRef f : uninterpretedSymbols(logic, p))
        if (functionsOfQ.count(f) == 0) return false;
    return true;
}

} // namespace tallisk
