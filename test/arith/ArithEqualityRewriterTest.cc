// Splitting arithmetic equalities into two canonical inequalities.
#include "arith/ArithEqualityRewriter.h"

#include "arith/ArithLogic.h"

#include "LinearEvalSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tallisk {
namespace {

using namespace lineartest;

TEST(ArithEqualityRewriter, SplitsEqualities) {
    ArithLogic l(QF_LRA);
    PTRef const x = l.mkRealVar("x");
    PTRef const y = l.mkRealVar("y");
    PTRef const eq = l.mkEq(x, y);
    PTRef const split = ArithmeticEqualityRewriter(l).rewrite(eq);
    // Terms are compared by reference, so the rewriter must give the very term the constructors
    // give, not merely an equivalent formula.
    EXPECT_EQ(split, l.mkAnd(l.mkLeq(x, y), l.mkLeq(y, x)));

    ArithLogic li(QF_LIA);
    PTRef const ix = li.mkIntVar("x");
    PTRef const three = li.mkConst(li.getSort_int(), FastRational(3));
    PTRef const minusThree = li.mkConst(li.getSort_int(), FastRational(-3));
    PTRef const s = ArithmeticEqualityRewriter(li).rewrite(li.mkEq(ix, three));
    // The expected bounds are built with mkFun on the raw <= symbol, which pins the stored shape
    // "numeral <= term": 3 <= x for the lower bound, and -3 <= -x for the upper bound x <= 3.
    PTRef const lower = li.mkFun(li.getLeqForSort(li.getSort_int()), {three, ix});
    PTRef const upper = li.mkFun(li.getLeqForSort(li.getSort_int()), {minusThree, li.mkNeg(ix)});
    EXPECT_EQ(s, li.mkAnd(lower, upper));
}

TEST(ArithEqualityRewriter, WhereItLooks) {
    ArithLogic l(QF_LIA);
    PTRef const x = l.mkIntVar("x");
    PTRef const c = l.mkBoolVar("c");
    PTRef const p = l.mkBoolVar("p");
    PTRef const eq = l.mkEq(x, l.getTerm_IntOne());
    PTRef const split = l.mkAnd(l.mkLeq(x, l.getTerm_IntOne()), l.mkLeq(l.getTerm_IntOne(), x));

    // Below a Bool ite the equality stays; below or it is split.
    PTRef const ite = l.mkIte(c, eq, p);
    // Guards the next check: if mkIte had turned the term into other connectives, the rewriter
    // would no longer be tried on an ite.
    ASSERT_TRUE(l.isIte(ite));
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(ite), ite);
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(l.mkOr(eq, p)), l.mkOr(split, p));
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(l.mkNot(eq)), l.mkNot(split));
    // A Bool variable, a formula without equalities, and an equality of equal
    // terms (already true) come back unchanged.
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(p), p);
    PTRef const noEq = l.mkAnd(p, l.mkLeq(x, l.getTerm_IntZero()));
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(noEq), noEq);
    // mkEq itself folds x = x to true, so the rewriter would not meet such an equality in a
    // formula.
    EXPECT_EQ(l.mkEq(x, x), l.getTerm_true());
    // Bool equalities are left alone.
    PTRef const iff = l.mkEq(c, p);
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(iff), iff);
}

TEST(ArithEqualityRewriter, UninterpretedEqualitiesAreSplitToo) {
    ArithLogic l(QF_UFLRA);
    PTRef const x = l.mkRealVar("x");
    PTRef const two = l.mkConst(l.getSort_real(), FastRational(2));
    PTRef const eq = l.mkEq(x, two);
    // A numeric equality is split in a logic with uninterpreted functions as well. The equality
    // over U further down has no order to split into and must come back as it is.
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(eq), l.mkAnd(l.mkLeq(x, two), l.mkLeq(two, x)));
    SRef const u = l.declareUninterpretedSort("U");
    PTRef const a = l.mkVar(u, "a");
    PTRef const b = l.mkVar(u, "b");
    PTRef const ueq = l.mkEq(a, b);
    EXPECT_EQ(ArithmeticEqualityRewriter(l).rewrite(ueq), ueq);
}

// Random Boolean combinations of equalities and inequalities keep their truth
// at random points.
TEST(ArithEqualityRewriter, KeepsMeaning) {
    for (bool integral : {true, false}) {
        ArithLogic l(integral ? QF_LIA : QF_LRA);
        SRef const s = integral ? l.getSort_int() : l.getSort_real();
        std::vector<PTRef> vars{l.mkVar(s, "x"), l.mkVar(s, "y")};
        std::mt19937 rng(integral ? 11 : 12);
        for (int round = 0; round < 100; round++) {
            std::vector<PTRef> atoms;
            for (int k = 0; k < 4; k++) {
                // Braces evaluate the two draws from left to right, so the fixed seed gives the
                // same coefficients on each run.
                std::vector<FastRational> c{smallValue(rng, 2, integral), smallValue(rng, 2, integral)};
                PTRef const lhs = linear(l, s, vars, c, smallValue(rng, 2, integral));
                PTRef const rhs = l.mkConst(s, smallValue(rng, 2, integral));
                // The remainder is non-zero in two cases of three, so about two thirds of the
                // atoms are equalities and the rest are inequalities that the rewriter has to
                // keep.
                atoms.push_back(rng() % 3 ? l.mkEq(lhs, rhs) : l.mkLeq(lhs, rhs));
            }
            PTRef const f = l.mkOr(l.mkAnd(atoms[0], l.mkNot(atoms[1])), l.mkAnd(atoms[2], atoms[3]));
            PTRef const g = ArithmeticEqualityRewriter(l).rewrite(f);
            // Walks the whole result with an explicit stack and requires that no numeric equality
            // is left at any depth. Shared subterms are visited again, which costs little on four
            // atoms.
            std::vector<PTRef> stack{g};
            while (!stack.empty()) {
                PTRef const t = stack.back();
                stack.pop_back();
                EXPECT_FALSE(l.isNumEq(t)) << l.pp(g);
                for (PTRef a : l.getPterm(t)) stack.push_back(a);
            }
            // Both formulas are evaluated at one and the same point, eight points a round. The
            // structural walk above cannot see a wrong bound; a differing truth value here can.
            for (int q = 0; q < 8; q++) {
                Point p;
                for (PTRef v : vars) p[v] = smallValue(rng, 3, integral);
                EXPECT_EQ(holds(l, g, p), holds(l, f, p)) << l.pp(f) << "\n" << l.pp(g);
            }
        }
    }
}

} // namespace
} // namespace tallisk
