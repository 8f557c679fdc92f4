// Linear expressions read from atoms: reading, canonizing, adding, solving,
// turning back into terms (round trips and meaning) and printing.
#include "arith/LAExpression.h"

#include "arith/ArithLogic.h"

#include "LinearEvalSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using namespace lineartest;
using Rel = LAExpression::Relation;

// The coefficients as "term:coeff" in map order, the constant as "k".
std::string show(ArithLogic& l, LAExpression const& e) {
    std::string s;
    // The constant lives in the same map under the key PTRef::Undef, so that key has to be caught
    // before pp is asked to print it as a term. The expected strings below list k first, then the
    // variables with younger handles before older ones.
    for (auto const& [t, a] : e.getCoefficients())
        s += (s.empty() ? "" : " ") + (t == PTRef::Undef ? std::string("k") : l.pp(t)) + ":" + a.get_str();
    return s;
}

TEST(LAExpression, ReadsLeqAndCanonizes) {
    ArithLogic l(QF_LRA);
    PTRef const three = l.mkConst(l.getSort_real(), FastRational(3));
    PTRef const x = l.mkRealVar("x");
    PTRef const atom = l.mkLeq(three, x); // (<= 3 x)
    ASSERT_TRUE(l.isLeq(atom));
    // An atom is read as left side minus right side, here 3 - x <= 0. Passing false keeps the
    // coefficients as read; leaving the argument out canonizes at once, as the last equality check
    // of this test relies on.
    LAExpression e(l, atom, false);
    EXPECT_EQ(e.getRelation(), Rel::lessOrEqual);
    EXPECT_EQ(show(l, e), "k:3 x:-1");
    // Only a positive divisor is allowed for an inequality: dividing 3 - x <= 0 by -1 would turn
    // its direction around.
    e.canonize(); // divides by |-1|
    EXPECT_EQ(show(l, e), "k:3 x:-1");

    // The same reading as an equality divides by -1. The numeral 3 is older
    // than x, so the equality reads 3 - x.
    PTRef const eq = l.Logic::mkBinaryEq(three, x);
    // The sign of the reading depends on the argument order. With x first the expression would
    // start as x - 3, and canonize would have nothing to change.
    ASSERT_EQ(l.getPterm(eq)[0], three);
    LAExpression f(l, eq, false);
    EXPECT_EQ(f.getRelation(), Rel::equal);
    EXPECT_EQ(show(l, f), "k:3 x:-1");
    f.canonize();
    EXPECT_EQ(show(l, f), "k:-3 x:1");
    EXPECT_EQ(show(l, LAExpression(l, eq)), "k:-3 x:1");

    // Any other term has no relation.
    LAExpression g(l, l.mkPlus(x, three), false);
    EXPECT_EQ(g.getRelation(), Rel::none);
}

TEST(LAExpression, FlattensSumsAndProducts) {
    ArithLogic l(QF_UFLRA); // equalities stay as written
    PTRef const x = l.mkRealVar("x");
    PTRef const y = l.mkRealVar("y");
    PTRef const z = l.mkRealVar("z");
    PTRef const two = l.mkConst(l.getSort_real(), FastRational(2));
    PTRef const eq = l.mkEq(x, l.mkPlus(y, l.mkTimes(two, z)));
    ASSERT_EQ(l.getPterm(eq)[0], x);
    LAExpression e(l, eq, false);
    // The minus of the right side passes through the sum and the product: x - (y + 2z) gives -1
    // for y and 2 * -1 = -2 for z. The constant has an entry even at 0.
    EXPECT_EQ(show(l, e), "k:0 z:-2 y:-1 x:1");
    // Equal terms on both sides cancel; the constant entry stays.
    PTRef const xPlus2 = l.mkPlus(x, two);
    PTRef const xPlus1 = l.mkPlus(x, l.getTerm_RealOne());
    // The qualified call takes the base logic's version, because the test needs an equality that
    // still has x on both sides: (x + 2) - (x + 1) = 1.
    LAExpression c(l, l.Logic::mkBinaryEq(xPlus2, xPlus1), false);
    ASSERT_EQ(l.getPterm(l.Logic::mkBinaryEq(xPlus2, xPlus1))[0], xPlus2);
    EXPECT_EQ(show(l, c), "k:1");
}

TEST(LAExpression, AddExprWithCoeff) {
    ArithLogic l(QF_LRA);
    PTRef const x = l.mkRealVar("x");
    PTRef const y = l.mkRealVar("y");
    PTRef const atom = l.mkLeq(l.mkPlus(x, y), l.mkConst(l.getSort_real(), FastRational(4)));
    LAExpression e(l, atom);
    LAExpression copy = e;
    // e - e drops the entries of x and y altogether, while the constant entry remains at 0.
    copy.addExprWithCoeff(e, FastRational(-1));
    EXPECT_EQ(show(l, copy), "k:0");
    EXPECT_TRUE(copy.isTrue());
    LAExpression before = e;
    // A factor of 0 must not leave entries such as x:0 behind, which show would reveal.
    e.addExprWithCoeff(before, FastRational(0));
    EXPECT_EQ(show(l, e), show(l, before));
    // Into an empty expression: c * other, the relation stays none.
    LAExpression sum(l);
    sum.addExprWithCoeff(before, FastRational(3));
    EXPECT_EQ(sum.getRelation(), Rel::none);
    // Comparing with before, not with literals, keeps the check independent of how canonizing
    // scaled the atom.
    EXPECT_EQ(sum.getCoeff(x), before.getCoeff(x) * 3);
    EXPECT_EQ(sum.getCoeff(PTRef::Undef), before.getCoeff(PTRef::Undef) * 3);
}

TEST(LAExpression, IsTrue) {
    ArithLogic l(QF_LRA);
    PTRef const x = l.mkRealVar("x");
    PTRef const five = l.mkConst(l.getSort_real(), FastRational(5));
    LAExpression e(l, l.mkLeq(five, x), false);                     // 5 - x
    LAExpression zeroX(l, l.mkLeq(l.getTerm_RealZero(), x), false); // -x
    EXPECT_FALSE(e.isTrue());
    // (5 - x) + (-1) * (-x) = 5, so x cancels and only the constant is left.
    e.addExprWithCoeff(zeroX, FastRational(-1)); // {k: 5}
    EXPECT_EQ(show(l, e), "k:5");
    EXPECT_TRUE(e.isTrue());                                   // read as 0 <= 5
    EXPECT_EQ(e.toPTRef(l.getSort_real()), l.getTerm_false()); // 5 <= 0
    LAExpression n(l);
    EXPECT_TRUE(n.isTrue());
    // n was empty, which counts as 0 and therefore as true. Now it is -1 * 5 = -5, and 0 <= -5
    // fails, although n has no relation.
    n.addExprWithCoeff(e, FastRational(-1));
    EXPECT_FALSE(n.isTrue());
}

TEST(LAExpression, SolveAndGetSubst) {
    ArithLogic l(QF_UFLRA);
    SRef const s = l.getSort_real();
    PTRef const x = l.mkRealVar("x");
    PTRef const y = l.mkRealVar("y");
    ASSERT_TRUE(x < y);
    // (= 0 (+ 2x 4y 6)) reads as {k: -6, x: -2, y: -4}; solved for y it is
    // {k: 3/2, y: 1, x: 1/2}, and y = -(1/2)x - 3/2.
    PTRef const sum = linear(l, s, {x, y}, {FastRational(2), FastRational(4)}, FastRational(6));
    PTRef const eq = l.mkEq(l.getTerm_RealZero(), sum);
    LAExpression e(l, eq, false);
    EXPECT_EQ(show(l, e), "k:-6 y:-4 x:-2");
    // getSubst solves e in place: every entry is divided by the -4 of y, and the other entries
    // change sign when they move across. The last check on e sees the solved form, so d below is
    // read afresh from the atom.
    auto [var, repl] = e.getSubst();
    EXPECT_EQ(var, y);
    EXPECT_EQ(repl, linear(l, s, {x}, {FastRational(-1) / FastRational(2)}, FastRational(-3) / FastRational(2)));
    EXPECT_EQ(show(l, e), "k:3/2 y:1 x:1/2");

    LAExpression c(l);
    // With no variable to solve for, solve returns Undef and getSubst a pair of them.
    EXPECT_EQ(c.solve(), PTRef::Undef);
    EXPECT_EQ(c.getSubst(), std::make_pair(PTRef::Undef, PTRef::Undef));
    LAExpression d(l, eq, false);
    EXPECT_EQ(d.solve(), y);
    EXPECT_EQ(d.getCoeff(y), FastRational(1));
}

TEST(LAExpression, Print) {
    ArithLogic l(QF_UFLRA);
    SRef const s = l.getSort_real();
    PTRef const y = l.mkRealVar("y");
    PTRef const x = l.mkRealVar("x");
    PTRef const sum = linear(l, s, {x, y}, {FastRational(2), FastRational(3)}, FastRational(0));
    PTRef const six = l.mkConst(s, FastRational(6));
    SymRef const eqSym = l.getSymRef(l.mkEq(x, y));
    PTRef const eq = l.mkFun(eqSym, {sum, six}); // (= (+ 2x 3y) 6): the sum is older than 6
    ASSERT_EQ(l.getPterm(eq)[0], sum);
    std::ostringstream out;
    LAExpression e(l, eq, false);
    e.print(out);
    // The expression is 2x + 3y - 6; the constant is printed on the right with its sign flipped.
    EXPECT_EQ(out.str(), "(= (+ (* 2 x) (* 3 y)) 6)\n");

    std::ostringstream none;
    LAExpression n(l);
    n.addExprWithCoeff(e, FastRational(-1));
    n.print(none);
    EXPECT_EQ(none.str(), " (+ (* (- 2) x) (* (- 3) y))\n");

    std::ostringstream constant;
    LAExpression k(l, l.mkLeq(six, x), false);
    LAExpression zeroX(l, l.mkLeq(l.getTerm_RealZero(), x), false);
    k.addExprWithCoeff(zeroX, FastRational(-1)); // {k: 6}
    // Without variables the constant stays on the left and is compared with 0.
    k.print(constant);
    EXPECT_EQ(constant.str(), "(<= 6 0)\n");
}

// Canonical atoms come back as the very same term, and sums of atoms keep
// their meaning (e <= 0 holds where the weighted sum of the parts does).
TEST(LAExpression, RoundTripsAndFarkasSums) {
    for (bool integral : {false, true}) {
        ArithLogic l(integral ? QF_LIA : QF_LRA);
        SRef const s = integral ? l.getSort_int() : l.getSort_real();
        std::vector<PTRef> vars;
        for (const char* n : {"a", "b", "c"}) vars.push_back(l.mkVar(s, n));
        std::mt19937 rng(integral ? 5 : 6);
        auto randomCoeffs = [&] {
            std::vector<FastRational> c;
            for (std::size_t k = 0; k < vars.size(); k++) c.push_back(smallValue(rng, 4, integral));
            return c;
        };
        for (int round = 0; round < 200; round++) {
            PTRef const lhs = linear(l, s, vars, randomCoeffs(), smallValue(rng, 6, integral));
            PTRef const rhs = linear(l, s, vars, randomCoeffs(), smallValue(rng, 6, integral));
            PTRef const leq = l.mkLeq(lhs, rhs);
            PTRef const eq = l.mkEq(lhs, rhs);
            for (PTRef atom : {leq, eq}) {
                // The builders may fold an atom to true or false, which leaves no linear atom to
                // read.
                if (l.isTrue(atom) || l.isFalse(atom)) continue;
                EXPECT_EQ(LAExpression(l, atom).toPTRef(s), atom) << l.pp(atom);
                // The raw reading must lead to the same handle too, so toPTRef may not depend on
                // an earlier canonize.
                EXPECT_EQ(LAExpression(l, atom, false).toPTRef(s), atom) << l.pp(atom);
            }
            if (!l.isLeq(leq)) continue;
            // This is rhs - lhs <= 1, so both atoms hold together exactly where rhs - lhs lies
            // between 0 and 1.
            PTRef const other = l.mkLeq(rhs, l.mkPlus(lhs, l.mkConst(s, FastRational(1))));
            if (!l.isLeq(other)) continue;
            // Weights from 1 to 3 keep w2 / w1 positive, which a sum of <= atoms needs to keep its
            // direction, and rule out division by zero.
            FastRational const w1(1 + static_cast<int>(rng() % 3)), w2(1 + static_cast<int>(rng() % 3));
            LAExpression sum(l, leq);
            sum.addExprWithCoeff(LAExpression(l, other), w2 / w1);
            PTRef const combined = sum.toPTRef(s);
            LAExpression relationless(l);
            // Adding into an empty expression copies the coefficients but not the relation, so
            // toPTRef yields the bare sum as a term that can be evaluated.
            relationless.addExprWithCoeff(sum, FastRational(1));
            PTRef const value = relationless.toPTRef(s);
            for (int q = 0; q < 5; q++) {
                Point p;
                for (PTRef v : vars) p[v] = smallValue(rng, 5, integral);
                // The qualifier is required because the local term named value hides the function.
                FastRational const e = lineartest::value(l, value, p);
                // The sum as a term has the value of the expression.
                FastRational expected = sum.getCoeff(PTRef::Undef);
                for (PTRef v : vars) expected += sum.getCoeff(v) * p[v];
                EXPECT_EQ(e, expected);
                EXPECT_EQ(holds(l, combined, p), e <= 0) << l.pp(combined);
                // The implication runs one way only: with equal weights, parts worth 2 and -3 add
                // up to -1, so the sum holds although the first part fails.
                if (holds(l, leq, p) && holds(l, other, p)) {
                    EXPECT_TRUE(holds(l, combined, p));
                }
            }
        }
    }
}

} // namespace
} // namespace tallisk
