/*
 * Evaluates the column terms, reduces the tight matrix to Hermite normal form and tests the first
 * rank columns of the recorded operations for a non-integral product with those values.
 */
#include "lra/CutCreator.h"

namespace tallisk {

Cut CutCreator::makeCut(SparseLinearSystem&& system, std::vector<PTRef> const& columnTerms) {
    // Taken before the matrix is moved away.
    uint32_t const n = system.matrix.colCount().x;
    HNFResult const hnf = HermiteNormalForm()(std::move(system.matrix));
    std::vector<FastRational> values;
    values.reserve(n);
    for (uint32_t j = 0; j < n; j++) values.push_back(evaluate(columnTerms[j]));
    for (uint32_t i = 0; i < hnf.rank.x; i++) {
        SparseColMatrix::Col const& row = hnf.operations[ColumnCount(i)];
        FastRational v = row.product(values);
        if (!v.isInteger()) return Cut{row.toVector(), std::move(v)};
    }
    return Cut{{}, FastRational(0)};
}

} // namespace tallisk
