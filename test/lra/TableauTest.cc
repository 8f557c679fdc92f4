#include "lra/Tableau.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <utility>

namespace tallisk {
namespace {

using Poly = Tableau::Polynomial;

std::unique_ptr<Poly> mkPoly(std::initializer_list<std::pair<uint32_t, FastRational>> terms) {
    auto p = std::make_unique<Poly>();
    for (auto const& [v, c] : terms) p->addTerm(LVRef{v}, c);
    return p;
}

// The row of v as an ordered map, for comparisons.
std::map<uint32_t, FastRational> rowOf(Tableau const& t, uint32_t v) {
    std::map<uint32_t, FastRational> m;
    for (auto const& term : t.getRowPoly(LVRef{v})) m.emplace(term.var.x, term.coeff);
    return m;
}

using RowMap = std::map<uint32_t, FastRational>;

TEST(TableauTest, EmptyTableauPrintsHeadersAndNoNonBasics) {
    Tableau t;
    testing::internal::CaptureStdout();
    t.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Rows:\n\nColumns:\n\n");
    EXPECT_TRUE(t.getNonBasicVars().empty());
    EXPECT_EQ(t.getNumOfCols(), 0u);
    EXPECT_TRUE(t.checkConsistency());
}

TEST(TableauTest, StateTestsAreFalseBeyondTheSlots) {
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    for (LVRef v : {LVRef{1}, LVRef{100}}) {
        EXPECT_FALSE(t.isProcessed(v));
        EXPECT_FALSE(t.isBasic(v));
        EXPECT_FALSE(t.isNonBasic(v));
        EXPECT_FALSE(t.isQuasiBasic(v));
    }
    EXPECT_TRUE(t.isNonBasic(LVRef{0}));
}

TEST(TableauTest, PivotSolvesTheRowForTheEnteringVariable) {
    struct Case {
        FastRational cNv;     // coefficient of nv (var 1) in bv's row
        RowMap expectedNvRow; // the new row of nv
    };
    // Row of bv (var 2): 3·x0 + c·x1.
    std::vector<Case> cases = {
        {FastRational(2), {{0, FastRational(-3, 2)}, {2, FastRational(1, 2)}}},
        {FastRational(1), {{0, FastRational(-3)}, {2, FastRational(1)}}},
        {FastRational(-1, 3), {{0, FastRational(9)}, {2, FastRational(-3)}}},
    };
    for (auto const& c : cases) {
        Tableau t;
        t.newNonbasicVar(LVRef{0});
        t.newNonbasicVar(LVRef{1});
        t.newRow(LVRef{2}, mkPoly({{0, 3}, {1, c.cNv}}));
        t.quasiToBasic(LVRef{2});
        t.pivot(LVRef{2}, LVRef{1});
        EXPECT_TRUE(t.isBasic(LVRef{1}));
        EXPECT_TRUE(t.isNonBasic(LVRef{2}));
        EXPECT_EQ(rowOf(t, 1), c.expectedNvRow);
        EXPECT_FALSE(t.hasRow(LVRef{2}));
        EXPECT_FALSE(t.hasColumn(LVRef{1}));
        EXPECT_TRUE(t.checkConsistency());
    }
}

TEST(TableauTest, PivotOnSingleTermRowTakesOverTheColumn) {
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    t.newRow(LVRef{1}, mkPoly({{0, 2}}));  // v1 = 2·x0
    t.newRow(LVRef{2}, mkPoly({{0, 1}}));  // v2 = x0
    t.newRow(LVRef{3}, mkPoly({{0, -1}})); // v3 = -x0
    for (uint32_t v : {1u, 2u, 3u}) t.quasiToBasic(LVRef{v});
    t.pivot(LVRef{1}, LVRef{0});
    EXPECT_EQ(rowOf(t, 0), (RowMap{{1, FastRational(1, 2)}}));
    // Column of v1 lists the former rows of x0, with x0 in place of v1.
    std::vector<uint32_t> col;
    for (LVRef r : t.getColumn(LVRef{1})) col.push_back(r.x);
    std::sort(col.begin(), col.end());
    EXPECT_EQ(col, (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(rowOf(t, 2), (RowMap{{1, FastRational(1, 2)}}));
    EXPECT_EQ(rowOf(t, 3), (RowMap{{1, FastRational(-1, 2)}}));
    EXPECT_TRUE(t.checkConsistency());
}

TEST(TableauTest, MergeThatCancelsDropsTheColumnEntry) {
    Tableau t;
    for (uint32_t v : {0u, 1u}) t.newNonbasicVar(LVRef{v});
    t.newRow(LVRef{2}, mkPoly({{0, 1}, {1, 1}}));  // v2 = x0 + x1
    t.newRow(LVRef{3}, mkPoly({{0, 1}, {1, -1}})); // v3 = x0 - x1
    t.quasiToBasic(LVRef{2});
    t.quasiToBasic(LVRef{3});
    // x0 = v2 - x1, so v3 = v2 - 2·x1: x0 leaves, v2 enters v3's row.
    t.pivot(LVRef{2}, LVRef{0});
    // Now a row with x1 cancelling: v4 = x0 + x1 = v2.
    t.newRow(LVRef{4}, mkPoly({{0, 1}, {1, 1}}));
    EXPECT_EQ(rowOf(t, 4), (RowMap{{2, FastRational(1)}}));
    t.quasiToBasic(LVRef{4});
    EXPECT_FALSE(t.getColumn(LVRef{1}).contains(LVRef{4}));
    EXPECT_TRUE(t.getColumn(LVRef{2}).contains(LVRef{4}));
    // Pivot v3 = v2 - 2·x1 with v2: v2 = v3 + 2·x1; v4 = v2 becomes v3 + 2·x1,
    // and in x0's row v2 - x1 becomes v3 + x1.
    t.pivot(LVRef{3}, LVRef{2});
    EXPECT_EQ(rowOf(t, 4), (RowMap{{1, FastRational(2)}, {3, FastRational(1)}}));
    EXPECT_EQ(rowOf(t, 0), (RowMap{{1, FastRational(1)}, {3, FastRational(1)}}));
    EXPECT_TRUE(t.checkConsistency());
    // Pivot v4 with x1: x1 = v4/2 - v3/2; x0 = v3 + x1 = v3/2 + v4/2; v2's
    // row v3 + 2·x1 = v4: the term of v3 cancels and v2 leaves v3's column.
    t.pivot(LVRef{4}, LVRef{1});
    EXPECT_EQ(rowOf(t, 2), (RowMap{{4, FastRational(1)}}));
    EXPECT_FALSE(t.getColumn(LVRef{3}).contains(LVRef{2}));
    EXPECT_EQ(rowOf(t, 0), (RowMap{{3, FastRational(1, 2)}, {4, FastRational(1, 2)}}));
    EXPECT_TRUE(t.checkConsistency());
}

TEST(TableauTest, QuasiBasicRowStaysStaleUntilMadeBasic) {
    Tableau t;
    for (uint32_t v : {0u, 1u}) t.newNonbasicVar(LVRef{v});
    t.newRow(LVRef{2}, mkPoly({{0, 1}, {1, 1}})); // basic v2 = x0 + x1
    t.newRow(LVRef{3}, mkPoly({{0, 2}}));         // quasi v3 = 2·x0
    t.quasiToBasic(LVRef{2});
    t.pivot(LVRef{2}, LVRef{0}); // x0 = v2 - x1
    EXPECT_EQ(rowOf(t, 3), (RowMap{{0, FastRational(2)}}));
    EXPECT_TRUE(t.checkConsistency());
    t.quasiToBasic(LVRef{3});
    EXPECT_EQ(rowOf(t, 3), (RowMap{{1, FastRational(-2)}, {2, FastRational(2)}}));
    EXPECT_TRUE(t.checkConsistency());
    t.basicToQuasi(LVRef{3});
    EXPECT_TRUE(t.isQuasiBasic(LVRef{3}));
    EXPECT_FALSE(t.getColumn(LVRef{1}).contains(LVRef{3}));
    EXPECT_TRUE(t.checkConsistency());
}

TEST(TableauTest, NormaliseGoesThroughChainsOfStaleRows) {
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    t.newNonbasicVar(LVRef{1});
    t.newRow(LVRef{2}, mkPoly({{0, 1}, {1, 1}})); // v2 = x0 + x1
    t.quasiToBasic(LVRef{2});
    t.pivot(LVRef{2}, LVRef{0}); // x0 = v2 - x1 basic; v2 non-basic
    // A chain of quasi-basic rows, each defined over the next, the last over x0.
    uint32_t const n = 2000;
    t.newRow(LVRef{3}, mkPoly({{0, 1}}));
    for (uint32_t v = 4; v < 3 + n; v++) t.newRow(LVRef{v}, mkPoly({{v - 1, 1}}));
    // Make x0 non-basic again so the chain goes stale: pivot x0 with v2.
    t.pivot(LVRef{0}, LVRef{2});
    // Deepest row mentions a basic variable (v2 via x0's old definition).
    t.quasiToBasic(LVRef{3 + n - 1});
    EXPECT_EQ(rowOf(t, 3 + n - 1), (RowMap{{0, FastRational(1)}}));
    EXPECT_TRUE(t.checkConsistency());
}

TEST(TableauTest, NormaliseFinishesAStaleRowBeforeASiblingUsesIt) {
    // v5 mentions the quasi-basic v3 and v4, and v4 mentions v3 as well, so
    // v3 must be normalised before v4 even though v5 lists it first.
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    t.newNonbasicVar(LVRef{1});
    t.newRow(LVRef{2}, mkPoly({{0, 1}, {1, 1}})); // v2 = x0 + x1
    t.quasiToBasic(LVRef{2});
    t.pivot(LVRef{2}, LVRef{0}); // x0 = v2 - x1 basic; v2 non-basic
    // Stale quasi-basic rows: v3 = x0 (x0 is basic now), v4 = v3.
    t.newRow(LVRef{3}, mkPoly({{1, 1}}));
    t.addRow(LVRef{3}, mkPoly({{0, 1}}));
    t.newRow(LVRef{4}, mkPoly({{1, 1}}));
    t.addRow(LVRef{4}, mkPoly({{3, 1}}));
    t.newRow(LVRef{5}, mkPoly({{3, 1}, {4, 1}}));
    RowMap const twice{{1, FastRational(-2)}, {2, FastRational(2)}};
    EXPECT_EQ(rowOf(t, 5), twice);
    EXPECT_EQ(rowOf(t, 4), (RowMap{{1, FastRational(-1)}, {2, FastRational(1)}}));
    for (auto const& term : t.getRowPoly(LVRef{5})) ASSERT_TRUE(t.isNonBasic(term.var));
    t.quasiToBasic(LVRef{5});
    EXPECT_TRUE(t.checkConsistency());

    // The same shape where the stale row cancels a variable that the
    // sibling's row lists too: v8 = v6 + v7, v7 = v6 - x0, v6 = x0.
    t.newRow(LVRef{6}, mkPoly({{1, 1}}));
    t.addRow(LVRef{6}, mkPoly({{0, 1}}));
    t.newRow(LVRef{7}, mkPoly({{1, 1}}));
    t.addRow(LVRef{7}, mkPoly({{0, -1}, {6, 1}}));
    t.newRow(LVRef{8}, mkPoly({{6, 1}, {7, 1}}));
    EXPECT_TRUE(rowOf(t, 7).empty());
    EXPECT_EQ(rowOf(t, 8), (RowMap{{1, FastRational(-1)}, {2, FastRational(1)}}));
    t.quasiToBasic(LVRef{8});
    EXPECT_TRUE(t.checkConsistency());
}

TEST(TableauTest, NonbasicVarKeepsProcessedStates) {
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    t.newRow(LVRef{1}, mkPoly({{0, 1}}));
    t.nonbasicVar(LVRef{1});
    EXPECT_TRUE(t.isQuasiBasic(LVRef{1}));
    t.quasiToBasic(LVRef{1});
    t.nonbasicVar(LVRef{1});
    EXPECT_TRUE(t.isBasic(LVRef{1}));
    // newNonbasicVar replaces the column by an empty one.
    t.newNonbasicVar(LVRef{0});
    EXPECT_TRUE(t.getColumn(LVRef{0}).empty());
    EXPECT_FALSE(t.checkConsistency());
}

TEST(TableauTest, PrintWritesRowsAndColumns) {
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    t.newRow(LVRef{1}, mkPoly({{0, FastRational(-1, 2)}}));
    t.quasiToBasic(LVRef{1});
    testing::internal::CaptureStdout();
    t.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Rows:\nVar of the row: 1;( (/ (- 1) 2) | 0 ) \n\nColumns:\nVar of the column: 0; Contains: 1 \n\n");
}

// Random pivots keep the tableau consistent and keep every row equal to its
// original meaning: each variable's value, under a fixed random assignment
// of the original non-basic variables, is the same whichever rows define it.
TEST(TableauTest, RandomPivotsPreserveEquations) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; round++) {
        Tableau t;
        uint32_t const nx = 4, nr = 5;
        std::vector<FastRational> val(nx + nr);
        for (uint32_t v = 0; v < nx; v++) {
            t.newNonbasicVar(LVRef{v});
            val[v] = FastRational(static_cast<int>(rng() % 11) - 5, 1 + rng() % 3);
        }
        for (uint32_t r = nx; r < nx + nr; r++) {
            auto p = std::make_unique<Poly>();
            FastRational s = 0;
            for (uint32_t v = 0; v < nx; v++) {
                int c = static_cast<int>(rng() % 5) - 2;
                if (c == 0) continue;
                p->addTerm(LVRef{v}, FastRational(c));
                s += FastRational(c) * val[v];
            }
            val[r] = s;
            t.newRow(LVRef{r}, std::move(p));
            if (rng() % 4 != 0) t.quasiToBasic(LVRef{r});
        }
        for (int step = 0; step < 30; step++) {
            std::vector<LVRef> basics;
            for (uint32_t v = 0; v < nx + nr; v++)
                if (t.isBasic(LVRef{v}) && t.getPolySize(LVRef{v}) > 0) basics.push_back(LVRef{v});
            if (basics.empty()) break;
            LVRef bv = basics[rng() % basics.size()];
            auto const& row = t.getRowPoly(bv);
            LVRef nv = row[rng() % row.size()].var;
            t.pivot(bv, nv);
            ASSERT_TRUE(t.checkConsistency());
            ASSERT_TRUE(t.checkColumnPositions());
            if (rng() % 5 == 0) {
                for (uint32_t v = 0; v < nx + nr; v++)
                    if (t.isQuasiBasic(LVRef{v})) {
                        t.quasiToBasic(LVRef{v});
                        break;
                    }
            }
            for (uint32_t v = 0; v < nx + nr; v++) {
                if (!t.isBasic(LVRef{v})) continue;
                FastRational s = 0;
                for (auto const& term : t.getRowPoly(LVRef{v})) {
                    ASSERT_TRUE(t.isNonBasic(term.var));
                    ASSERT_FALSE(term.coeff.isZero());
                    s += term.coeff * val[term.var.x];
                }
                ASSERT_EQ(s, val[v]);
            }
        }
    }
}

// Dense rows with coefficients ±1 make pivots cancel many terms. After every
// pivot each column lists exactly the basic rows that mention its variable,
// once each; the entering variable is gone from every basic row, its own
// included; and each basic row keeps its meaning under several independent
// assignments of the original variables (which pins the row down exactly).
TEST(TableauTest, PivotsWithCancellationsKeepColumnsExact) {
    std::mt19937 rng(11);
    int const assignments = 3;
    for (int round = 0; round < 40; round++) {
        Tableau t;
        uint32_t const nx = 6, nr = 8, n = nx + nr;
        std::vector<std::vector<FastRational>> val(assignments, std::vector<FastRational>(n));
        for (uint32_t v = 0; v < nx; v++) {
            t.newNonbasicVar(LVRef{v});
            for (auto& a : val) a[v] = FastRational(static_cast<int>(rng() % 21) - 10, 1 + rng() % 4);
        }
        for (uint32_t r = nx; r < n; r++) {
            auto p = std::make_unique<Poly>();
            for (uint32_t v = 0; v < nx; v++) {
                if (rng() % 4 == 0) continue;
                FastRational const c = (rng() & 1) ? 1 : -1;
                p->addTerm(LVRef{v}, c);
                for (auto& a : val) a[r] += c * a[v];
            }
            t.newRow(LVRef{r}, std::move(p));
            if (rng() % 5 != 0) t.quasiToBasic(LVRef{r});
        }
        for (int step = 0; step < 25; step++) {
            std::vector<LVRef> basics;
            for (uint32_t v = 0; v < n; v++)
                if (t.isBasic(LVRef{v}) && t.getPolySize(LVRef{v}) > 0) basics.push_back(LVRef{v});
            if (basics.empty()) break;
            LVRef const bv = basics[rng() % basics.size()];
            auto const& row = t.getRowPoly(bv);
            LVRef const nv = row[rng() % row.size()].var;
            t.pivot(bv, nv);
            ASSERT_TRUE(t.checkConsistency());
            ASSERT_TRUE(t.checkColumnPositions());
            ASSERT_TRUE(t.isBasic(nv) && t.isNonBasic(bv));
            for (uint32_t x = 0; x < n; x++) {
                if (!t.isNonBasic(LVRef{x})) continue;
                std::vector<uint32_t> listed, expected;
                for (LVRef r : t.getColumn(LVRef{x})) listed.push_back(r.x);
                for (uint32_t r = 0; r < n; r++) {
                    if (!t.isBasic(LVRef{r})) continue;
                    auto const m = rowOf(t, r);
                    if (m.count(x)) expected.push_back(r);
                }
                std::sort(listed.begin(), listed.end());
                ASSERT_EQ(listed, expected) << "column of " << x << " after pivot " << bv.x << "/" << nv.x;
            }
            for (uint32_t v = 0; v < n; v++) {
                if (!t.isBasic(LVRef{v})) continue;
                ASSERT_EQ(rowOf(t, v).count(nv.x), 0u);
                for (auto const& a : val) {
                    FastRational s = 0;
                    for (auto const& term : t.getRowPoly(LVRef{v})) s += term.coeff * a[term.var.x];
                    ASSERT_EQ(s, a[v]);
                }
            }
            if (rng() % 4 == 0) {
                for (uint32_t v = 0; v < n; v++)
                    if (t.isQuasiBasic(LVRef{v})) {
                        t.quasiToBasic(LVRef{v});
                        break;
                    }
            } else if (rng() % 6 == 0) {
                for (uint32_t v = 0; v < n; v++)
                    if (t.isBasic(LVRef{v}) && v != nv.x) {
                        t.basicToQuasi(LVRef{v});
                        break;
                    }
            }
        }
    }
}

// Columns end a pivot in the order of "remove the leaving variable, append
// the entering one" (the order print shows and value updates walk).
TEST(TableauTest, PivotKeepsTheColumnOrderOfRemoveThenAppend) {
    Tableau t;
    t.newNonbasicVar(LVRef{0});
    t.newNonbasicVar(LVRef{1});
    t.newRow(LVRef{2}, mkPoly({{0, 1}, {1, 1}}));
    t.newRow(LVRef{3}, mkPoly({{0, 1}, {1, -1}}));
    t.newRow(LVRef{4}, mkPoly({{0, 2}, {1, 1}}));
    for (uint32_t r : {2u, 3u, 4u}) t.quasiToBasic(LVRef{r});
    t.pivot(LVRef{2}, LVRef{0});
    auto entries = [&](uint32_t x) {
        std::vector<uint32_t> e;
        for (LVRef r : t.getColumn(LVRef{x})) e.push_back(r.x);
        return e;
    };
    EXPECT_EQ(entries(1), (std::vector<uint32_t>{4, 3, 0}));
    EXPECT_EQ(entries(2), (std::vector<uint32_t>{4, 3, 0}));
    EXPECT_EQ(rowOf(t, 0), (RowMap{{1, FastRational(-1)}, {2, FastRational(1)}}));
    EXPECT_EQ(rowOf(t, 3), (RowMap{{1, FastRational(-2)}, {2, FastRational(1)}}));
    EXPECT_EQ(rowOf(t, 4), (RowMap{{1, FastRational(-1)}, {2, FastRational(2)}}));
    EXPECT_TRUE(t.checkConsistency());
    EXPECT_TRUE(t.checkColumnPositions());
}

} // namespace
} // namespace tallisk
