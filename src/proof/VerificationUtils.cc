#include "proof/VerificationUtils.h"

#include "config/SMTConfig.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"
#include "terms/TermVisitor.h"

#include <unordered_set>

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
    validator.push();
    validator.insertFormula(logic.mkNot(logic.mkImpl(A, itp)));
    if (validator.check() != s_False) return false;
    validator.pop();
    validator.insertFormula(logic.mkNot(logic.mkImpl(itp, logic.mkNot(B))));
    if (validator.check() != s_False) return false;
    return checkSubsetCondition(itp, A) && checkSubsetCondition(itp, B);
}

bool VerificationUtils::checkSubsetCondition(PTRef p, PTRef q) const {
    vec<PTRef> const inQ = variables(logic, q);
    std::unordered_set<PTRef, PTRefHash> known(inQ.begin(), inQ.end());
    for (PTRef v : variables(logic, p))
        if (known.count(v) == 0) return false;
    return true;
}

} // namespace tallisk
