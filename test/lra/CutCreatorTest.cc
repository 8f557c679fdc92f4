// Cuts from tight systems: the documented cases, and soundness on random
// small systems. A non-empty cut must be an integer combination whose value
// is fixed on the rational solutions of the tight system and fractional, so
// that no integer point satisfies the system (checked by enumeration); an
// empty cut must mean that an integer solution exists (constructed from the
// recorded inverse operations).
#include "lra/CutCreator.h"

#include "DenseMatrixSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace tallisk {
namespace {

using test::Dense;
using test::toMpq;

// Column terms are stand-ins: PTRef j names column j.
std::vector<PTRef> columnTerms(std::size_t n) {
    std::vector<PTRef> terms;
    for (std::size_t j = 0; j < n; j++) terms.push_back(PTRef{static_cast<uint32_t>(j)});
    return terms;
}

SparseLinearSystem systemOf(std::vector<std::vector<int>> const& rows, std::size_t cols) {
    return SparseLinearSystem{test::toSparse(rows, cols), std::vector<FastRational>(rows.size(), FastRational(0))};
}

CutCreator creatorFor(std::vector<FastRational> values, int* calls = nullptr) {
    return CutCreator([values, calls](PTRef t) {
        if (calls != nullptr) ++*calls;
        return values[t.x];
    });
}

TEST(CutCreator, EmptyEvaluatorThrows) {
    CutCreator c{CutCreator::Evaluator()};
    EXPECT_THROW(c.makeCut(systemOf({{1}}, 1), columnTerms(1)), std::bad_function_call);
    // Without columns nothing is evaluated.
    EXPECT_TRUE(c.makeCut(systemOf({}, 0), {}).coefficients.empty());
}

TEST(CutCreator, NoRowsEvaluatesEveryColumnOnceAndCutsNothing) {
    int calls = 0;
    CutCreator c = creatorFor({FastRational(1, 2), FastRational(1, 3), FastRational(2)}, &calls);
    Cut cut = c.makeCut(systemOf({}, 3), columnTerms(3));
    EXPECT_TRUE(cut.coefficients.empty());
    EXPECT_EQ(cut.value, FastRational(0));
    EXPECT_EQ(calls, 3);
}

TEST(CutCreator, IntegralPointGivesEmptyCut) {
    CutCreator c = creatorFor({FastRational(3), FastRational(-2)});
    EXPECT_TRUE(c.makeCut(systemOf({{2, 3}, {1, -1}}, 2), columnTerms(2)).coefficients.empty());
}

TEST(CutCreator, NegativeFractionIsACut) {
    // 2x + 3y at x = 1/2, y = -1/2: y0 = 2x + 3y = -1/2.
    CutCreator c = creatorFor({FastRational(1, 2), FastRational(-1, 2)});
    Cut cut = c.makeCut(systemOf({{2, 3}}, 2), columnTerms(2));
    ASSERT_EQ(cut.coefficients.size(), 2u);
    EXPECT_EQ(cut.coefficients[0].first, IndexType(0));
    EXPECT_EQ(cut.coefficients[0].second, FastRational(2));
    EXPECT_EQ(cut.coefficients[1].first, IndexType(1));
    EXPECT_EQ(cut.coefficients[1].second, FastRational(3));
    EXPECT_EQ(cut.value, FastRational(-1, 2));
}

TEST(CutCreator, FirstPivotWithFractionWins) {
    // Identity system: both x = 1/3 and y = 1/5 are fractional; x is pivot 0.
    CutCreator c = creatorFor({FastRational(1, 3), FastRational(1, 5)});
    Cut cut = c.makeCut(systemOf({{1, 0}, {0, 1}}, 2), columnTerms(2));
    ASSERT_EQ(cut.coefficients.size(), 1u);
    EXPECT_EQ(cut.coefficients[0].first, IndexType(0));
    EXPECT_EQ(cut.value, FastRational(1, 3));
}

// All integer points of the box [-bound, bound]^n.
void forEachPoint(std::size_t n, int bound, std::function<void(std::vector<int> const&)> const& f) {
    std::vector<int> x(n, -bound);
    for (;;) {
        f(x);
        std::size_t k = 0;
        while (k < n && x[k] == bound) x[k++] = -bound;
        if (k == n) return;
        x[k]++;
    }
}

TEST(CutCreator, RandomSystemsCutsAreSound) {
    std::mt19937_64 rng(141);
    std::uniform_int_distribution<std::size_t> rowsDist(1, 3), colsDist(1, 3);
    std::uniform_int_distribution<int> num(-6, 6), den(1, 3);
    int cuts = 0, empties = 0;
    for (int iter = 0; iter < 300; iter++) {
        std::size_t const m = rowsDist(rng);
        std::size_t const n = colsDist(rng);
        auto ints = test::randomIntMatrix(rng, m, n, 4, 30);
        Dense const A = test::toDense(ints, n);
        std::vector<mpq_class> point(n);
        std::vector<FastRational> values;
        for (auto& p : point) {
            p = mpq_class(num(rng), den(rng));
            p.canonicalize();
            values.push_back(test::toFastRational(p));
        }
        std::vector<mpq_class> b(m, 0);
        for (std::size_t r = 0; r < m; r++)
            for (std::size_t j = 0; j < n; j++) b[r] += A[r][j] * point[j];
        SCOPED_TRACE(iter);

        SparseColMatrix copy = test::toSparse(ints, n);
        HNFResult const hnf = HermiteNormalForm()(std::move(copy));
        Cut const cut = creatorFor(values).makeCut(systemOf(ints, n), columnTerms(n));

        if (!cut.coefficients.empty()) {
            cuts++;
            std::vector<mpq_class> c(n, 0);
            mpq_class value = 0;
            for (std::size_t k = 0; k < cut.coefficients.size(); k++) {
                auto const& [col, q] = cut.coefficients[k];
                if (k > 0) {
                    ASSERT_LT(cut.coefficients[k - 1].first, col);
                }
                ASSERT_TRUE(q.isInteger());
                ASSERT_FALSE(q.isZero());
                c[col.x] = toMpq(q);
                value += c[col.x] * point[col.x];
            }
            ASSERT_EQ(toMpq(cut.value), value);
            ASSERT_NE(value.get_den(), 1);
            // The combination lies in the row space of A, so it is constant on
            // the rational solutions of A x = b ...
            Dense extended = A;
            extended.push_back(c);
            ASSERT_EQ(test::rankOf(extended, n), test::rankOf(A, n));
            // ... and no integer point solves A x = b, while every integer
            // point satisfies the split.
            forEachPoint(n, 6, [&](std::vector<int> const& x) {
                bool solves = true;
                for (std::size_t r = 0; r < m && solves; r++) {
                    mpq_class s = 0;
                    for (std::size_t j = 0; j < n; j++) s += A[r][j] * x[j];
                    solves = s == b[r];
                }
                ASSERT_FALSE(solves);
                mpq_class s = 0;
                for (std::size_t j = 0; j < n; j++) s += c[j] * x[j];
                ASSERT_EQ(s.get_den(), 1); // so s <= floor(value) or s >= ceil(value)
            });
        } else {
            empties++;
            // Every pivot combination is integral: y = (those values, then 0)
            // gives the integer solution x = U y of A x = b.
            Dense const O = test::toDense(hnf.operations);
            Dense const U = test::inverse(test::transpose(O, n)); // (U⁻¹)⁻¹
            std::vector<mpq_class> y(n, 0);
            for (std::size_t i = 0; i < hnf.rank.x; i++)
                for (std::size_t j = 0; j < n; j++) y[i] += O[j][i] * point[j];
            std::vector<mpq_class> x(n, 0);
            for (std::size_t r = 0; r < n; r++)
                for (std::size_t k = 0; k < n; k++) x[r] += U[r][k] * y[k];
            for (std::size_t j = 0; j < n; j++) ASSERT_EQ(x[j].get_den(), 1);
            for (std::size_t r = 0; r < m; r++) {
                mpq_class s = 0;
                for (std::size_t j = 0; j < n; j++) s += A[r][j] * x[j];
                ASSERT_EQ(s, b[r]);
            }
        }
    }
    // Both outcomes occur often enough for the checks to mean something.
    EXPECT_GT(cuts, 50);
    EXPECT_GT(empties, 50);
}

} // namespace
} // namespace tallisk
