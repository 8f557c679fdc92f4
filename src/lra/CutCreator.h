// CutCreator: cuts from the constraints that are tight at a rational point.
//
// The tight constraints form a system A x = b (one row per constraint, one
// column per variable, integer entries). With H = A · U in Hermite normal
// form, y = U⁻¹ x satisfies H y = b, and the first rank entries of y are
// fixed by b. U is unimodular, so each such y_i is an integer combination of
// the variables; when its value at the current point is not an integer, no
// integer point satisfies the tight system, and y_i <= floor(v) or
// y_i >= ceil(v) cuts the current point off. Such a y_i is the cut.
#pragma once

#include "lra/SparseColMatrix.h"
#include "terms/pterms/PTRef.h"

#include <functional>
#include <utility>
#include <vector>

namespace tallisk {

// The tight system: matrix A (integer entries) and its right-hand sides.
struct SparseLinearSystem {
    SparseColMatrix matrix;        // one row per constraint, one column per variable
    std::vector<FastRational> rhs; // by row; carried for the caller, not read here
};

// An integer combination of the column terms and its current value.
struct Cut {
    std::vector<std::pair<IndexType, FastRational>> coefficients; // (column, non-zero integer), columns ascending
    FastRational value;                                           // Σ coefficient × value(term); not an integer
};

class CutCreator {
public:
    using Evaluator = std::function<FastRational(PTRef)>;

private:
    Evaluator evaluate; // a column term's current value

public:
    explicit CutCreator(Evaluator e) : evaluate(std::move(e)) {}

    // The first pivot combination with a non-integral value, or the empty
    // cut (no coefficients, value 0). columnTerms[j] is the term of column
    // j and must cover every column. Each term is evaluated once. Throws
    // std::bad_function_call for an empty evaluator.
    Cut makeCut(SparseLinearSystem&& system, std::vector<PTRef> const& columnTerms);
};

} // namespace tallisk
