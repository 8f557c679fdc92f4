// Interpolants of problems with uninterpreted sorts and functions: theory
// leaves interpolated by the equality solver, every interpolant checked by a
// fresh solver, for all six systems.
#include "InterpolationTestSupport.h"

#include "interpolation/InterpolationContext.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using itp_test::isCraigInterpolant;
using itp_test::isPathStep;

class UFInterpolationTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    SRef u = logic.declareUninterpretedSort("U");
    SymRef fSym = logic.declareFun("f", u, vec<SRef>{u});

    void SetUp() override { setInt(":produce-interpolants", 1); }
    void setInt(char const* name, int value) {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << msg;
    }
    PTRef var(std::string const& name) { return logic.mkVar(u, name.c_str()); }
    PTRef f(PTRef t) { return logic.mkUninterpFun(fSym, vec<PTRef>{t}); }
    PTRef eq(PTRef a, PTRef b) { return logic.mkEq(a, b); }

    // Checks the interpolant of every prefix split and the path through them.
    void checkAllSplits(std::vector<PTRef> const& fs) {
        for (int algo = 0; algo <= 5; algo++) {
            SCOPED_TRACE("system " + std::to_string(algo));
            setInt(":interpolation-bool-algorithm", algo);
            MainSolver solver(logic, config, "uf");
            for (PTRef g : fs) solver.insertFormula(g);
            ASSERT_EQ(solver.check(), s_False);
            auto ctx = solver.getInterpolationContext();
            std::vector<PartitionMask> masks;
            for (std::size_t k = 1; k < fs.size(); k++) {
                PartitionMask m;
                for (std::size_t i = 0; i < k; i++) setbit(m, static_cast<unsigned>(i));
                masks.push_back(m);
            }
            vec<PTRef> path;
            ctx->getPathInterpolants(path, masks);
            ASSERT_EQ(static_cast<std::size_t>(path.size()), masks.size());
            for (std::size_t k = 1; k < fs.size(); k++) {
                std::vector<PTRef> const A(fs.begin(), fs.begin() + static_cast<long>(k));
                std::vector<PTRef> const B(fs.begin() + static_cast<long>(k), fs.end());
                EXPECT_TRUE(isCraigInterpolant(logic, A, B, path[static_cast<int>(k) - 1])) << "split " << k;
                if (k > 1) {
                    EXPECT_TRUE(
                        isPathStep(logic, path[static_cast<int>(k) - 2], {fs[k - 1]}, path[static_cast<int>(k) - 1]));
                }
            }
        }
    }
};

TEST_F(UFInterpolationTest, CongruenceChains) {
    PTRef const x = var("x"), y = var("y"), z = var("z"), w = var("w");
    // x = y; f(y) = z; z = w; not f(x) = w: shared terms change at each cut.
    checkAllSplits({eq(x, y), eq(f(y), z), eq(z, w), logic.mkNot(eq(f(x), w))});
    // With Boolean structure around the equalities.
    PTRef const p = logic.mkBoolVar("p");
    checkAllSplits({logic.mkOr(p, eq(x, y)), logic.mkImpl(p, eq(f(x), z)),
                    logic.mkAnd(eq(z, w), logic.mkNot(eq(f(y), w))),
                    logic.mkAnd(logic.mkImpl(p, eq(x, y)), logic.mkImpl(logic.mkNot(p), eq(f(y), z)))});
}

// Pigeons equal to holes and pairwise distinct: interpolants with much
// sharing, which the fresh solver must take in without walking every path
// of their DAG.
TEST_F(UFInterpolationTest, PigeonholeOfEqualities) {
    int const holes = 5;
    std::vector<PTRef> h, x;
    for (int j = 0; j < holes; j++) h.push_back(var("h" + std::to_string(j)));
    for (int i = 0; i <= holes; i++) x.push_back(var("x" + std::to_string(i)));
    vec<PTRef> placed;
    for (PTRef xi : x) {
        vec<PTRef> some;
        for (PTRef hj : h) some.push(eq(xi, hj));
        placed.push(logic.mkOr(std::move(some)));
    }
    vec<PTRef> apart;
    for (std::size_t i = 0; i < x.size(); i++)
        for (std::size_t k = i + 1; k < x.size(); k++) apart.push(logic.mkNot(eq(x[i], x[k])));
    checkAllSplits({logic.mkAnd(std::move(placed)), logic.mkAnd(std::move(apart))});
}

} // namespace
} // namespace tallisk
