// Interpolation entry of the LA solver: the engines run on the explanation
// and Farkas coefficients of the last conflict.
#include "arith/ArithExceptions.h"
#include "foundation/Exceptions.h"
#include "lra/FarkasInterpolator.h"
#include "lra/LASolver.h"
#include "lra/LIAInterpolator.h"

#include <string>

namespace tallisk {

// Works on copies of the conflict's explanation, coefficients and labels, because the engine takes
// its inputs by move; the solver's own state stays intact for another call. Null labels become an
// empty map.
PTRef LASolver::getRealInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels, PartitionManager& pm) {
    vec<PtAsgn> lits;
    explanation.copyTo(lits);
    std::vector<FastRational> coeffs = explanationCoefficients;
    std::map<PTRef, icolor_t> copied = labels != nullptr ? *labels : std::map<PTRef, icolor_t>();
    FarkasInterpolator fi(logic, std::move(lits), std::move(coeffs), std::move(copied),
                          std::make_unique<GlobalTermColorInfo>(pm, mask));
    return interpolateUsingEngine(fi);
}

PTRef LASolver::getIntegerInterpolant(std::map<PTRef, icolor_t> const& labels) {
    // Rows left by the divisibility test take precedence: the interpolant is then built from them,
    // and neither the Farkas coefficients nor the configured algorithm is consulted.
    if (!divisibilityRows.empty()) return getDivisibilityInterpolant(labels);
    LIAInterpolator fi(logic, LAExplanations::getLIAExplanation(logic, explanation, explanationCoefficients, labels));
    return interpolateUsingEngine(fi);
}

namespace {

// The factor text as a rational; a script can set any text, so it is checked.
FastRational parseFactor(const char* text) {
    std::string const t(text);
    std::string const refusal = "LRA strength factor is not a rational number: \"" + t + "\"";
    // Text without a single digit, such as "" or "/", is refused before any conversion is tried.
    if (t.find_first_of("0123456789") == std::string::npos) throw ApiException(refusal);
    try {
        return FastRational(normalizeNumeral(text).c_str(), 10);
    } catch (strConvException const&) {
        // Callers see one exception type, with the offending text quoted, whichever check refused
        // it.
        throw ApiException(refusal);
    }
}

} // namespace

PTRef LASolver::interpolateUsingEngine(FarkasInterpolator& fi) const {
    switch (config.getIntOption(SMTConfig::o_itp_lra_alg, 0)) {
    case 2:
        return fi.getDualFarkasInterpolant();
    case 3: {
        // The factor is read and parsed only for this algorithm, so a malformed one goes unnoticed
        // under the others.
        const char* text = config.getTextOption(SMTConfig::o_itp_lra_factor, "1/2");
        return fi.getFlexibleInterpolant(parseFactor(text));
    }
    case 4:
        return fi.getDecomposedInterpolant();
    case 5:
        return fi.getDualDecomposedInterpolant();
    // Covers 0, 1 and any unlisted number.
    default:
        return fi.getFarkasInterpolant();
    }
}

} // namespace tallisk
