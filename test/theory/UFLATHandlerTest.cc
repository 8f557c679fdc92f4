// The combination handler of uninterpreted functions and arithmetic: which
// interface equalities a complete check collects, and the model values it
// gives to the classes of the equality solver.
#include "theory/UFLATHandler.h"
#include "arith/ArithLogic.h"
#include "euf/Egraph.h"
#include "lra/LASolver.h"
#include "solver/model/ModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace tallisk {
namespace {

class UFLATHandlerCombinationTest : public ::testing::Test {
protected:
    SMTConfig config;
    ArithLogic logic{Logic_t::QF_UFLRA};
    SRef real = logic.getSort_real();
    PTRef x = logic.mkRealVar("x"), y = logic.mkRealVar("y"), u = logic.mkRealVar("u"), v = logic.mkRealVar("v");
    SymRef f = logic.declareFun("f", real, vec<SRef>{real});
    UFLATHandler h{config, logic};

    PTRef F(PTRef a) { return logic.mkUninterpFun(f, vec<PTRef>{a}); }
    PTRef z() { return logic.mkRealVar("z"); }
    PTRef c(int n) { return logic.mkRealConst(FastRational(n)); }
    bool assertTrue(PTRef a) {
        h.declareAtom(a);
        return h.assertLit(PtAsgn(a, l_True));
    }
    std::vector<PTRef> pending() const {
        std::vector<PTRef> r(h.getPendingEqualities().begin(), h.getPendingEqualities().end());
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(UFLATHandlerCombinationTest, BothSolversAreHeardInOneCompleteCheck) {
    // The equality solver has x = y (from an asserted equality), the
    // arithmetic solver has u = v (from bounds); both must be proposed.
    h.setInterfaceVars(vec<PTRef>{x, y, u, v});
    PTRef const exy = logic.mkEq(x, y);
    ASSERT_TRUE(assertTrue(exy));
    ASSERT_TRUE(assertTrue(logic.mkLeq(u, v)));
    ASSERT_TRUE(assertTrue(logic.mkLeq(v, u)));
    // x and y need distinct arithmetic values, so the arithmetic side does
    // not propose them itself.
    ASSERT_TRUE(assertTrue(logic.mkLeq(x, c(0))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(1), y)));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    // Each side joins its pair, directly or through a term of the same
    // value (u and v may meet through x, which has their value).
    std::vector<PTRef> const got = pending();
    EXPECT_NE(std::find(got.begin(), got.end(), exy), got.end());
    std::map<PTRef, PTRef> parent;
    auto find = [&parent](PTRef t) {
        while (parent.count(t) != 0 && parent[t] != t) t = parent[t];
        return t;
    };
    for (PTRef e : got) parent[find(logic.getPterm(e)[0])] = find(logic.getPterm(e)[1]);
    EXPECT_EQ(find(u), find(v));
    EXPECT_EQ(h.getSplitClauses().size(), 3 * static_cast<int>(got.size()));
    // A second complete check has nothing new to say about them.
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(h.getSplitClauses().size(), 0);
}

TEST_F(UFLATHandlerCombinationTest, EqualTermsCostOneEqualityEachAndFollowTheirValues) {
    // x = y = u = 2 in arithmetic, v = 3; the Egraph knows nothing of them.
    h.setInterfaceVars(vec<PTRef>{x, y, u, v});
    for (PTRef t : {x, y, u}) {
        ASSERT_TRUE(assertTrue(logic.mkLeq(t, c(2))));
        ASSERT_TRUE(assertTrue(logic.mkLeq(c(2), t)));
    }
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(3), v)));
    ASSERT_TRUE(assertTrue(logic.mkLeq(v, c(3))));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    // Two equalities fix the class of three terms.
    std::vector<PTRef> const got = pending();
    ASSERT_EQ(got.size(), 2u);
    std::set<PTRef> sides;
    for (PTRef e : got) {
        ASSERT_TRUE(logic.isEquality(e));
        for (PTRef t : logic.getPterm(e)) sides.insert(t);
    }
    EXPECT_EQ(sides, (std::set<PTRef>{x, y, u}));
    vec<PTRef> const clauses = h.getSplitClauses();
    EXPECT_EQ(clauses.size(), 6);
    // Their atoms are decided true, as the values have them.
    for (PTRef e : got) {
        h.declareAtom(e);
        EXPECT_EQ(h.getPolaritySuggestion(e), l_True) << logic.pp(e);
    }
    EXPECT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(h.getSplitClauses().size(), 0);
}

TEST_F(UFLATHandlerCombinationTest, TermsThatMayDifferAreMovedApartBeforeProposals) {
    // All four start at 0. x and y are only bounded from above, u is free,
    // v is fixed at 0, and w = -u is tied to u by a row with equal bounds:
    // each may take its own value, so nothing is proposed, and every bound
    // still holds.
    PTRef const w = logic.mkRealVar("w");
    h.setInterfaceVars(vec<PTRef>{x, y, u, v, w});
    ASSERT_TRUE(assertTrue(logic.mkLeq(x, c(5))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(y, c(5))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(v, c(0))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(0), v)));
    PTRef const uw = logic.mkPlus(u, w);
    ASSERT_TRUE(assertTrue(logic.mkLeq(uw, c(0))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(0), uw)));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_TRUE(pending().empty());
    LASolver& la = *h.getLASolver();
    std::map<PTRef, Delta> value;
    std::set<Delta> distinct;
    for (PTRef t : {x, y, u, v, w}) {
        ASSERT_TRUE(la.getTermValue(t, value[t]));
        distinct.insert(value[t]);
    }
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_LE(value[x], Delta(5));
    EXPECT_LE(value[y], Delta(5));
    EXPECT_EQ(value[v], Delta(0));
    EXPECT_EQ(value[u] + value[w], Delta(0));
    // The model reads the moved values.
    h.computeModel();
    ModelBuilder mb(logic);
    h.fillTheoryFunctions(mb);
    EXPECT_EQ(logic.getNumConst(mb.getVarValue(u)), -logic.getNumConst(mb.getVarValue(w)));
    EXPECT_LE(logic.getNumConst(mb.getVarValue(x)), FastRational(5));
    EXPECT_LE(logic.getNumConst(mb.getVarValue(y)), FastRational(5));
    EXPECT_EQ(logic.getNumConst(mb.getVarValue(v)), FastRational(0));
}

TEST_F(UFLATHandlerCombinationTest, OnlyForcedValuesAreProposedAndSuggested) {
    // x = y = 5 by the bounds: proposed, and suggested true. Once those
    // bounds are backtracked the two are moved apart, and the known equality
    // is left to the search.
    h.setInterfaceVars(vec<PTRef>{x, y});
    ASSERT_TRUE(assertTrue(logic.mkLeq(x, c(5))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(y, c(5))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(5), x)));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(5), y)));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    std::vector<PTRef> const got = pending();
    ASSERT_EQ(got.size(), 1u);
    PTRef const e = got[0];
    Delta fx, fy;
    ASSERT_TRUE(h.getLASolver()->getTermValue(x, fx));
    ASSERT_TRUE(h.getLASolver()->getTermValue(y, fy));
    EXPECT_EQ(fx, Delta(5));
    EXPECT_EQ(fy, Delta(5));
    EXPECT_EQ(h.getSplitClauses().size(), 3);
    h.declareAtom(e);
    EXPECT_EQ(h.getPolaritySuggestion(e), l_True);
    for (TSolver* s : h.getSolverSchedule()) s->popBacktrackPoints(2);
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(h.getPolaritySuggestion(e), l_Undef);
    Delta vx, vy;
    ASSERT_TRUE(h.getLASolver()->getTermValue(x, vx));
    ASSERT_TRUE(h.getLASolver()->getTermValue(y, vy));
    EXPECT_NE(vx, vy);
    EXPECT_LE(vx, Delta(5));
    EXPECT_LE(vy, Delta(5));
}

TEST_F(UFLATHandlerCombinationTest, TermsOfOneClassAreNotMovedApart) {
    // The Egraph has x = y; arithmetic leaves both free. Moving them apart
    // would only make the Egraph's equality cost a round: they keep one
    // value, which u, of another class, leaves.
    h.setInterfaceVars(vec<PTRef>{x, y, u});
    for (PTRef t : {x, y, u}) ASSERT_TRUE(assertTrue(logic.mkLeq(t, c(10))));
    ASSERT_TRUE(assertTrue(logic.mkEq(x, y)));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(pending(), (std::vector<PTRef>{logic.mkEq(x, y)}));
    Delta vx, vy, vu;
    ASSERT_TRUE(h.getLASolver()->getTermValue(x, vx));
    ASSERT_TRUE(h.getLASolver()->getTermValue(y, vy));
    ASSERT_TRUE(h.getLASolver()->getTermValue(u, vu));
    EXPECT_EQ(vx, vy);
    EXPECT_NE(vx, vu);
    EXPECT_LE(vx, Delta(10));
    EXPECT_LE(vu, Delta(10));
}

TEST_F(UFLATHandlerCombinationTest, KnownEqualitiesThatHoldSpareProposals) {
    // y = z is sent and holds; once x = y holds too, the class {x, y, z}
    // needs x = y alone: x = z follows from the two.
    h.setInterfaceVars(vec<PTRef>{x, y, z()});
    PTRef const eyz = logic.mkEq(y, z());
    ASSERT_TRUE(assertTrue(eyz));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(pending(), (std::vector<PTRef>{eyz}));
    EXPECT_EQ(h.getSplitClauses().size(), 3);
    PTRef const exy = logic.mkEq(x, y);
    ASSERT_TRUE(assertTrue(exy));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(pending(), (std::vector<PTRef>{exy}));
}

TEST_F(UFLATHandlerCombinationTest, ValuesMeetingAtTheModelDeltaAreProposed) {
    // x = 1 and y > k, so y = k + δ; the model takes δ = 1. With k = 0 the
    // two meet there and one equality is proposed; with k = 1 they never
    // meet in the model.
    for (int k : {0, 1}) {
        SCOPED_TRACE(k);
        UFLATHandler g{config, logic};
        g.setInterfaceVars(vec<PTRef>{x, y});
        auto assertLit = [&g](PTRef a, lbool sign) {
            g.declareAtom(a);
            return g.assertLit(PtAsgn(a, sign));
        };
        ASSERT_TRUE(assertLit(logic.mkLeq(x, c(1)), l_True));
        ASSERT_TRUE(assertLit(logic.mkLeq(c(1), x), l_True));
        ASSERT_TRUE(assertLit(logic.mkLeq(y, c(k)), l_False));
        ASSERT_EQ(g.check(true), TheoryCheckResult::Consistent);
        std::vector<PTRef> got(g.getPendingEqualities().begin(), g.getPendingEqualities().end());
        if (k == 0)
            EXPECT_EQ(got, (std::vector<PTRef>{logic.mkBinaryEq(x, y)}));
        else
            EXPECT_TRUE(got.empty());
    }
}

TEST_F(UFLATHandlerCombinationTest, ModelValuesOfNumericClasses) {
    // f(x) = u with u = 5 by bounds; f(y) = v with v unconstrained by
    // arithmetic; y's class holds the numeral 3.
    h.setInterfaceVars(vec<PTRef>{x, y, u, c(3)});
    PTRef const z = logic.mkRealVar("z");
    ASSERT_TRUE(assertTrue(logic.mkEq(F(x), u)));
    ASSERT_TRUE(assertTrue(logic.mkEq(F(y), z)));
    ASSERT_TRUE(assertTrue(logic.mkEq(y, c(3))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(u, c(5))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(5), u)));
    ASSERT_TRUE(assertTrue(logic.mkLeq(x, c(7))));
    ASSERT_TRUE(assertTrue(logic.mkLeq(c(7), x)));
    ASSERT_EQ(h.check(true), TheoryCheckResult::Consistent);
    h.computeModel();
    ModelBuilder mb(logic);
    h.fillTheoryFunctions(mb);
    EXPECT_EQ(mb.getVarValue(u), c(5));
    EXPECT_EQ(mb.getVarValue(x), c(7));
    EXPECT_EQ(mb.getVarValue(y), c(3));
    // z's class has no arithmetic value: a fresh number above all in use.
    PTRef const zv = mb.getVarValue(z);
    ASSERT_TRUE(logic.isNumConst(zv));
    EXPECT_TRUE(FastRational(7) < logic.getNumConst(zv));
    std::vector<ModelBuilder::FunctionPoint> const& points = mb.getFunctionPoints(f);
    ASSERT_EQ(points.size(), 2u);
    for (auto const& pt : points) {
        ASSERT_EQ(pt.args.size(), 1u);
        if (pt.args[0] == c(7))
            EXPECT_EQ(pt.value, c(5));
        else {
            EXPECT_EQ(pt.args[0], c(3));
            EXPECT_EQ(pt.value, zv);
        }
    }
}

} // namespace
} // namespace tallisk
