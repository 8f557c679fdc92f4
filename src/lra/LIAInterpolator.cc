/*
 * Turns an integer conflict into positive atoms and hands it to the Farkas engine. The static
 * rewrite comes first; the constructor then moves its three results into the base class.
 */
#include "lra/LIAInterpolator.h"

#include "foundation/Exceptions.h"

namespace tallisk {

LAExplanations LAExplanations::getLIAExplanation(ArithLogic& logic, vec<PtAsgn> const& explanations,
                                                 std::vector<FastRational> const& coefficients,
                                                 std::map<PTRef, icolor_t> const& labels) {
    LAExplanations result;
    for (PtAsgn const lit : explanations) {
        PTRef const c = logic.getConstantFromLeq(lit.tr);
        PTRef const t = logic.getTermFromLeq(lit.tr);
        PTRef atom = lit.tr;
        if (lit.sgn == l_False) {
            // Over the integers, not (c <= t) means t <= c - 1, written here as 1 - c <= -t: not
            // (3 <= x) becomes -2 <= -x.
            FastRational const k = logic.getNumConst(c);
            atom = logic.mkBinaryLeq(logic.mkIntConst(FastRational(1) - k), logic.mkNeg(t));
        }
        result.explanations.push(PtAsgn(atom, l_True));
        if (!result.labels.emplace(atom, labels.at(lit.tr)).second)
            throw InternalException("Error in preparing LIA interpolation");
    }
    // Atoms were pushed in input order, so coefficient i still belongs to literal i.
    result.explanationCoeffs = coefficients;
    return result;
}

LIAInterpolator::LIAInterpolator(ArithLogic& logic, LAExplanations&& e)
    : FarkasInterpolator(logic, std::move(e.explanations), std::move(e.explanationCoeffs), std::move(e.labels),
                         nullptr) {}

} // namespace tallisk
