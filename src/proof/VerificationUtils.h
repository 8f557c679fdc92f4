// VerificationUtils: implication and interpolant checks, each answered by a
// separate solver built on the spot over the caller's logic, so the caller's
// own solver, frames and proof stay untouched. Nothing is kept between
// checks; the terms the checks build stay in the shared logic.
#pragma once

#include "terms/pterms/PTRef.h"

namespace tallisk {

class Logic;

class VerificationUtils {
    Logic& logic;

public:
    explicit VerificationUtils(Logic& logic) : logic(logic) {}

    // True when a implies b: a fresh "validator" solver with the default
    // configuration refutes not(a => b). An answer other than unsat counts
    // as no. Exceptions of term building and of that solver pass.
    bool impliesInternal(PTRef a, PTRef b);
    // True when itp is an interpolant of A and B: A implies itp, itp and B
    // are unsatisfiable together, and every variable of itp occurs in A and
    // in B. Throws like impliesInternal.
    bool verifyInterpolantInternal(PTRef A, PTRef B, PTRef itp);
    // True when every variable of p is a variable of q.
    bool checkSubsetCondition(PTRef p, PTRef q) const;
};

} // namespace tallisk
