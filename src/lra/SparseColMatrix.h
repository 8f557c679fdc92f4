// SparseColMatrix: an exact matrix stored column by column, for the integer
// linear algebra of cuts.
//
// A column (Col) is one sparse polynomial over row numbers: terms (row,
// coefficient) sorted by row, no zero coefficient, an empty polynomial being
// a zero column. Columns are addressed by logical number; entry k of
// columnOrder is the storage position of logical column k, so exchanging two
// logical columns swaps two numbers and never moves coefficients.
// Row numbers in a column are not checked against the row count.
//
// Rows, columns and the row numbers inside a column's polynomial have their
// own index types, so that one cannot be passed for another.
#pragma once

#include "arith/Polynomial.h"
#include "foundation/FastRational.h"

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace tallisk {

// A 32-bit number that converts only explicitly. Tag keeps the kinds apart.
template <class Tag> struct StrongIndex {
    uint32_t x; // the number

    constexpr StrongIndex() : x(0) {}
    constexpr explicit StrongIndex(uint32_t v) : x(v) {}
    constexpr explicit operator uint32_t() const { return x; }
    constexpr bool operator==(StrongIndex o) const { return x == o.x; }
    constexpr bool operator!=(StrongIndex o) const { return x != o.x; }
    constexpr bool operator<(StrongIndex o) const { return x < o.x; }
    constexpr bool operator<=(StrongIndex o) const { return x <= o.x; }
};

struct RowCountTag {};
struct ColumnCountTag {};
struct IndexTypeTag {};
using RowCount = StrongIndex<RowCountTag>;       // a row number or a number of rows
using ColumnCount = StrongIndex<ColumnCountTag>; // a column number or a number of columns
using IndexType = StrongIndex<IndexTypeTag>;     // the variable of a column polynomial: a row number

class SparseColMatrix {
public:
    class Col {
        PolynomialT<IndexType> poly; // (row, coefficient), rows ascending, no zero

    public:
        Col() = default;
        explicit Col(PolynomialT<IndexType>&& p) : poly(std::move(p)) {}

        bool isZero() const { return poly.empty(); }
        std::size_t size() const { return poly.size(); }
        // The smallest row holding an entry; the column must not be zero.
        uint32_t getFirstNonZeroIndex() const {
            assert(!poly.empty());
            return poly[0].var.x;
        }
        // The entry of that row; the column must not be zero.
        FastRational const& getFirstCoeff() const {
            assert(!poly.empty());
            return poly[0].coeff;
        }
        // Every coefficient is replaced by its negation.
        void negate();
        // Σ coefficient × values[row]; values must cover every row present.
        FastRational product(std::vector<FastRational> const& values) const;
        // The coefficient of row, or nullptr when the column has none there.
        FastRational const* tryGetCoeffFor(RowCount row) const;
        // A copy of the terms in row order.
        std::vector<std::pair<IndexType, FastRational>> toVector() const;
        // this becomes this + factor × other (cancelled terms are dropped).
        void add(Col const& other, FastRational const& factor);
        // Appends (row, coeff) after every present row; the caller keeps
        // rows ascending and coeff non-zero.
        void append(IndexType row, FastRational coeff) { poly.addTerm(row, std::move(coeff)); }
        PolynomialT<IndexType> const& getPoly() const { return poly; }
    };

private:
    RowCount rows;                     // number of rows
    ColumnCount cols;                  // number of columns
    std::vector<Col> columns;          // storage, one per column
    std::vector<uint32_t> columnOrder; // logical column k is columns[columnOrder[k]]

public:
    // A rows × cols matrix of zero columns in identity order.
    SparseColMatrix(RowCount rows, ColumnCount cols);
    SparseColMatrix(SparseColMatrix&&) = default;
    SparseColMatrix& operator=(SparseColMatrix&&) = default;
    SparseColMatrix(SparseColMatrix const&) = delete;
    SparseColMatrix& operator=(SparseColMatrix const&) = delete;

    RowCount rowCount() const { return rows; }
    ColumnCount colCount() const { return cols; }

    // Logical column c.
    Col& operator[](ColumnCount c) {
        assert(c.x < cols.x);
        return columns[columnOrder[c.x]];
    }
    Col const& operator[](ColumnCount c) const {
        assert(c.x < cols.x);
        return columns[columnOrder[c.x]];
    }
    // Replaces logical column c.
    void setColumn(ColumnCount c, PolynomialT<IndexType>&& p) { (*this)[c] = Col(std::move(p)); }
    // Exchanges logical columns a and b.
    void swapCols(ColumnCount a, ColumnCount b) { std::swap(columnOrder[a.x], columnOrder[b.x]); }
};

// The result of HermiteNormalForm on a matrix A left as H = A · U in its
// place: logical column i of operations is row i of U⁻¹ (operations is the
// transpose of U⁻¹), so (U⁻¹ · x)_i = operations[i].product(x). Logical
// columns 0 .. rank - 1 of H are the pivot columns.
struct HNFResult {
    SparseColMatrix operations; // cols × cols
    ColumnCount rank;           // number of pivot columns
};

// Brings a matrix into column-style Hermite normal form by integer column
// operations (the entries must be integers): lower triangular by columns,
// pivots positive, entries left of a pivot reduced into [0, pivot).
struct HermiteNormalForm {
    HNFResult operator()(SparseColMatrix&& matrix) const;
};

} // namespace tallisk
