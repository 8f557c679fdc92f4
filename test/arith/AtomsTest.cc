// Comparisons and equalities in normal form: fixed cases, canonical shapes,
// and seeded random atoms whose variants must meet in one term and whose
// meaning must survive normalisation.
#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "foundation/IntegerFunctions.h"

#include "LinearEvalSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using namespace lineartest;

// Returns the message of the ApiException thrown by f, copied into a string before the exception
// object dies. Without a throw the placeholder is returned, which matches no expected message;
// other exception types pass through.
std::string apiMessage(std::function<void()> const& f) {
    try {
        f();
    } catch (ApiException const& e) {
        return e.what();
    }
    return "<no exception>";
}

class AtomsTest : public ::testing::Test {
protected:
    // Two separate logics with separate terms. A handle made by one means nothing to the other, so
    // ix and iy go only to lia, rx and ry only to lra, even though the variable names are the
    // same.
    ArithLogic lia{QF_LIA};
    ArithLogic lra{QF_LRA};
    PTRef ix = lia.mkIntVar("x");
    PTRef iy = lia.mkIntVar("y");
    PTRef rx = lra.mkRealVar("x");
    PTRef ry = lra.mkRealVar("y");

    PTRef i(int v) { return lia.mkConst(lia.getSort_int(), FastRational(v)); }
    // Builds the Real numeral n/d, so r(-3, 2) is -3/2 and r(2) is 2. The denominator must not be
    // zero.
    PTRef r(int n, unsigned d = 1) { return lra.mkConst(lra.getSort_real(), FastRational(n) / FastRational(d)); }
    // Builds (<= c t) through mkFun instead of mkLeq, so the expected atom does not come from the
    // function being tested. The symbol is chosen by the sort of t, and c must have that same
    // sort.
    PTRef leqAtom(ArithLogic& l, PTRef c, PTRef t) { return l.mkFun(l.getLeqForSort(l.getSortRef(t)), {c, t}); }
};

TEST_F(AtomsTest, NumeralsAndTrivialDifferences) {
    EXPECT_EQ(lia.mkLeq(i(3), i(5)), lia.getTerm_true());
    EXPECT_EQ(lia.mkLeq(i(5), i(3)), lia.getTerm_false());
    EXPECT_EQ(lia.mkLeq(ix, ix), lia.getTerm_true());
    EXPECT_EQ(lia.mkLt(ix, ix), lia.getTerm_false());
    // The variable cancels: x + 1 <= x leaves 1 <= 0, which is false without any atom being built
    // for it.
    EXPECT_EQ(lra.mkLeq(lra.mkPlus(rx, r(1)), rx), lra.getTerm_false());
    EXPECT_EQ(lra.mkEq(r(2), r(2)), lra.getTerm_true());
    EXPECT_EQ(lra.mkEq(r(2), r(3)), lra.getTerm_false());
    EXPECT_EQ(lra.mkEq(rx, rx), lra.getTerm_true());
}

TEST_F(AtomsTest, SimpleShapes) {
    // 0 <= x, x <= 0, 2x >= 0
    EXPECT_EQ(lia.mkLeq(i(0), ix), leqAtom(lia, i(0), ix));
    // The numeral stays on the left, so an upper bound is expressed by negating the term: x <= 0
    // becomes 0 <= -x.
    EXPECT_EQ(lia.mkLeq(ix, i(0)), leqAtom(lia, i(0), lia.mkNeg(ix)));
    EXPECT_EQ(lia.mkGeq(lia.mkTimes(i(2), ix), i(0)), leqAtom(lia, i(0), ix));
    // Moving -3x across gives 0 <= 3x, and dividing by 3 leaves 0 <= x, the same atom as in the
    // two cases for 0 <= x above.
    EXPECT_EQ(lia.mkLeq(lia.mkTimes(i(-3), ix), i(0)), leqAtom(lia, i(0), ix));
    // Over Int 2x <= 3 is x <= 1: -1 <= -x.
    PTRef const a = lia.mkLeq(lia.mkTimes(i(2), ix), i(3));
    // Dividing by 2 gives x <= 3/2, and since x is whole the bound drops to floor(3/2) = 1.
    EXPECT_EQ(a, lia.mkLeq(ix, i(1)));
    EXPECT_EQ(a, leqAtom(lia, i(-1), lia.mkNeg(ix)));
    // 2x + 4y >= 1 is 1 <= x + 2y.
    EXPECT_EQ(lia.mkGeq(lia.mkPlus(lia.mkTimes(i(2), ix), lia.mkTimes(i(4), iy)), i(1)),
              leqAtom(lia, i(1), lia.mkPlus(ix, lia.mkTimes(i(2), iy))));
    // Over Real 2x <= 3 is -3/2 <= -x; 4x + 2y >= 2 is 1/2 <= x + 1/2 y.
    EXPECT_EQ(lra.mkLeq(lra.mkTimes(r(2), rx), r(3)), leqAtom(lra, r(-3, 2), lra.mkNeg(rx)));
    // Real sums are divided by the size of the leading coefficient, here 4: the bound 2 becomes
    // 1/2 and the 2 before y becomes 1/2. Nothing is rounded.
    EXPECT_EQ(lra.mkGeq(lra.mkPlus(lra.mkTimes(r(4), rx), lra.mkTimes(r(2), ry)), r(2)),
              leqAtom(lra, r(1, 2), lra.mkPlus(rx, lra.mkTimes(r(1, 2), ry))));
}

TEST_F(AtomsTest, IntegerScalingOfFractionalCoefficients) {
    // x/2 + y/3 >= 1 over Int, written with fractional Int numerals: 6 <= 3x + 2y.
    SRef const s = lia.getSort_int();
    PTRef const sum = lia.mkPlus(lia.mkTimes(lia.mkConst(s, FastRational(1) / FastRational(2)), ix),
                                 lia.mkTimes(lia.mkConst(s, FastRational(1) / FastRational(3)), iy));
    // Multiplying by 6, the least common multiple of 2 and 3, turns 1/2 and 1/3 into 3 and 2 and
    // the bound 1 into 6. As 3 and 2 share no factor, no division follows.
    EXPECT_EQ(lia.mkGeq(sum, i(1)), leqAtom(lia, i(6), lia.mkPlus(lia.mkTimes(i(3), ix), lia.mkTimes(i(2), iy))));
}

TEST_F(AtomsTest, DirectionsAndStrictness) {
    PTRef const a = lra.mkPlus(rx, r(2));
    PTRef const b = lra.mkTimes(r(3), ry);
    EXPECT_EQ(lra.mkGeq(a, b), lra.mkLeq(b, a));
    // Strict comparisons have no atom of their own: a > b is the negation of a <= b, and a < b the
    // negation of b <= a. Negating a > b again must therefore give back the plain atom.
    EXPECT_EQ(lra.mkGt(a, b), lra.mkNot(lra.mkLeq(a, b)));
    EXPECT_EQ(lra.mkLt(a, b), lra.mkNot(lra.mkLeq(b, a)));
    EXPECT_EQ(lra.mkNot(lra.mkGt(a, b)), lra.mkLeq(a, b));
    EXPECT_EQ(lra.mkBinaryLt(a, b), lra.mkLt(a, b));
    EXPECT_EQ(lra.mkBinaryGt(a, b), lra.mkGt(a, b));
    EXPECT_EQ(lra.mkBinaryGeq(a, b), lra.mkGeq(a, b));
}

TEST_F(AtomsTest, Equalities) {
    SRef const s = lia.getSort_int();
    PTRef const twoX4Y = lia.mkPlus(lia.mkTimes(i(2), ix), lia.mkTimes(i(4), iy));
    // With whole x and y the left side is even, so it can't equal 1. The common factor 2 does not
    // divide the constant and the equality folds to false.
    EXPECT_EQ(lia.mkEq(twoX4Y, i(1)), lia.getTerm_false());
    // Here 2 divides the constant as well, so 2x + 4y = 2 shrinks to x + 2y = 1.
    PTRef const e = lia.mkEq(twoX4Y, i(2));
    EXPECT_EQ(e, lia.mkEq(lia.mkPlus(ix, lia.mkTimes(i(2), iy)), i(1)));
    EXPECT_TRUE(lia.isNumEq(e));
    // y - x = 3 and x - y = -3 are one term.
    EXPECT_EQ(lia.mkEq(lia.mkMinus(iy, ix), i(3)), lia.mkEq(lia.mkMinus(ix, iy), i(-3)));
    // 3x = 0 is the equality of 0 and x.
    EXPECT_EQ(lia.mkEq(lia.mkTimes(i(3), ix), i(0)), lia.Logic::mkBinaryEq(i(0), ix));
    // An equality may be divided by a negative number, so -3x = 0 also ends as 0 = x. The
    // qualified call to the base class builds the expected term without the arithmetic version of
    // mkEq.
    EXPECT_EQ(lia.mkEq(i(0), lia.mkTimes(i(-3), ix)), lia.Logic::mkBinaryEq(i(0), ix));
    (void)s;
}

TEST_F(AtomsTest, UninterpretedLogicsKeepEqualities) {
    ArithLogic uf(QF_UFLIA);
    PTRef const x = uf.mkIntVar("x");
    PTRef const three = uf.mkConst(uf.getSort_int(), FastRational(3));
    PTRef const e = uf.mkEq(x, three);
    // With uninterpreted functions in the logic, mkEq must return exactly what the base class
    // builds. The next check shows that the order of the two sides still doesn't matter.
    EXPECT_EQ(e, uf.Logic::mkBinaryEq(x, three));
    EXPECT_EQ(e, uf.mkEq(three, x));
    // Inequalities are normalised in every logic.
    PTRef const two = uf.mkConst(uf.getSort_int(), FastRational(2));
    EXPECT_EQ(uf.mkLeq(uf.mkTimes(two, x), uf.mkConst(uf.getSort_int(), FastRational(4))), uf.mkLeq(x, two));
    ArithLogic ax(QF_ALIA);
    PTRef const y = ax.mkIntVar("y");
    PTRef const one = ax.mkConst(ax.getSort_int(), FastRational(1));
    // The logic with arrays and integers follows the same rule as the one with uninterpreted
    // functions.
    EXPECT_EQ(ax.mkEq(y, one), ax.Logic::mkBinaryEq(y, one));
}

TEST_F(AtomsTest, Chains) {
    PTRef const one = i(1), five = i(5);
    vec<PTRef> args{one, ix, iy, five};
    // A chain means the conjunction of its neighbouring pairs, so four arguments give three
    // comparisons. Only the structure is compared; it doesn't matter that the >= and > chains
    // below can't be satisfied by 1 and 5 at the ends.
    EXPECT_EQ(lia.mkLeq(args), lia.mkAnd({lia.mkLeq(one, ix), lia.mkLeq(ix, iy), lia.mkLeq(iy, five)}));
    EXPECT_EQ(lia.mkGeq(args), lia.mkAnd({lia.mkGeq(one, ix), lia.mkGeq(ix, iy), lia.mkGeq(iy, five)}));
    EXPECT_EQ(lia.mkLt(args), lia.mkAnd({lia.mkLt(one, ix), lia.mkLt(ix, iy), lia.mkLt(iy, five)}));
    EXPECT_EQ(lia.mkGt(args), lia.mkAnd({lia.mkGt(one, ix), lia.mkGt(ix, iy), lia.mkGt(iy, five)}));
    vec<PTRef> pair{ix, iy};
    // Two arguments give the bare comparison, with no conjunction around it.
    EXPECT_EQ(lia.mkLt(pair), lia.mkLt(ix, iy));
    vec<PTRef> single{ix};
    // A chain needs at least two arguments. One argument, or none as in the last case, throws, and
    // each operator has its own message.
    EXPECT_EQ(apiMessage([&] { lia.mkLeq(single); }), "Too few arguments passed to LALogic::mkNumLeq");
    EXPECT_EQ(apiMessage([&] { lia.mkGeq(single); }), "Too few arguments passed to LALogic::mkNumGeq");
    EXPECT_EQ(apiMessage([&] { lia.mkLt(single); }), "Too few arguments passed to LALogic::mkNumLt");
    EXPECT_EQ(apiMessage([&] { lia.mkGt(vec<PTRef>()); }), "Too few arguments passed to LALogic::mkNumGt");
}

TEST(AtomsErrors, SortsAndReaders) {
    ArithLogic l(QF_AUFLIRA);
    PTRef const x = l.mkIntVar("x");
    PTRef const y = l.mkRealVar("y");
    EXPECT_EQ(apiMessage([&] { l.mkLeq(x, y); }), "Argument sorts disagree");
    EXPECT_EQ(apiMessage([&] { l.mkEq(x, y); }), "Equality over non-equal sorts");
    EXPECT_EQ(apiMessage([&] { l.mkEq(l.getTerm_true(), x); }), "Equality over non-equal sorts");
    // Both sides are Bool, so they agree with each other and the sort-mismatch message doesn't
    // apply; the complaint is about the sort itself.
    EXPECT_EQ(apiMessage([&] { l.mkLeq(l.getTerm_true(), l.getTerm_false()); }),
              "Comparison of terms of sort Bool, expected Int or Real");
    // Both readers report this same text, so getTermFromLeq also answers with the name of
    // getConstantFromLeq. The two calls below cover a variable and a numeric equality, neither of
    // which is an inequality.
    char const* reader = "LALogic::getConstantFromLeq called on a term that is not less-or-equal inequality";
    EXPECT_EQ(apiMessage([&] { l.getConstantFromLeq(x); }), reader);
    EXPECT_EQ(apiMessage([&] { l.getTermFromLeq(l.mkEq(x, l.getTerm_IntOne())); }), reader);
    // 1 <= x is already in normal form, so the readers must return the very terms passed in, with
    // the numeral first in the pair.
    PTRef const atom = l.mkLeq(l.getTerm_IntOne(), x);
    EXPECT_EQ(l.getConstantFromLeq(atom), l.getTerm_IntOne());
    EXPECT_EQ(l.getTermFromLeq(atom), x);
    EXPECT_EQ(l.leqToConstantAndTerm(atom), std::make_pair(l.getTerm_IntOne(), x));
}

TEST(AtomsErrors, RealScalingNeedsReals) {
    // Int terms with fractional coefficients in a logic with integers only:
    // the Real path is never taken, and the Int path needs no Real numeral.
    ArithLogic l(QF_LIA);
    PTRef const x = l.mkIntVar("x");
    PTRef const y = l.mkIntVar("y");
    SRef const s = l.getSort_int();
    EXPECT_NO_THROW(l.mkLeq(l.mkPlus(l.mkTimes(l.mkConst(s, FastRational(3)), x), y), l.getTerm_IntOne()));
    // A Real sum in a logic without reals cannot be scaled.
    SRef const real = l.getSort_real();
    // Real variables, the numeral 2 and the sum can all be made in this logic; they are built
    // outside the checked call, so a throw here would fail the test.
    PTRef const u = l.mkVar(real, "u");
    PTRef const v = l.mkVar(real, "v");
    PTRef const sum = l.mkPlus(l.mkTimes(l.mkConst(real, FastRational(2)), u), v);
    // Making the leading coefficient 1 would turn 2u + v into u + 1/2 v, and the new Real numeral
    // this takes is what gets refused.
    EXPECT_EQ(apiMessage([&] { l.mkLeq(l.getTerm_RealZero(), sum); }), "Create Real constant in non-real logic");
}

TEST(AtomsReaders, LeadingVariableAndNumTerm) {
    ArithLogic l(QF_LRA);
    PTRef const x = l.mkRealVar("x");
    PTRef const y = l.mkRealVar("y");
    SRef const s = l.getSort_real();
    PTRef const mx = l.mkNeg(x);
    EXPECT_FALSE(l.hasNegativeLeadingVariable(x));
    // A negative numeral doesn't count, since it has no variable.
    EXPECT_FALSE(l.hasNegativeLeadingVariable(l.getTerm_RealMinusOne()));
    EXPECT_TRUE(l.hasNegativeLeadingVariable(mx));
    EXPECT_FALSE(l.hasNegativeLeadingVariable(l.mkTimes(l.mkConst(s, FastRational(2)), x)));
    EXPECT_TRUE(l.hasNegativeLeadingVariable(l.mkPlus(mx, y))); // x has the smaller handle: it leads
    // Only the leading variable decides, so the minus sign on y makes no difference.
    EXPECT_FALSE(l.hasNegativeLeadingVariable(l.mkPlus(x, l.mkNeg(y))));
    EXPECT_TRUE(l.isNumTerm(x));
    EXPECT_TRUE(l.isNumTerm(mx));
    EXPECT_TRUE(l.isNumTerm(l.getTerm_RealOne()));
    // A variable, its negation and a numeral pass above, while a sum and an inequality do not.
    EXPECT_FALSE(l.isNumTerm(l.mkPlus(x, y)));
    EXPECT_FALSE(l.isNumTerm(l.mkLeq(x, y)));
}

// ---- seeded random atoms ----

// The shape every inequality must have: (<= c t), c a numeral of t's sort, t
// a variable-like term, its negation, or a normalised sum.
void expectCanonicalLeq(ArithLogic& l, PTRef a) {
    // Comparisons whose variables cancel fold to a constant and have no shape to check. A failed
    // ASSERT below ends only this helper; the calling test goes on.
    if (l.isTrue(a) || l.isFalse(a)) return;
    ASSERT_TRUE(l.isLeq(a)) << l.pp(a);
    PTRef const c = l.getConstantFromLeq(a);
    PTRef const t = l.getTermFromLeq(a);
    ASSERT_TRUE(l.isNumConst(c)) << l.pp(a);
    ASSERT_FALSE(l.isNumConst(t)) << l.pp(a);
    bool const isInt = l.isSortInt(l.getSortRef(t));
    if (isInt) {
        EXPECT_TRUE(l.getNumConst(c).isInteger()) << l.pp(a);
    }
    if (l.isNumVarLike(t)) return;
    if (l.isTimes(t)) {
        // A lone product can only be a negated variable. A coefficient such as 2 should have been
        // divided out, and 1 would have left the bare variable handled above.
        EXPECT_EQ(l.getNumConst(l.splitTermToVarAndConst(t).second), FastRational(-1)) << l.pp(a);
        return;
    }
    ASSERT_TRUE(l.isPlus(t)) << l.pp(a);
    ASSERT_GE(l.getPterm(t).size(), 2);
    // Starting from zero works because gcd(0, k) is k, so the first coefficient sets the value.
    FastRational g(0);
    for (PTRef s : l.getPterm(t)) {
        // No numeral may remain among the summands, because the constant belongs on the left side
        // of the atom.
        ASSERT_TRUE(l.isLinearFactor(s) && !l.isNumConst(s)) << l.pp(a);
        FastRational const k = l.getNumConst(l.splitTermToVarAndConst(s).second);
        if (isInt) {
            EXPECT_TRUE(k.isInteger()) << l.pp(a);
            // The sign is dropped first, so -4 and 6 give 2, which then fails the check for 1.
            g = gcd(g, k.sign() < 0 ? -k : k);
        }
    }
    FastRational const lead = l.getNumConst(l.splitTermToVarAndConst(l.getPterm(t)[0]).second);
    if (isInt) {
        EXPECT_EQ(g, FastRational(1)) << l.pp(a);
    } else {
        // Both signs are allowed because dividing an inequality by a negative number would reverse
        // it; only the size of the leading coefficient can be scaled to 1.
        EXPECT_TRUE(lead == 1 || lead == -1) << l.pp(a);
    }
}

void expectCanonicalEq(ArithLogic& l, PTRef a) {
    if (l.isTrue(a) || l.isFalse(a)) return;
    ASSERT_TRUE(l.isNumEq(a)) << l.pp(a);
    PTRef c = l.getPterm(a)[0], t = l.getPterm(a)[1];
    // The numeral may be stored on either side of an equality, unlike in an inequality, so the
    // sides are swapped when needed before the checks.
    if (!l.isNumConst(c)) std::swap(c, t);
    ASSERT_TRUE(l.isNumConst(c)) << l.pp(a);
    ASSERT_FALSE(l.isNumConst(t)) << l.pp(a);
    // A negated variable is not accepted here: it fails the isPlus check below, since an equality
    // can have its sign flipped, as when -x = 3 becomes x = -3.
    if (l.isNumVarLike(t)) return;
    ASSERT_TRUE(l.isPlus(t)) << l.pp(a);
    FastRational const lead = l.getNumConst(l.splitTermToVarAndConst(l.getPterm(t)[0]).second);
    if (l.isSortInt(l.getSortRef(t))) {
        EXPECT_TRUE(l.getNumConst(c).isInteger()) << l.pp(a);
        // Over Int the leading coefficient must be positive but may exceed 1: 2x + 3y = 1 keeps
        // its 2. Over Real it can be divided down to exactly 1.
        EXPECT_GT(lead, 0) << l.pp(a);
    } else {
        EXPECT_EQ(lead, 1) << l.pp(a);
    }
}

struct RandomCase {
    Logic_t logic;
    // Selects the sort of the variables, the seed, the kind of random values and whether the
    // rounding checks run, so it must fit the logic beside it.
    bool integral;
};

class RandomAtoms : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomAtoms, VariantsMeetAndMeaningSurvives) {
    bool const integral = GetParam().integral;
    ArithLogic l(GetParam().logic);
    SRef const s = integral ? l.getSort_int() : l.getSort_real();
    std::vector<PTRef> vars;
    for (const char* n : {"x", "y", "z"}) vars.push_back(l.mkVar(s, n));
    // A fixed seed makes each run repeat the same cases. Adding or moving a draw changes every
    // case after it.
    std::mt19937 rng(integral ? 2024 : 4048);
    std::uniform_int_distribution<int> coin(0, 1);

    auto randomCoeffs = [&](int range) {
        std::vector<FastRational> c;
        // The coin sets about half of the coefficients to zero, so single variables and plain
        // constants turn up as well as full sums.
        for (std::size_t k = 0; k < vars.size(); k++) c.push_back(coin(rng) ? smallValue(rng, range, integral) : 0);
        return c;
    };
    auto randomPoint = [&] {
        Point p;
        for (PTRef v : vars) p[v] = smallValue(rng, 6, integral);
        return p;
    };
    // Takes the vector by value and scales the copy, so the caller's coefficients stay as they
    // were for the later variants.
    auto scaled = [](std::vector<FastRational> c, FastRational const& f) {
        for (FastRational& a : c) a *= f;
        return c;
    };
    auto plus = [](std::vector<FastRational> a, std::vector<FastRational> const& b) {
        for (std::size_t k = 0; k < a.size(); k++) a[k] += b[k];
        return a;
    };

    for (int round = 0; round < 400; round++) {
        // lhs ? rhs with lhs - rhs = the combination (c, k).
        std::vector<FastRational> const lc = randomCoeffs(5), rc = randomCoeffs(5);
        FastRational const lk = smallValue(rng, 9, integral), rk = smallValue(rng, 9, integral);
        PTRef const lhs = linear(l, s, vars, lc, lk);
        PTRef const rhs = linear(l, s, vars, rc, rk);
        // The same comparison scaled by f > 0 with m added to both sides.
        FastRational f = integral ? FastRational(1 + static_cast<int>(rng() % 4))
                                  : FastRational(1 + static_cast<int>(rng() % 5)) / FastRational(1 + rng() % 3);
        std::vector<FastRational> const mc = randomCoeffs(3);
        FastRational const mk = smallValue(rng, 5, integral);
        // Both sides become f times the original plus m, and m cancels in the difference. With f =
        // 2 and m = y + 1, x <= 3 turns into 2x + y + 1 <= y + 7. Over Int, f is whole, so the
        // coefficients stay whole.
        PTRef const lhs2 = linear(l, s, vars, plus(scaled(lc, f), mc), lk * f + mk);
        PTRef const rhs2 = linear(l, s, vars, plus(scaled(rc, f), mc), rk * f + mk);
        // Multiplying both sides by -f reverses the order, which is why these two sides are later
        // compared with the opposite operator.
        PTRef const lhsNeg = linear(l, s, vars, scaled(lc, -f), lk * -f);
        PTRef const rhsNeg = linear(l, s, vars, scaled(rc, -f), rk * -f);

        // The variants below must return the same handle, not just an equivalent formula, because
        // EXPECT_EQ compares term references.
        PTRef const leq = l.mkLeq(lhs, rhs);
        expectCanonicalLeq(l, leq);
        EXPECT_EQ(leq, l.mkLeq(lhs2, rhs2)) << l.pp(lhs) << " <= " << l.pp(rhs);
        EXPECT_EQ(leq, l.mkGeq(rhs2, lhs2));
        EXPECT_EQ(leq, l.mkGeq(lhsNeg, rhsNeg));
        EXPECT_EQ(leq, l.mkNot(l.mkGt(lhs2, rhs2)));
        PTRef const lt = l.mkLt(lhs, rhs);
        EXPECT_EQ(lt, l.mkLt(lhs2, rhs2));
        EXPECT_EQ(lt, l.mkGt(lhsNeg, rhsNeg));
        EXPECT_EQ(lt, l.mkNot(l.mkGeq(lhs2, rhs2)));
        PTRef const eq = l.mkEq(lhs, rhs);
        expectCanonicalEq(l, eq);
        // Equality is symmetric, so swapping the scaled sides, or scaling by a negative factor
        // without swapping, must still give this term.
        EXPECT_EQ(eq, l.mkEq(rhs2, lhs2));
        EXPECT_EQ(eq, l.mkEq(lhsNeg, rhsNeg));

        if (integral) {
            // g * B <= k is B <= floor(k / g): the rounding gives one term.
            FastRational const g(2 + static_cast<int>(rng() % 3));
            std::vector<FastRational> const bc = randomCoeffs(4);
            FastRational const k = smallValue(rng, 11, true);
            PTRef const gB = linear(l, s, vars, scaled(bc, g), 0);
            PTRef const B = linear(l, s, vars, bc, 0);
            // With g = 3 and k = 7, 3B <= 7 means B <= 2, the floor of 7/3. Negative bounds need a
            // true floor too: 3B <= -7 means B <= -3.
            EXPECT_EQ(l.mkLeq(gB, l.mkConst(s, k)), l.mkLeq(B, l.mkConst(s, (k / g).floor())));
            // The strict bound uses the ceiling: 3B < 7 is B < 3, and when g divides k, as in 3B <
            // 6, it is exactly B < 2. A lower bound also rounds up: 3B >= 7 is B >= 3.
            EXPECT_EQ(l.mkLt(gB, l.mkConst(s, k)), l.mkLt(B, l.mkConst(s, (k / g).ceil())));
            EXPECT_EQ(l.mkGeq(gB, l.mkConst(s, k)), l.mkGeq(B, l.mkConst(s, (k / g).ceil())));
        }

        for (int q = 0; q < 6; q++) {
            Point const p = randomPoint();
            // The two sides are evaluated as they stood before comparison, giving an answer
            // independent of how the atoms were normalised. This catches a normal form that all
            // variants share but that has the wrong meaning.
            FastRational const a = value(l, lhs, p), b = value(l, rhs, p);
            EXPECT_EQ(holds(l, leq, p), a <= b) << l.pp(leq);
            EXPECT_EQ(holds(l, lt, p), a < b) << l.pp(lt);
            EXPECT_EQ(holds(l, eq, p), a == b) << l.pp(eq);
            EXPECT_EQ(holds(l, l.mkGt(lhs, rhs), p), a > b);
            EXPECT_EQ(holds(l, l.mkGeq(lhs, rhs), p), a >= b);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logics, RandomAtoms, ::testing::Values(RandomCase{QF_LIA, true}, RandomCase{QF_LRA, false}),
                         [](auto const& info) {
                             // The returned text becomes part of the test name, so it must be
                             // unique for each case and use only characters that are valid there.
                             return info.param.integral ? std::string("Int") : std::string("Real");
                         });

} // namespace
} // namespace tallisk
