/*
 * Sparse column arithmetic and, built on it, the reduction of an integer matrix to column-style
 * Hermite normal form. The reduction consumes A and works on it row by row with column negations,
 * swaps and additions of multiples. Each step is mirrored on O, which starts as the identity, so
 * that column k of O holds row k of U⁻¹, where U is the product of the steps. The caller receives
 * O and the number of pivot columns; the reduced A is dropped.
 */
#include "lra/SparseColMatrix.h"

#include "foundation/IntegerFunctions.h"

namespace tallisk {

void SparseColMatrix::Col::negate() {
    for (auto& term : poly) term.coeff = -term.coeff;
}

// The vector is dense and indexed by row number, so it must reach past the largest row in the
// column.
FastRational SparseColMatrix::Col::product(std::vector<FastRational> const& values) const {
    FastRational sum(0);
    for (auto const& term : poly) {
        FastRational const& v = values[term.var.x];
        if (v.isZero()) continue;
        sum += term.coeff * v;
    }
    return sum;
}

// Binary search, so the terms must be in ascending row order. The pointer refers into the column
// and must not be used after the column changes.
FastRational const* SparseColMatrix::Col::tryGetCoeffFor(RowCount row) const {
    std::size_t lo = 0, hi = poly.size();
    while (lo < hi) {
        std::size_t const mid = lo + (hi - lo) / 2;
        if (poly[mid].var.x < row.x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < poly.size() && poly[lo].var.x == row.x) return &poly[lo].coeff;
    return nullptr;
}

std::vector<std::pair<IndexType, FastRational>> SparseColMatrix::Col::toVector() const {
    std::vector<std::pair<IndexType, FastRational>> out;
    out.reserve(poly.size());
    for (auto const& term : poly) out.emplace_back(term.var, term.coeff);
    return out;
}

void SparseColMatrix::Col::add(Col const& other, FastRational const& factor) {
    // One scratch vector per thread: it only grows, so steady-state merges
    // allocate nothing.
    thread_local std::vector<PolynomialT<IndexType>::Term> storage;
    poly.merge(other.poly, factor, storage);
}

SparseColMatrix::SparseColMatrix(RowCount rows, ColumnCount cols)
    : rows(rows), cols(cols), columns(cols.x), columnOrder(cols.x) {
    for (uint32_t k = 0; k < cols.x; k++) columnOrder[k] = k;
}

namespace {

// A[b] += f × A[a], and so that operations keeps holding the rows of U⁻¹,
// O[a] += (-f) × O[b].
void combineColumns(SparseColMatrix& A, ColumnCount a, FastRational const& f, ColumnCount b, SparseColMatrix& O) {
    A[b].add(A[a], f);
    O[a].add(O[b], -f);
}

bool hasFirstEntryIn(SparseColMatrix::Col const& c, uint32_t row) {
    return !c.isZero() && c.getFirstNonZeroIndex() == row;
}

} // namespace

HNFResult HermiteNormalForm::operator()(SparseColMatrix&& A) const {
    uint32_t const m = A.rowCount().x;
    uint32_t const n = A.colCount().x;
    if (n == 0) return HNFResult{SparseColMatrix(RowCount(0), ColumnCount(0)), ColumnCount(0)};

    SparseColMatrix O{RowCount(n), ColumnCount(n)};
    for (uint32_t k = 0; k < n; k++) O[ColumnCount(k)].append(IndexType(k), FastRational(1));
    // With no rows there is nothing to reduce: O is still the identity and the rank is 0.
    if (m == 0) return HNFResult{std::move(O), ColumnCount(0)};

    uint32_t i = 0;
    std::vector<uint32_t> candidates;
    for (uint32_t j = 0; j < m && i < n; j++) {
        candidates.clear();
        for (uint32_t k = i; k < n; k++) {
            SparseColMatrix::Col& col = A[ColumnCount(k)];
            // Columns from i on have no entry above row j, as earlier rows were cleared from them,
            // so looking at the first entry is enough.
            if (!hasFirstEntryIn(col, j)) continue;
            candidates.push_back(k);
            if (col.getFirstCoeff().sign() < 0) {
                col.negate();
                // A negation is its own inverse, so O takes the same step.
                O[ColumnCount(k)].negate();
            }
        }
        if (candidates.empty()) continue;

        // Euclid's algorithm across the columns: dividing by the smallest leading entry c leaves
        // remainders in [0, c), so the entries shrink until one column remains, holding their gcd.
        // With 6 and 4, 6 becomes 2, then 4 becomes 0.
        while (candidates.size() > 1) {
            std::size_t best = 0;
            for (std::size_t q = 1; q < candidates.size(); q++)
                if (A[ColumnCount(candidates[q])].getFirstCoeff() < A[ColumnCount(candidates[best])].getFirstCoeff())
                    best = q;
            std::swap(candidates[0], candidates[best]);
            ColumnCount const p(candidates[0]);
            FastRational const c = A[p].getFirstCoeff();
            std::size_t pos = 1;
            while (pos < candidates.size()) {
                ColumnCount const q(candidates[pos]);
                FastRational const f = -fastrat_fdiv_q(A[q].getFirstCoeff(), c);
                combineColumns(A, p, f, q, O);
                if (!hasFirstEntryIn(A[q], j)) {
                    // The last candidate takes the freed place and pos stays, since that column
                    // has not been reduced yet.
                    candidates[pos] = candidates.back();
                    candidates.pop_back();
                } else {
                    pos++;
                }
            }
        }

        ColumnCount const p(candidates[0]);
        ColumnCount const pivot(i);
        if (p != pivot) {
            A.swapCols(p, pivot);
            O.swapCols(p, pivot);
        }
        FastRational const c = A[pivot].getFirstCoeff();
        // Brings row j of the earlier pivot columns into [0, c). With entry -3 and c = 2 the floor
        // quotient is -2, so f = 2 and the entry becomes 1. Rows above j keep their values because
        // the pivot column starts at row j.
        for (uint32_t k = 0; k < i; k++) {
            FastRational const* e = A[ColumnCount(k)].tryGetCoeffFor(RowCount(j));
            if (e == nullptr) continue;
            FastRational const f = -fastrat_fdiv_q(*e, c);
            if (!f.isZero()) combineColumns(A, pivot, f, ColumnCount(k), O);
        }
        // Advances only for a row that gave a pivot, so i ends as the rank.
        i++;
    }
    return HNFResult{std::move(O), ColumnCount(i)};
}

} // namespace tallisk
