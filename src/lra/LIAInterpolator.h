// Interpolation of integer conflicts: the explanation is first rewritten so
// that every literal is a positive atom with the integer-strengthened bound
// (not(c <= t) becomes t <= c - 1, for integral c), each carrying the colour
// of the literal it came from; the Farkas engines then run on it unchanged,
// with term colours derived from those labels.
#pragma once

#include "lra/FarkasInterpolator.h"

namespace tallisk {

struct LAExplanations {
    vec<PtAsgn> explanations;
    std::vector<FastRational> explanationCoeffs; // one per literal
    std::map<PTRef, icolor_t> labels;

    // The strengthened explanation. Throws the logic's ApiException for an
    // atom that is not an inequality, std::out_of_range "map::at" for a
    // literal without a label, InternalException "Error in preparing LIA
    // interpolation" when two literals give one atom, and ApiException
    // "Create Int constant in non-integral logic" without integers.
    static LAExplanations getLIAExplanation(ArithLogic& logic, vec<PtAsgn> const& explanations,
                                            std::vector<FastRational> const& coefficients,
                                            std::map<PTRef, icolor_t> const& labels);
};

class LIAInterpolator : public FarkasInterpolator {
public:
    // Takes over the three parts; there is no colour provider.
    LIAInterpolator(ArithLogic& logic, LAExplanations&& explanations);
};

} // namespace tallisk
