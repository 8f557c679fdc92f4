// FarkasInterpolator: interpolants of a linear arithmetic conflict from its
// Farkas certificate.
//
// The conflict is a list of literals (atoms c <= t in normal form, possibly
// negated) with positive coefficients whose weighted sum is a contradiction
// between constants. Each literal is coloured A, B or AB (by its label, else
// by the colour provider). The Farkas interpolant is the weighted sum of the
// A and AB literals (the A-local variables cancel in it); the dual Farkas
// interpolant the negated sum of the B and AB literals; the flexible one moves
// the bound of the first towards that of the second by a factor in [0, 1);
// the decomposed interpolants split the sum into several inequalities, one
// per vector of a non-negative basis of the null space of the A-local
// (B-local) coefficients.
// An interpolator is built for one conflict, used once, and destroyed with
// its colour provider.
#pragma once

#include "arith/ArithLogic.h"
#include "foundation/FastRational.h"
#include "foundation/Vec.h"
#include "interpolation/TermColorInfo.h"
#include "terms/pterms/PtAsgn.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tallisk {

class FarkasInterpolator {
protected:
    ArithLogic& logic;
    vec<PtAsgn> explanations;                     // the conflict's literals
    std::vector<FastRational> explanationCoeffs;  // their Farkas coefficients, in order
    std::map<PTRef, icolor_t> labels;             // colours of atom terms; may be empty
    std::unique_ptr<TermColorInfo> termColorInfo; // colours of other terms; may be empty

public:
    // Counters of the decomposed engine, shared by every interpolator.
    struct Stats {
        std::atomic<uint32_t> decompositionCandidates{0}; // chosen side had two literals or more
        std::atomic<uint32_t> decompositions{0};          // the result had two conjuncts or more
        std::atomic<uint32_t> basisDecompositions{0};     // ... from a null-space basis
        std::atomic<uint32_t> trivialDecompositions{0};   // ... with a literal without local variables
    };
    static Stats stats;

    // Takes over the literals, their coefficients (one per literal), the
    // labels and the colour provider (which may be null).
    FarkasInterpolator(ArithLogic& logic, vec<PtAsgn>&& explanations, std::vector<FastRational>&& coeffs,
                       std::map<PTRef, icolor_t>&& labels, std::unique_ptr<TermColorInfo> termColorInfo);
    FarkasInterpolator(FarkasInterpolator&&) = default;
    FarkasInterpolator(FarkasInterpolator const&) = delete;

    // The provider's colour of t; InternalException "No color detected for
    // term" without a provider.
    icolor_t getGlobalColorFor(PTRef t) const;
    // The inequality the literals imply when multiplied by their factors and
    // added (0 <= sum, strict when a negated literal takes part); true or
    // false when the sum is a constant.
    PTRef weightedSum(std::vector<std::pair<PtAsgn, FastRational>> const& pairs);
    // The weighted sum of the literals of colour c or AB, negated for B.
    PTRef getFarkasInterpolant(icolor_t c);
    PTRef getFarkasInterpolant() { return getFarkasInterpolant(I_A); }
    PTRef getDualFarkasInterpolant() { return getFarkasInterpolant(I_B); }
    // The Farkas interpolant with its bound moved by factor towards the dual
    // one's. Throws ApiException "LRA strength factor has to be in [0,1)".
    PTRef getFlexibleInterpolant(FastRational const& factor);
    // Installs a provider made from the labels when there is none; false
    // when there is neither a provider nor a label.
    bool ensureHasColorForAllTerms();
    // The conjunction of the partial sums of a non-negative null-space basis
    // of the local coefficients of the side of c (negated for B). Throws
    // InternalException "Error in computation of decomposed Farkas
    // interpolant, colors could not be determined!" when no colour provider
    // can be made.
    PTRef getDecomposedInterpolant(icolor_t c);
    PTRef getDecomposedInterpolant() { return getDecomposedInterpolant(I_A); }
    PTRef getDualDecomposedInterpolant() { return getDecomposedInterpolant(I_B); }

protected:
    // The label of the atom, else its provider colour.
    icolor_t colorOf(PTRef t) const;
};

} // namespace tallisk
