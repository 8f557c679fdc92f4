// Models of the difference-logic solver: shortest distances from a fresh
// start vertex, shifted to the zero vertex, with a concrete δ for reals.
#include "difflogic/STPSolver.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "solver/model/ModelBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace tallisk {
namespace {

PtAsgn pos(PTRef a) { return PtAsgn(a, l_True); }
PtAsgn neg(PTRef a) { return PtAsgn(a, l_False); }

template <class S> class ModelFixture : public ::testing::Test {
protected:
    SMTConfig config;
    ArithLogic logic;
    S solver;

    explicit ModelFixture(Logic_t l) : logic(l), solver(config, logic) {}

    // Declares and asserts the literals, one backtrack point each.
    void assertAll(std::vector<PtAsgn> const& lits) {
        for (PtAsgn l : lits) solver.declareAtom(l.tr);
        for (PtAsgn l : lits) {
            solver.pushBacktrackPoint();
            ASSERT_TRUE(solver.assertLit(l));
        }
    }
    // The model's value of each variable, undefined when it has none.
    std::vector<PTRef> valuesOf(std::vector<PTRef> const& vars) {
        solver.computeModel();
        ModelBuilder mb(logic);
        solver.fillTheoryFunctions(mb);
        std::vector<PTRef> out;
        for (PTRef v : vars) out.push_back(mb.hasVarValue(v) ? mb.getVarValue(v) : PTRef::Undef);
        return out;
    }
};

class IDLModelTest : public ModelFixture<IDLSolver> {
protected:
    IDLModelTest() : ModelFixture<IDLSolver>(Logic_t::QF_IDL) {}
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef z = logic.mkIntVar("z");
    PTRef c(long n) { return logic.mkIntConst(FastRational(n)); }
};

TEST_F(IDLModelTest, SmallModels) {
    struct Case {
        char const* what;
        std::vector<PtAsgn> lits;
        std::vector<PTRef> expected; // values of x, y, z (Undef: none)
    };
    // Each value follows from the distances by hand: the start vertex reaches
    // every vertex at cost 0, then the shift puts the zero vertex at 0.
    std::vector<Case> const cases = {
        {"x - y >= 3", {pos(logic.mkGeq(logic.mkMinus(x, y), c(3)))}, {c(3), c(0), PTRef::Undef}},
        {"y <= -3", {pos(logic.mkLeq(y, c(-3)))}, {PTRef::Undef, c(-3), PTRef::Undef}},
        {"x >= 5", {pos(logic.mkGeq(x, c(5)))}, {c(5), PTRef::Undef, PTRef::Undef}},
        {"x - y >= 3, y - z >= 4",
         {pos(logic.mkGeq(logic.mkMinus(x, y), c(3))), pos(logic.mkGeq(logic.mkMinus(y, z), c(4)))},
         {c(7), c(4), c(0)}},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        solver.clearSolver();
        assertAll(k.lits);
        EXPECT_EQ(valuesOf({x, y, z}), k.expected);
    }
}

TEST_F(IDLModelTest, RemovedEdgesGiveNoValues) {
    PTRef const a = logic.mkGeq(logic.mkMinus(x, y), c(3));
    assertAll({pos(a)});
    solver.popBacktrackPoint();
    uint32_t const before = solver.getStore().vertexCount;
    EXPECT_EQ(valuesOf({x, y}), (std::vector<PTRef>{PTRef::Undef, PTRef::Undef}));
    // The graph is not empty in the sense of isEmpty: a start vertex is taken.
    EXPECT_EQ(solver.getStore().vertexCount, before + 1);
}

TEST_F(IDLModelTest, NoModelWhileInconsistent) {
    PTRef const a = logic.mkGeq(logic.mkMinus(x, y), c(3));
    PTRef const b = logic.mkGeq(logic.mkMinus(y, x), c(0));
    assertAll({pos(a)});
    solver.declareAtom(b);
    solver.pushBacktrackPoint();
    ASSERT_FALSE(solver.assertLit(pos(b)));
    solver.computeModel();
    EXPECT_TRUE(solver.getModelValues().empty());
}

TEST_F(IDLModelTest, ValuesAtTheEndsOfTheRange) {
    // x >= max and y <= min: both values are exactly the bounds, although
    // the distances are shifted by min on the way.
    PTRef const big = logic.mkIntConst(FastRational("9223372036854775807"));
    PTRef const small = logic.mkIntConst(FastRational("-9223372036854775808"));
    assertAll({pos(logic.mkGeq(x, big))});
    EXPECT_EQ(valuesOf({x}), std::vector<PTRef>{c(std::numeric_limits<long>::max())});
    solver.clearSolver();
    assertAll({pos(logic.mkLeq(y, small))});
    EXPECT_EQ(valuesOf({y}), std::vector<PTRef>{c(std::numeric_limits<long>::min())});
    solver.clearSolver();
    // x - y >= max and y - z >= max: values beyond 64 bits, exactly; and
    // below: y <= min and x - y <= -max put x at min - max.
    assertAll({pos(logic.mkGeq(logic.mkMinus(x, y), big)), pos(logic.mkGeq(logic.mkMinus(y, z), big))});
    auto n = [&](char const* text) { return logic.mkIntConst(FastRational(text)); };
    EXPECT_EQ(valuesOf({x, y, z}), (std::vector<PTRef>{n("18446744073709551614"), big, c(0)}));
    solver.clearSolver();
    assertAll({pos(logic.mkLeq(y, small)), pos(logic.mkLeq(logic.mkMinus(x, y), n("-9223372036854775807")))});
    EXPECT_EQ(valuesOf({x, y}), (std::vector<PTRef>{n("-18446744073709551615"), small}));
}

class RDLModelTest : public ModelFixture<RDLSolver> {
protected:
    RDLModelTest() : ModelFixture<RDLSolver>(Logic_t::QF_RDL) {}
    PTRef x = logic.mkRealVar("x");
    PTRef y = logic.mkRealVar("y");
    PTRef c(int n, unsigned d = 1) { return logic.mkRealConst(FastRational(n, d)); }
    // The atom of a negated comparison (the logic builds a < b as not(b <= a)).
    PTRef atomOf(PTRef t) { return logic.isNot(t) ? logic.getPterm(t)[0] : t; }
};

TEST_F(RDLModelTest, StrictBoundsGetAConcreteDelta) {
    // x - y < 2 and x - y > 3/2: x = 3/2 + δ, the bound on δ is 1/4 from the
    // edge of x - y < 2, so δ = 1/8.
    PTRef const lt2 = logic.mkLt(logic.mkMinus(x, y), c(2));
    PTRef const gt32 = logic.mkGt(logic.mkMinus(x, y), c(3, 2));
    ASSERT_TRUE(logic.isNot(lt2) && logic.isNot(gt32));
    assertAll({neg(atomOf(lt2)), neg(atomOf(gt32))});
    EXPECT_EQ(valuesOf({x, y}), (std::vector<PTRef>{c(13, 8), c(0)}));
}

TEST_F(RDLModelTest, DeltaOneWhenNothingBinds) {
    PTRef const lt2 = logic.mkLt(logic.mkMinus(x, y), c(2));
    assertAll({neg(atomOf(lt2))});
    EXPECT_EQ(valuesOf({x, y}), (std::vector<PTRef>{c(0), c(0)}));
}

TEST_F(RDLModelTest, StrictChainIsSatisfiedStrictly) {
    // 0 < x < y < 1/1000: the δ must be small enough for every link.
    PTRef const a = atomOf(logic.mkLt(c(0), x));
    PTRef const b = atomOf(logic.mkLt(x, y));
    PTRef const d = atomOf(logic.mkLt(y, c(1, 1000)));
    assertAll({neg(a), neg(b), neg(d)});
    std::vector<PTRef> const v = valuesOf({x, y});
    ASSERT_NE(v[0], PTRef::Undef);
    ASSERT_NE(v[1], PTRef::Undef);
    FastRational const vx = logic.getNumConst(v[0]);
    FastRational const vy = logic.getNumConst(v[1]);
    EXPECT_LT(FastRational(0), vx);
    EXPECT_LT(vx, vy);
    EXPECT_LT(vy, FastRational(1, 1000));
}

} // namespace
} // namespace tallisk
