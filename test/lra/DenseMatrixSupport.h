// Dense exact matrices over GMP rationals: the independent reference for the
// sparse integer algebra (rank, determinant, inverse by Gaussian
// elimination) and conversions to and from SparseColMatrix.
#pragma once

#include "foundation/FastRational.h"
#include "lra/SparseColMatrix.h"

#include <gmpxx.h>

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

namespace tallisk::test {

using Dense = std::vector<std::vector<mpq_class>>; // rows of equal length

inline mpq_class toMpq(FastRational const& r) { return mpq_class(r.get_str()); }
inline FastRational toFastRational(mpq_class const& q) { return FastRational(q.get_str().c_str(), 10); }

inline Dense zeros(std::size_t rows, std::size_t cols) { return Dense(rows, std::vector<mpq_class>(cols, 0)); }

// The sparse matrix of the integer rows m (rows × cols; cols from the first row
// unless given).
inline SparseColMatrix toSparse(std::vector<std::vector<int>> const& m, std::size_t cols) {
    SparseColMatrix s(RowCount(static_cast<uint32_t>(m.size())), ColumnCount(static_cast<uint32_t>(cols)));
    for (std::size_t c = 0; c < cols; c++)
        for (std::size_t r = 0; r < m.size(); r++)
            if (m[r][c] != 0) s[ColumnCount(uint32_t(c))].append(IndexType(uint32_t(r)), FastRational(m[r][c]));
    return s;
}

// The dense form of logical columns of s: entry [r][c] is row r of column c.
inline Dense toDense(SparseColMatrix const& s) {
    Dense d = zeros(s.rowCount().x, s.colCount().x);
    for (uint32_t c = 0; c < s.colCount().x; c++)
        for (auto const& term : s[ColumnCount(c)].getPoly()) d[term.var.x][c] = toMpq(term.coeff);
    return d;
}

inline Dense toDense(std::vector<std::vector<int>> const& m, std::size_t cols) {
    Dense d = zeros(m.size(), cols);
    for (std::size_t r = 0; r < m.size(); r++)
        for (std::size_t c = 0; c < cols; c++) d[r][c] = m[r][c];
    return d;
}

inline Dense transpose(Dense const& a, std::size_t cols) {
    Dense t = zeros(cols, a.size());
    for (std::size_t r = 0; r < a.size(); r++)
        for (std::size_t c = 0; c < cols; c++) t[c][r] = a[r][c];
    return t;
}

inline Dense multiply(Dense const& a, Dense const& b, std::size_t inner, std::size_t cols) {
    Dense p = zeros(a.size(), cols);
    for (std::size_t r = 0; r < a.size(); r++)
        for (std::size_t c = 0; c < cols; c++)
            for (std::size_t k = 0; k < inner; k++) p[r][c] += a[r][k] * b[k][c];
    return p;
}

// Row echelon form by Gaussian elimination; returns the rank and multiplies
// det by the determinant's factors (for a square matrix).
inline std::size_t eliminate(Dense& a, std::size_t cols, mpq_class* det = nullptr) {
    std::size_t rank = 0;
    for (std::size_t c = 0; c < cols && rank < a.size(); c++) {
        std::size_t p = rank;
        while (p < a.size() && a[p][c] == 0) p++;
        if (p == a.size()) {
            if (det) *det = 0;
            continue;
        }
        if (p != rank) {
            std::swap(a[p], a[rank]);
            if (det) *det = -*det;
        }
        if (det) *det *= a[rank][c];
        for (std::size_t r = rank + 1; r < a.size(); r++) {
            if (a[r][c] == 0) continue;
            mpq_class const f = a[r][c] / a[rank][c];
            for (std::size_t k = c; k < cols; k++) a[r][k] -= f * a[rank][k];
        }
        rank++;
    }
    return rank;
}

inline std::size_t rankOf(Dense a, std::size_t cols) { return eliminate(a, cols); }

inline mpq_class determinant(Dense a) {
    mpq_class det = 1;
    eliminate(a, a.size(), &det);
    return det;
}

// The inverse of the non-singular square matrix a (Gauss-Jordan).
inline Dense inverse(Dense a) {
    std::size_t const n = a.size();
    Dense inv = zeros(n, n);
    for (std::size_t i = 0; i < n; i++) inv[i][i] = 1;
    for (std::size_t c = 0; c < n; c++) {
        std::size_t p = c;
        while (a[p][c] == 0) p++;
        std::swap(a[p], a[c]);
        std::swap(inv[p], inv[c]);
        mpq_class const pivot = a[c][c];
        for (std::size_t k = 0; k < n; k++) {
            a[c][k] /= pivot;
            inv[c][k] /= pivot;
        }
        for (std::size_t r = 0; r < n; r++) {
            if (r == c || a[r][c] == 0) continue;
            mpq_class const f = a[r][c];
            for (std::size_t k = 0; k < n; k++) {
                a[r][k] -= f * a[c][k];
                inv[r][k] -= f * inv[c][k];
            }
        }
    }
    return inv;
}

// A random integer matrix with entries in [-range, range], zero with
// probability zeroPercent / 100.
inline std::vector<std::vector<int>> randomIntMatrix(std::mt19937_64& rng, std::size_t rows, std::size_t cols,
                                                     int range, int zeroPercent) {
    std::uniform_int_distribution<int> value(-range, range), percent(0, 99);
    std::vector<std::vector<int>> m(rows, std::vector<int>(cols, 0));
    for (auto& row : m)
        for (int& x : row) x = percent(rng) < zeroPercent ? 0 : value(rng);
    return m;
}

} // namespace tallisk::test
