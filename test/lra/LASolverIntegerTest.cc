// The integer part of the LA solver: branches on fractional variables, the
// branching choice, the cut schedule, and the soundness of cuts from tight
// bounds, checked by enumerating the integer points of small systems.
#include "lra/LASolver.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tallisk {
namespace {

PtAsgn pos(PTRef a) { return PtAsgn(a, l_True); }
PtAsgn neg(PTRef a) { return PtAsgn(a, l_False); }

mpq_class toMpq(FastRational const& r) { return mpq_class(r.get_str()); }

class LIAFixture : public ::testing::Test {
protected:
    SMTConfig config;
    ArithLogic logic{QF_LIA};
    std::vector<PTRef> vars{logic.mkIntVar("x"), logic.mkIntVar("y"), logic.mkIntVar("z")};

    PTRef num(long v) { return logic.mkConst(logic.getSort_int(), FastRational(v)); }
    PTRef x() const { return vars[0]; }
    PTRef y() const { return vars[1]; }

    void noCuts() {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(SMTConfig::o_produce_inter, SMTOption(1), msg));
    }

    // Declares and asserts the literals, each after a backtrack point.
    static bool assertAll(LASolver& s, std::vector<PtAsgn> const& lits) {
        for (PtAsgn l : lits) s.declareAtom(l.tr);
        for (PtAsgn l : lits) {
            s.pushBacktrackPoint();
            if (!s.assertLit(l)) return false;
        }
        return true;
    }

    static vec<PTRef> splitsOf(LASolver& s) {
        vec<PTRef> out;
        s.getNewSplits(out);
        return out;
    }

    // The linear form (coefficients over vars, constant c) of an atom c <= t.
    std::pair<std::vector<mpq_class>, mpq_class> atomForm(PTRef atom) const {
        auto const [cTerm, t] = logic.leqToConstantAndTerm(atom);
        std::vector<mpq_class> lin(vars.size());
        vec<PTRef> summands;
        if (logic.isPlus(t))
            for (PTRef s : logic.getPterm(t)) summands.push(s);
        else
            summands.push(t);
        for (PTRef s : summands) {
            auto const [v, k] = logic.splitTermToVarAndConst(s);
            for (std::size_t i = 0; i < vars.size(); i++)
                if (vars[i] == v) lin[i] += toMpq(logic.getNumConst(k));
        }
        return {lin, toMpq(logic.getNumConst(cTerm))};
    }

    // Whether the literal holds at the point.
    bool holds(PtAsgn l, std::vector<mpq_class> const& point) const {
        auto const [lin, c] = atomForm(l.tr);
        mpq_class t = 0;
        for (std::size_t i = 0; i < point.size(); i++) t += lin[i] * point[i];
        return (c <= t) == (l.sgn == l_True);
    }

    // Whether the literal's inequality is met with equality at the point.
    bool tight(PtAsgn l, std::vector<mpq_class> const& point) const {
        auto const [lin, c] = atomForm(l.tr);
        mpq_class t = 0;
        for (std::size_t i = 0; i < point.size(); i++) t += lin[i] * point[i];
        // The false literal of c <= t on integers is t <= c - 1.
        return l.sgn == l_True ? t == c : t == c - 1;
    }

    std::vector<mpq_class> currentPoint(LASolver const& s) const {
        std::vector<mpq_class> p;
        for (PTRef v : vars) {
            if (!s.getVarMapper().hasVar(v)) {
                p.push_back(0);
                continue;
            }
            Delta const d = s.getValuation(s.getVarMapper().getVarByPTRef(v));
            EXPECT_TRUE(d.D().isZero());
            p.push_back(toMpq(d.R()));
        }
        return p;
    }
};

TEST_F(LIAFixture, IntegralValuesGiveNoSplit) {
    LASolver s(config, logic);
    ASSERT_TRUE(assertAll(s, {pos(logic.mkLeq(num(1), x())), pos(logic.mkLeq(x(), num(3)))}));
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Sat);
    EXPECT_FALSE(s.hasNewSplits());
}

TEST_F(LIAFixture, BranchAroundTheFractionalValue) {
    noCuts();
    // 2x + 3y = v with y at its lower bound 0 gives x = v / 2; y <= 1 leaves
    // integral solutions, so the equality is no divisibility conflict.
    for (int v : {5, -5}) {
        LASolver s(config, logic);
        PTRef const sum = logic.mkPlus(logic.mkTimes(num(2), x()), logic.mkTimes(num(3), y()));
        ASSERT_TRUE(assertAll(s, {pos(logic.mkLeq(num(v), sum)), pos(logic.mkLeq(sum, num(v))),
                                  pos(logic.mkLeq(num(0), y())), pos(logic.mkLeq(y(), num(1)))}));
        uint64_t const attempts = LASolver::getCutAttemptCount();
        EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
        EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::NewSplit);
        // Interpolation on: no cut attempt is counted.
        EXPECT_EQ(LASolver::getCutAttemptCount(), attempts);
        vec<PTRef> splits = splitsOf(s);
        ASSERT_EQ(splits.size(), 1);
        int const lo = v > 0 ? 2 : -3;
        EXPECT_EQ(splits[0], logic.mkOr(logic.mkLeq(x(), num(lo)), logic.mkLeq(num(lo + 1), x())))
            << logic.pp(splits[0]);
        EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Sat);
        EXPECT_EQ(s.getIntegerStats().branches, 1u);
    }
}

TEST_F(LIAFixture, CutAttemptsCountedWithoutInterpolation) {
    LASolver s(config, logic);
    // x + y = 1, x = y: x = y = 1/2.
    PTRef const sum = logic.mkPlus(x(), y());
    PTRef const diff = logic.mkMinus(x(), y());
    ASSERT_TRUE(assertAll(s, {pos(logic.mkLeq(num(1), sum)), pos(logic.mkLeq(sum, num(1))),
                              pos(logic.mkLeq(num(0), diff)), pos(logic.mkLeq(diff, num(0)))}));
    for (int i = 1; i <= 12; i++) {
        uint64_t const before = LASolver::getCutAttemptCount();
        EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
        EXPECT_EQ(LASolver::getCutAttemptCount(), before + 1);
        ASSERT_EQ(splitsOf(s).size(), 1);
    }
    // Every tenth attempt in the process tries a cut; here every cut exists
    // (x + y = 1 and x - y = 0 have no integer solution).
    EXPECT_GE(s.getIntegerStats().cuts, 1u);
    EXPECT_EQ(s.getIntegerStats().cuts + s.getIntegerStats().branches, 12u);
}

TEST_F(LIAFixture, BranchingChoiceIsDeterministicFromSeed123) {
    // Reference: s = 1389796 s mod (2^31 - 1) in doubles from 123, index
    // floor(s / (2^31 - 1) * 5).
    std::vector<int> const expected{0, 0, 3, 4, 0, 3, 0, 4, 2, 4, 4, 2};
    vec<LVRef> list;
    for (uint32_t i = 0; i < 5; i++) list.push(LVRef{i + 10});
    LASolver s(config, logic);
    for (int e : expected) EXPECT_EQ(s.splitOnRandom(list).x, static_cast<uint32_t>(e + 10));
    // A list of one always gives its element; the seed still advances, and
    // clearSolver does not reset it.
    LASolver t(config, logic);
    vec<LVRef> one;
    one.push(LVRef{7});
    EXPECT_EQ(t.splitOnRandom(one).x, 7u);
    EXPECT_EQ(t.splitOnRandom(one).x, 7u);
    t.clearSolver();
    EXPECT_EQ(t.splitOnRandom(list).x, static_cast<uint32_t>(expected[2] + 10));
}

// Random small systems: a cut found at a fractional point must cut that
// point off, and no integer point satisfying the tight literals as
// equalities may exist (the cut proves it), while every integer point
// satisfying the literals satisfies the cut.
TEST_F(LIAFixture, CutsFromRandomSystemsAreSound) {
    std::mt19937 rng(7141);
    std::uniform_int_distribution<int> coef(-3, 3), cst(-5, 5), count(2, 4);
    int cuts = 0;
    for (int iter = 0; iter < 400 && cuts < 60; iter++) {
        LASolver s(config, logic);
        std::vector<PtAsgn> lits;
        for (PTRef v : vars) {
            lits.push_back(pos(logic.mkLeq(num(-4), v)));
            lits.push_back(pos(logic.mkLeq(v, num(4))));
        }
        int const n = count(rng);
        for (int k = 0; k < n; k++) {
            vec<PTRef> summands;
            for (PTRef v : vars) {
                int const a = coef(rng);
                if (a != 0) summands.push(logic.mkTimes(num(a), v));
            }
            if (summands.size() < 2) continue;
            PTRef const atom = logic.mkLeq(num(cst(rng)), logic.mkPlus(std::move(summands)));
            if (!logic.isLeq(atom)) continue;
            lits.push_back(coef(rng) >= 0 ? pos(atom) : neg(atom));
        }
        if (!assertAll(s, lits)) continue;
        if (s.check(false) != TheoryCheckResult::Consistent) continue;
        std::vector<mpq_class> const point = currentPoint(s);
        bool integral = true;
        for (mpq_class const& p : point) integral = integral && p.get_den() == 1;
        if (integral) continue;
        if (s.cutFromProof() != TheoryCheckResult::Consistent) continue;
        vec<PTRef> splits = splitsOf(s);
        ASSERT_EQ(splits.size(), 1);
        ASSERT_TRUE(logic.isOr(splits[0]));
        cuts++;
        PTRef const below = logic.getPterm(splits[0])[0];
        PTRef const above = logic.getPterm(splits[0])[1];
        SCOPED_TRACE(logic.pp(splits[0]));
        ASSERT_FALSE(holds(pos(below), point));
        ASSERT_FALSE(holds(pos(above), point));

        std::vector<PtAsgn> tightLits;
        for (PtAsgn l : lits)
            if (tight(l, point)) tightLits.push_back(l);
        std::vector<mpq_class> p(3);
        for (int a = -4; a <= 4; a++)
            for (int b = -4; b <= 4; b++)
                for (int c = -4; c <= 4; c++) {
                    p[0] = a, p[1] = b, p[2] = c;
                    bool onTight = true;
                    for (PtAsgn l : tightLits) onTight = onTight && tight(l, p);
                    ASSERT_FALSE(onTight) << "integer point on every tight bound: " << a << " " << b << " " << c;
                    bool satisfiesAll = true;
                    for (PtAsgn l : lits) satisfiesAll = satisfiesAll && holds(l, p);
                    if (satisfiesAll) {
                        ASSERT_TRUE(holds(pos(below), p) || holds(pos(above), p));
                    }
                }
    }
    EXPECT_GE(cuts, 20);
}

} // namespace
} // namespace tallisk
