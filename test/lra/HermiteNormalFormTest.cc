// Sparse columns and the Hermite normal form, checked against dense exact
// algebra: H = A · U with U unimodular, H in column echelon form with reduced
// pivot rows, and operations holding the rows of U⁻¹.
#include "lra/SparseColMatrix.h"

#include "DenseMatrixSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tallisk {
namespace {

using test::Dense;
using test::toMpq;

SparseColMatrix::Col column(std::vector<std::pair<uint32_t, int>> const& terms) {
    SparseColMatrix::Col c;
    for (auto const& [row, coeff] : terms) c.append(IndexType(row), FastRational(coeff));
    return c;
}

std::vector<std::pair<uint32_t, int>> termsOf(SparseColMatrix::Col const& c) {
    std::vector<std::pair<uint32_t, int>> out;
    for (auto const& [row, coeff] : c.toVector()) {
        EXPECT_TRUE(coeff.isInteger());
        out.emplace_back(row.x, static_cast<int>(toMpq(coeff).get_num().get_si()));
    }
    return out;
}

TEST(SparseColumn, OperationsOnOneColumn) {
    SparseColMatrix::Col c = column({{0, 2}, {3, -1}, {5, 4}});
    EXPECT_EQ(*c.tryGetCoeffFor(RowCount(3)), FastRational(-1));
    EXPECT_EQ(c.tryGetCoeffFor(RowCount(1)), nullptr);
    EXPECT_EQ(c.tryGetCoeffFor(RowCount(9)), nullptr); // past the last term

    std::vector<FastRational> values{FastRational(1),    FastRational(7), FastRational(0),
                                     FastRational(1, 2), FastRational(0), FastRational(0)};
    EXPECT_EQ(c.product(values), FastRational(3, 2)); // 2·1 - 1·½ + 4·0

    c.negate();
    EXPECT_EQ(termsOf(c), (std::vector<std::pair<uint32_t, int>>{{0, -2}, {3, 1}, {5, -4}}));

    // Cancelled terms leave the column; new rows are merged in order.
    c.add(column({{0, 1}, {2, 5}, {5, -2}}), FastRational(-2));
    EXPECT_EQ(termsOf(c), (std::vector<std::pair<uint32_t, int>>{{0, -4}, {2, -10}, {3, 1}}));
    c.add(column({{0, -4}, {2, -10}, {3, 1}}), FastRational(-1));
    EXPECT_TRUE(c.isZero());
}

TEST(SparseColumn, LogicalColumnsSwapWithoutMovingStorage) {
    SparseColMatrix m(RowCount(2), ColumnCount(3));
    m[ColumnCount(0)].append(IndexType(0), FastRational(1));
    m[ColumnCount(2)].append(IndexType(1), FastRational(3));
    FastRational const* stored = m[ColumnCount(2)].tryGetCoeffFor(RowCount(1));
    m.swapCols(ColumnCount(0), ColumnCount(2));
    EXPECT_EQ(m[ColumnCount(0)].tryGetCoeffFor(RowCount(1)), stored);
    EXPECT_NE(m[ColumnCount(2)].tryGetCoeffFor(RowCount(0)), nullptr);
    EXPECT_TRUE(m[ColumnCount(1)].isZero());
}

TEST(HermiteNormalForm, EmptyShapes) {
    HNFResult none = HermiteNormalForm()(SparseColMatrix(RowCount(3), ColumnCount(0)));
    EXPECT_EQ(none.rank, ColumnCount(0));
    EXPECT_EQ(none.operations.colCount(), ColumnCount(0));
    EXPECT_EQ(none.operations.rowCount(), RowCount(0));

    HNFResult noRows = HermiteNormalForm()(SparseColMatrix(RowCount(0), ColumnCount(3)));
    EXPECT_EQ(noRows.rank, ColumnCount(0));
    for (uint32_t k = 0; k < 3; k++)
        EXPECT_EQ(termsOf(noRows.operations[ColumnCount(k)]), (std::vector<std::pair<uint32_t, int>>{{k, 1}}));
}

TEST(HermiteNormalForm, OneRowTwoThree) {
    SparseColMatrix a = test::toSparse({{2, 3}}, 2);
    HNFResult r = HermiteNormalForm()(std::move(a));
    EXPECT_EQ(r.rank, ColumnCount(1));
    EXPECT_EQ(termsOf(a[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{0, 1}}));
    EXPECT_TRUE(a[ColumnCount(1)].isZero());
    EXPECT_EQ(termsOf(r.operations[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{0, 2}, {1, 3}}));
    EXPECT_EQ(termsOf(r.operations[ColumnCount(1)]), (std::vector<std::pair<uint32_t, int>>{{0, 1}, {1, 1}}));
}

TEST(HermiteNormalForm, SkippedRowKeepsPivotCount) {
    // Row 0 is empty; row 1 gets the first pivot. Negative entries make the
    // pivot positive together with the operations column.
    SparseColMatrix a = test::toSparse({{0, 0}, {-4, 0}, {3, -2}}, 2);
    HNFResult r = HermiteNormalForm()(std::move(a));
    EXPECT_EQ(r.rank, ColumnCount(2));
    EXPECT_EQ(termsOf(a[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{1, 4}, {2, 1}}));
    EXPECT_EQ(termsOf(a[ColumnCount(1)]), (std::vector<std::pair<uint32_t, int>>{{2, 2}}));
    EXPECT_EQ(termsOf(r.operations[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{0, -1}}));
}

TEST(HermiteNormalForm, EqualCandidatesEarlierOneIsPivot) {
    SparseColMatrix a = test::toSparse({{3, 3}}, 2);
    HNFResult r = HermiteNormalForm()(std::move(a));
    EXPECT_EQ(r.rank, ColumnCount(1));
    EXPECT_EQ(termsOf(a[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{0, 3}}));
    EXPECT_TRUE(a[ColumnCount(1)].isZero());
    // Column 1 became column 1 - column 0, so row 0 of U⁻¹ is x0 + x1.
    EXPECT_EQ(termsOf(r.operations[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{0, 1}, {1, 1}}));
}

TEST(HermiteNormalForm, StopsOnceEveryColumnIsAPivot) {
    // After two rows both columns are pivots; row 2 is left as it is.
    SparseColMatrix a = test::toSparse({{1, 0}, {0, 1}, {7, -9}}, 2);
    HNFResult r = HermiteNormalForm()(std::move(a));
    EXPECT_EQ(r.rank, ColumnCount(2));
    EXPECT_EQ(termsOf(a[ColumnCount(0)]), (std::vector<std::pair<uint32_t, int>>{{0, 1}, {2, 7}}));
    EXPECT_EQ(termsOf(a[ColumnCount(1)]), (std::vector<std::pair<uint32_t, int>>{{1, 1}, {2, -9}}));
}

// Random integer matrices against the dense reference.
TEST(HermiteNormalForm, RandomMatricesAgainstDenseAlgebra) {
    std::mt19937_64 rng(140);
    std::uniform_int_distribution<std::size_t> dim(1, 5);
    for (int iter = 0; iter < 400; iter++) {
        std::size_t const m = dim(rng) - (iter % 7 == 0 ? 1 : 0);
        std::size_t const n = dim(rng);
        int const range = iter % 3 == 0 ? 30 : 5;
        auto ints = test::randomIntMatrix(rng, m, n, range, iter % 2 == 0 ? 50 : 20);
        Dense const A = test::toDense(ints, n);
        SparseColMatrix sparse = test::toSparse(ints, n);
        HNFResult r = HermiteNormalForm()(std::move(sparse));
        Dense const H = test::toDense(sparse);
        Dense const O = test::toDense(r.operations); // column i = row i of U⁻¹
        SCOPED_TRACE(iter);

        // operations is integral and unimodular.
        for (auto const& row : O)
            for (mpq_class const& x : row) ASSERT_EQ(x.get_den(), 1);
        mpq_class const det = test::determinant(O);
        ASSERT_TRUE(det == 1 || det == -1) << det;

        // A = H · U⁻¹, U⁻¹ being the transpose of operations.
        ASSERT_EQ(test::multiply(H, test::transpose(O, n), n, n), A);

        // The rank is the rational rank, and H is in reduced echelon form.
        std::size_t const rank = r.rank.x;
        ASSERT_EQ(rank, test::rankOf(A, n));
        std::size_t lastPivotRow = 0;
        for (std::size_t i = 0; i < n; i++) {
            std::size_t first = 0;
            while (first < m && H[first][i] == 0) first++;
            if (i >= rank) {
                ASSERT_EQ(first, m) << "column " << i << " beyond the rank is not zero";
                continue;
            }
            ASSERT_LT(first, m);
            if (i > 0) {
                ASSERT_GT(first, lastPivotRow);
            }
            lastPivotRow = first;
            mpq_class const pivot = H[first][i];
            ASSERT_GT(pivot, 0);
            for (std::size_t k = 0; k < i; k++) {
                ASSERT_GE(H[first][k], 0);
                ASSERT_LT(H[first][k], pivot);
            }
        }
    }
}

} // namespace
} // namespace tallisk
