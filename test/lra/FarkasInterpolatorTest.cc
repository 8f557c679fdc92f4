// The Farkas engines on hand-made conflicts: plain, dual and flexible
// interpolants, decomposed ones, local term colours, the integer-strengthened
// explanation, and the LA solver's interpolation entry with its options.
#include "LAInterpolationSupport.h"

#include "foundation/Exceptions.h"
#include "lra/FarkasInterpolator.h"
#include "lra/LIAInterpolator.h"
#include "lra/LocalTermColorInfo.h"
#include "support/InterpolantCheck.h"

#include <string>

namespace tallisk::testing {
namespace {

// The logic is the first member because the variable initialisers below call it, and members are
// built in declaration order. LAEntryTest derives from this class and relies on the same order for
// its own members.
class FarkasTest : public LAInterpolationFixture, public ::testing::Test {
protected:
    ArithLogic logic{QF_LRA};
    PTRef x = logic.mkRealVar("x"), y = logic.mkRealVar("y"), z = logic.mkRealVar("z");
    PTRef u = logic.mkRealVar("u"), w = logic.mkRealVar("w");
    PTRef y1 = logic.mkRealVar("y1"), y2 = logic.mkRealVar("y2");

    PTRef num(int v) { return logic.mkConst(logic.getSort_real(), FastRational(v)); }
    PtAsgn lit(PTRef f) { return litOf(logic, f); }

    // The conflict of a and b (formulas), labelled A and B; no provider.
    FarkasInterpolator split(std::vector<PTRef> const& a, std::vector<PTRef> const& b,
                             std::unique_ptr<TermColorInfo> provider = nullptr) {
        // A and B literals go into one list, since the conflict has to come from both sides
        // together. The label map then tells the interpolator which side each literal belongs to.
        std::vector<PtAsgn> lits;
        std::map<PTRef, icolor_t> labels;
        // Labels are keyed by the atom inside the literal, not by the formula passed in, because a
        // strict bound is held as a negated atom: x > -2 is not(x <= -2). If an atom stood in both
        // lists, the B loop would overwrite its A label.
        for (PTRef f : a) lits.push_back(lit(f)), labels[lit(f).tr] = I_A;
        for (PTRef f : b) lits.push_back(lit(f)), labels[lit(f).tr] = I_B;
        LAConflict c;
        // Fills c with the literals of the conflict and their Farkas coefficients. The returned
        // handler is dropped here because the interpolator is built directly from c.
        conflictOf(logic, lits, c);
        // This check does not stop the helper. If no conflict was found, an interpolator over an
        // empty explanation is still returned, and the caller's own expectations then fail as
        // well.
        EXPECT_GT(c.lits.size(), 0);
        return FarkasInterpolator(logic, std::move(c.lits), std::move(c.coeffs), std::move(labels),
                                  std::move(provider));
    }
    // Implication in both directions, for results whose meaning is fixed but whose term is not.
    // Where a test compares PTRefs with EXPECT_EQ instead, the exact term is part of what it pins
    // down.
    bool equivalent(PTRef p, PTRef q) { return test::implies(logic, p, q) && test::implies(logic, q, p); }
};

TEST_F(FarkasTest, PlainDualAndFlexibleOnABound) {
    // A: x >= 0, B: x <= -1.
    auto make = [&] { return split({logic.mkGeq(x, num(0))}, {logic.mkLeq(x, num(-1))}); };
    // The A sum is the literal itself, 0 <= x. Each call of make builds a new interpolator, so no
    // result depends on an earlier query.
    EXPECT_EQ(make().getFarkasInterpolant(), logic.mkLeq(num(0), x));
    // The dual takes the B sum, x <= -1, and negates it, which gives x > -1. This is weaker than
    // the plain interpolant 0 <= x.
    EXPECT_TRUE(equivalent(make().getDualFarkasInterpolant(), logic.mkGt(x, num(-1))));
    // Factor 0 leaves the A bound where it is, so the result is the same term as the plain
    // interpolant.
    EXPECT_EQ(make().getFlexibleInterpolant(FastRational(0)), logic.mkLeq(num(0), x));
    PTRef const half = logic.mkConst(logic.getSort_real(), FastRational(-1, 2));
    // The A bound 0 and the B bound -1 are 1 apart. Factor 1/2 moves the A bound half of that way:
    // 0 - 1/2 * 1 = -1/2.
    EXPECT_EQ(make().getFlexibleInterpolant(FastRational(1, 2)), logic.mkLeq(half, x));
    // Factor 1 is outside the range because it would move the bound all the way to -1, and -1 <= x
    // still meets B's x <= -1 at x = -1. The other two values lie below and above the range.
    for (FastRational const& bad : {FastRational(1), FastRational(-1, 2), FastRational(3)}) {
        try {
            make().getFlexibleInterpolant(bad);
            ADD_FAILURE() << bad.get_str();
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "LRA strength factor has to be in [0,1)");
        }
    }
}

TEST_F(FarkasTest, TheCheckerRefusesNonInterpolants) {
    // The variable y occurs only in A, so a formula that mentions it cannot be an interpolant. The
    // last expectation needs this.
    std::vector<PTRef> const a{logic.mkGeq(x, num(0)), logic.mkLeq(y, x)};
    std::vector<PTRef> const b{logic.mkLeq(x, num(-1))};
    EXPECT_TRUE(test::isInterpolant(logic, a, b, logic.mkGeq(x, num(0))));
    // True follows from A but does not contradict B.
    EXPECT_FALSE(test::isInterpolant(logic, a, b, logic.getTerm_true()));
    // x >= 1 contradicts B but does not follow from A, which allows x = 0.
    EXPECT_FALSE(test::isInterpolant(logic, a, b, logic.mkGeq(x, num(1))));
    // A itself follows from A and contradicts B, yet it is refused because it contains the A-local
    // y.
    EXPECT_FALSE(test::isInterpolant(logic, a, b, logic.mkAnd(logic.mkGeq(x, num(0)), logic.mkLeq(y, x))));
}

TEST_F(FarkasTest, OneSidedExplanations) {
    std::vector<PTRef> const lits{logic.mkLeq(x, y), logic.mkLeq(y, num(0)), logic.mkGt(x, num(0))};
    FarkasInterpolator onlyA = split(lits, {});
    // With the whole conflict in A, the A sum is already the contradiction, so the result is
    // false. The dual negates an empty B sum, which is true, and also ends at false.
    EXPECT_EQ(onlyA.getFarkasInterpolant(), logic.getTerm_false());
    EXPECT_EQ(onlyA.getDualFarkasInterpolant(), logic.getTerm_false());
    FarkasInterpolator onlyB = split({}, lits);
    // With the whole conflict in B, the A sum is empty and therefore true. The dual negates the
    // contradictory B sum and reaches true as well.
    EXPECT_EQ(onlyB.getFarkasInterpolant(), logic.getTerm_true());
    EXPECT_EQ(onlyB.getDualFarkasInterpolant(), logic.getTerm_true());
    // An AB literal is in both sums.
    std::vector<PtAsgn> ls;
    for (PTRef f : lits) ls.push_back(lit(f));
    LAConflict c;
    conflictOf(logic, ls, c);
    // x <= y is shared, y <= 0 is A and x > 0 is B. The A sum is x <= y plus y <= 0, so x <= 0.
    // The B sum is x <= y plus x > 0, so y > 0, and its negation is y <= 0. Giving the shared
    // literal to one side alone would change one of the two results.
    std::map<PTRef, icolor_t> labels{{ls[0].tr, I_AB}, {ls[1].tr, I_A}, {ls[2].tr, I_B}};
    FarkasInterpolator mixed(logic, std::move(c.lits), std::move(c.coeffs), std::move(labels), nullptr);
    PTRef const farkas = mixed.getFarkasInterpolant();
    PTRef const dual = mixed.getDualFarkasInterpolant();
    EXPECT_TRUE(equivalent(farkas, logic.mkLeq(x, num(0)))) << logic.pp(farkas);
    EXPECT_TRUE(equivalent(dual, logic.mkLeq(y, num(0)))) << logic.pp(dual);
}

TEST_F(FarkasTest, SumsWithoutVariables) {
    // The explanation stays empty because weightedSum works on the pairs passed to it.
    FarkasInterpolator fi(logic, vec<PtAsgn>(), {}, {}, nullptr);
    PtAsgn const geq0 = lit(logic.mkGeq(x, num(0)));  // x >= 0
    PtAsgn const leq2 = lit(logic.mkLeq(x, num(2)));  // x <= 2
    PtAsgn const leqM = lit(logic.mkLeq(x, num(-1))); // x <= -1
    FastRational const one(1);
    // 0 <= x and x <= 2 add up to 0 <= 2. The variable cancels, so the sum folds to a constant
    // instead of an inequality.
    EXPECT_EQ(fi.weightedSum({{geq0, one}, {leq2, one}}), logic.getTerm_true());
    // 0 <= x and x <= -1 add up to 0 <= -1, which is false.
    EXPECT_EQ(fi.weightedSum({{geq0, one}, {leqM, one}}), logic.getTerm_false());
    PtAsgn const gt2 = lit(logic.mkGt(x, num(-2))); // not(x <= -2)
    // Strictness is carried by the sign of the literal, so the sums below that use gt2 make sense
    // only if the term really is a negated atom.
    ASSERT_EQ(gt2.sgn, l_False);
    PtAsgn const leq5 = lit(logic.mkLeq(x, num(5)));
    EXPECT_EQ(fi.weightedSum({{gt2, one}, {leq5, one}}), logic.getTerm_false());
    // An empty sum is 0 <= 0. The one-sided explanations above depend on this value.
    EXPECT_EQ(fi.weightedSum({}), logic.getTerm_true());
    // A literal with factor 0 takes no part, and makes nothing strict.
    EXPECT_EQ(fi.weightedSum({{gt2, FastRational(0)}, {geq0, one}}), logic.mkLeq(num(0), x));
}

TEST_F(FarkasTest, FlexibleKeepsTheStrictnessTheContradictionNeeds) {
    // A: x > 0; B: x + z <= 0, z >= 0. Every sum meets B at x = 0 exactly.
    std::vector<PTRef> const a{logic.mkGt(x, num(0))};
    // B allows any x <= 0, with z = 0, and x is the one shared variable. Up to equivalence, x > 0
    // is therefore the only interpolant; 0 <= x would still agree with B at x = 0.
    std::vector<PTRef> const b{logic.mkLeq(logic.mkPlus(x, z), num(0)), logic.mkGeq(z, num(0))};
    std::vector<PTRef> bLits(b);
    // The A bound and the B bound are both 0, so there is no gap to divide and the factor cannot
    // buy any slack. Each factor must keep the inequality strict.
    for (FastRational const& f : {FastRational(0), FastRational(1, 2), FastRational(9, 10)}) {
        PTRef const itp = split(a, b).getFlexibleInterpolant(f);
        EXPECT_TRUE(test::isInterpolant(logic, a, b, itp)) << f.get_str() << ": " << logic.pp(itp);
    }
}

TEST_F(FarkasTest, ColourProviders) {
    FarkasInterpolator none(logic, vec<PtAsgn>(), {}, {}, nullptr);
    EXPECT_FALSE(none.ensureHasColorForAllTerms());
    EXPECT_THROW(none.getGlobalColorFor(x), InternalException);
    PartitionManager pm(logic);
    // Ownership passes to the unique_ptr in the next statement, so the raw pointer must not be
    // deleted here.
    auto* provider = new GlobalTermColorInfo(pm, PartitionMask(1));
    FarkasInterpolator with(logic, vec<PtAsgn>(), {}, {}, std::unique_ptr<TermColorInfo>(provider));
    EXPECT_TRUE(with.ensureHasColorForAllTerms());
    // Constants count as shared even though no partition was ever recorded for them. A variable
    // without a partition, such as x, raises an error instead.
    EXPECT_EQ(with.getGlobalColorFor(logic.getTerm_true()), I_AB);
    EXPECT_THROW(with.getGlobalColorFor(x), InternalException);
    // An empty explanation: false for both colours with a provider, an error
    // without one.
    EXPECT_EQ(with.getDecomposedInterpolant(), logic.getTerm_false());
    EXPECT_EQ(with.getDualDecomposedInterpolant(), logic.getTerm_false());
    try {
        none.getDecomposedInterpolant();
        ADD_FAILURE();
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(),
                     "Error in computation of decomposed Farkas interpolant, colors could not be determined!");
    }
}

// The mask given to the colour provider names the partitions that form A. A term's colour depends
// on whether its own mask has bits inside that mask, outside it, or both.
TEST_F(FarkasTest, GlobalColours) {
    PartitionManager pm(logic);
    pm.addIPartitions(x, PartitionMask(1));
    pm.addIPartitions(y, PartitionMask(2));
    pm.addIPartitions(z, PartitionMask(7));
    pm.addIPartitions(u, PartitionMask(4));
    // Mask 5 has bits 0 and 2. Term x (1) and term u (4) lie inside it and are A, y (2) lies
    // outside and is B, and z (7) has bits on both sides and is AB.
    GlobalTermColorInfo colors(pm, PartitionMask(5));
    EXPECT_EQ(colors.getColorFor(x), I_A);
    EXPECT_EQ(colors.getColorFor(y), I_B);
    EXPECT_EQ(colors.getColorFor(z), I_AB);
    EXPECT_EQ(colors.getColorFor(u), I_A);
    EXPECT_EQ(colors.getColorFor(logic.getTerm_false()), I_AB);
    try {
        colors.getColorFor(w);
        ADD_FAILURE();
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "No color detected for term");
    }
    // The failed lookup must not leave an entry behind. Otherwise w would later look like a term
    // with a recorded partition.
    EXPECT_FALSE(pm.getPartitionInfo().hasIPartitions(w));
}

TEST_F(FarkasTest, DecomposedChains) {
    // A: x <= y, y <= z (y local); B: z < x. One row, two columns: the
    // single sum, which is the Farkas interpolant.
    std::vector<PTRef> const a1{logic.mkLeq(x, y), logic.mkLeq(y, z)};
    std::vector<PTRef> const b1{logic.mkLt(z, x)};
    // Builds the partition data that the colours are read from, with bit 0 for A and bit 1 for B.
    // These colours decide which variables are local, while the labels made by split decide which
    // literals belong to A.
    auto provider = [&](std::vector<PTRef> const& a, std::vector<PTRef> const& b) {
        auto pm = std::make_shared<PartitionManager>(logic);
        // The mask is put on the formula first and then spread to its subterms. A variable reached
        // from both loops collects both bits and becomes shared; y in the first case is reached
        // from A alone and stays local.
        for (PTRef f : a) pm->addIPartitions(f, PartitionMask(1)), pm->propagatePartitionMask(f);
        for (PTRef f : b) pm->addIPartitions(f, PartitionMask(2)), pm->propagatePartitionMask(f);
        return pm;
    };
    auto pm1 = provider(a1, b1);
    // The provider is built on the manager, which pm1 keeps alive in this scope for as long as the
    // interpolator is used.
    FarkasInterpolator one = split(a1, b1, std::make_unique<GlobalTermColorInfo>(*pm1, PartitionMask(1)));
    PTRef const dec = one.getDecomposedInterpolant();
    // Adding x <= y and y <= z cancels the local y and leaves x <= z.
    EXPECT_TRUE(equivalent(dec, logic.mkLeq(x, z))) << logic.pp(dec);
    // Two chains closed by B: two sums.
    std::vector<PTRef> const a2{logic.mkLeq(x, y1), logic.mkLeq(y1, z), logic.mkLeq(u, y2), logic.mkLeq(y2, w)};
    // B speaks about the sums z + w and x + u, so the plain interpolant x + u <= z + w would be
    // enough. The decomposed one is stronger, as y1 and y2 can be eliminated separately, giving x
    // <= z and u <= w.
    std::vector<PTRef> const b2{logic.mkLt(logic.mkPlus(z, w), logic.mkPlus(x, u))};
    auto pm2 = provider(a2, b2);
    FarkasInterpolator two = split(a2, b2, std::make_unique<GlobalTermColorInfo>(*pm2, PartitionMask(1)));
    // The counter is static and shared by all interpolators, so the test compares against its
    // value just before the call and not against a fixed number.
    uint32_t const before = FarkasInterpolator::stats.basisDecompositions;
    PTRef const both = two.getDecomposedInterpolant();
    EXPECT_TRUE(equivalent(both, logic.mkAnd(logic.mkLeq(x, z), logic.mkLeq(u, w)))) << logic.pp(both);
    EXPECT_EQ(FarkasInterpolator::stats.basisDecompositions, before + 1);
    EXPECT_TRUE(test::isInterpolant(logic, a2, b2, both));
    // A side without local variables: the conjunction of its literals.
    std::vector<PTRef> const a3{logic.mkLeq(x, num(0)), logic.mkLeq(z, num(0))};
    // Neither x nor z is local to A, so nothing has to be eliminated and the A literals are kept
    // apart instead of being added to x + z <= 0.
    std::vector<PTRef> const b3{logic.mkGt(logic.mkPlus(x, z), num(0))};
    auto pm3 = provider(a3, b3);
    PTRef const trivial =
        split(a3, b3, std::make_unique<GlobalTermColorInfo>(*pm3, PartitionMask(1))).getDecomposedInterpolant();
    EXPECT_EQ(trivial, logic.mkAnd(logic.mkLeq(x, num(0)), logic.mkLeq(z, num(0))));
    PTRef const dual =
        split(a3, b3, std::make_unique<GlobalTermColorInfo>(*pm3, PartitionMask(1))).getDualDecomposedInterpolant();
    // The shape of the dual result is left open. Both x + z <= 0 and the conjunction of the two A
    // literals would pass this check.
    EXPECT_TRUE(test::isInterpolant(logic, a3, b3, dual)) << logic.pp(dual);
}

class LocalColoursTest : public ::testing::Test {
protected:
    // This logic has uninterpreted functions as well as reals, and the members below are built
    // from it in order: the sort first, then the function symbols that use it.
    ArithLogic logic{QF_UFLRA};
    SRef real = logic.getSort_real();
    SymRef f = logic.declareFun("f", real, vec<SRef>{real});
    SymRef g = logic.declareFun("g", real, vec<SRef>{real});
    PTRef x = logic.mkRealVar("x"), y = logic.mkRealVar("y"), v = logic.mkRealVar("v");
    PTRef app(SymRef s, PTRef a) { return logic.mkUninterpFun(s, vec<PTRef>{a}); }
    PTRef num(int k) { return logic.mkConst(real, FastRational(k)); }
};

TEST_F(LocalColoursTest, SubtermsTakeTheColoursOfTheirLiterals) {
    LocalTermColorInfo colors;
    // The constant is coloured AB in advance, and the map below then labels it A. The stored
    // colour must stay AB, so a colour can widen but a later label does not narrow it.
    colors.setColor(logic.getTerm_true(), I_AB);
    PTRef const le5 = logic.mkLeq(x, num(5));
    PTRef const ge1 = logic.mkGeq(x, num(1));
    colors.computeColorsForAllSubterms(std::map<PTRef, icolor_t>{{le5, I_A}, {ge1, I_B}, {logic.getTerm_true(), I_A}},
                                       logic);
    // x occurs in an A literal and in a B literal, so it gets both colours, while each of the two
    // atoms keeps the colour of its own label.
    EXPECT_EQ(colors.getColorFor(x), I_AB);
    EXPECT_EQ(colors.getColorFor(le5), I_A);
    EXPECT_EQ(colors.getColorFor(logic.getTerm_true()), I_AB);
    // y occurs in none of the labelled literals, so it has no colour and asking for one is an
    // error.
    EXPECT_THROW(colors.getColorFor(y), InternalException);
}

TEST_F(LocalColoursTest, SharedApplications) {
    // f occurs on both sides, y is shared: f(y) in an A literal is shared.
    PTRef const fy = app(f, y), fv = app(f, v);
    PTRef const la = logic.mkLeq(fy, num(0));
    PTRef const lb = logic.mkLeq(logic.mkPlus(fv, y), num(3));
    PTRef const lv = logic.mkLeq(v, num(1));
    LocalTermColorInfo colors;
    colors.computeColorsForAllSubterms(std::map<PTRef, icolor_t>{{la, I_A}, {lb, I_B}, {lv, I_A}}, logic);
    // y is under f(y) in the A literal la and stands directly in the B literal lb. In the same way
    // v is reached from lb through f(v) and from the A literal lv.
    EXPECT_EQ(colors.getColorFor(y), I_AB);
    // f(y) itself occurs in the A literal alone. It is still shared, because a shared symbol
    // applied to a shared argument can be written on either side.
    EXPECT_EQ(colors.getColorFor(fy), I_AB);
    EXPECT_EQ(colors.getColorFor(v), I_AB);
    // An A-only argument keeps the application's own colour.
    PTRef const fx = app(f, x);
    LocalTermColorInfo c2;
    c2.computeColorsForAllSubterms(
        std::map<PTRef, icolor_t>{{logic.mkLeq(fx, num(0)), I_A}, {logic.mkLeq(app(f, y), num(1)), I_B}}, logic);
    // f is shared here too, but x is known to A alone, so B could not build f(x) and the colour
    // stays A.
    EXPECT_EQ(c2.getColorFor(fx), I_A);
    // Nested: the outer application is looked at before the inner one.
    PTRef const gy = app(g, y), fgy = app(f, gy);
    LocalTermColorInfo c3;
    c3.computeColorsForAllSubterms(std::map<PTRef, icolor_t>{{logic.mkLeq(fgy, num(0)), I_A},
                                                             {logic.mkLeq(app(f, app(g, v)), num(0)), I_B},
                                                             {logic.mkLeq(logic.mkPlus(y, v), num(2)), I_B}},
                                   logic);
    // g occurs on both sides and y is shared through the third literal, so g(y) is widened from A
    // to AB.
    EXPECT_EQ(c3.getColorFor(gy), I_AB);
    // When f(g(y)) is looked at, its argument g(y) still has colour A, so the outer term stays A.
    // The widening of g(y) comes afterwards and is not carried outwards. Changing the visiting
    // order would change this result.
    EXPECT_EQ(c3.getColorFor(fgy), I_A);
}

class LIAExplanationTest : public LAInterpolationFixture, public ::testing::Test {
protected:
    ArithLogic logic{QF_LIA};
    PTRef x = logic.mkIntVar("x"), y = logic.mkIntVar("y");
    PTRef num(int v) { return logic.mkConst(logic.getSort_int(), FastRational(v)); }
};

// Over the integers not(3 <= x) is the same as x <= 2, so a negated atom can be replaced by a
// positive, tighter one. Over the reals it would only give x < 3.
TEST_F(LIAExplanationTest, NegationsBecomeStrengthenedAtoms) {
    PTRef const ge3 = logic.mkGeq(x, num(3)); // (<= 3 x)
    PTRef const yle = logic.mkLeq(y, num(4));
    vec<PtAsgn> lits{PtAsgn(ge3, l_False), PtAsgn(yle, l_True)};
    std::vector<FastRational> const coeffs{FastRational(1), FastRational(2)};
    // The labels passed in use the original atoms as keys. The result must use the rewritten
    // atoms, or a later lookup for x <= 2 would find no label.
    std::map<PTRef, icolor_t> const labels{{ge3, I_B}, {yle, I_A}};
    LAExplanations e = LAExplanations::getLIAExplanation(logic, lits, coeffs, labels);
    ASSERT_EQ(e.explanations.size(), 2);
    EXPECT_EQ(e.explanations[0], PtAsgn(logic.mkLeq(x, num(2)), l_True));
    EXPECT_EQ(e.explanations[1], PtAsgn(yle, l_True));
    EXPECT_EQ(e.labels, (std::map<PTRef, icolor_t>{{logic.mkLeq(x, num(2)), I_B}, {yle, I_A}}));
    // Coefficients are carried over by position, so the rewriting must keep the order and the
    // number of literals.
    EXPECT_EQ(e.explanationCoeffs, coeffs);
    // Errors.
    vec<PtAsgn> dup{PtAsgn(ge3, l_False), PtAsgn(logic.mkLeq(x, num(2)), l_True)};
    std::map<PTRef, icolor_t> const dupLabels{{ge3, I_B}, {logic.mkLeq(x, num(2)), I_A}};
    try {
        LAExplanations::getLIAExplanation(logic, dup, {FastRational(1), FastRational(1)}, dupLabels);
        ADD_FAILURE();
    } catch (InternalException const& ex) {
        EXPECT_STREQ(ex.what(), "Error in preparing LIA interpolation");
    }
    // A literal without a label raises the range error of a map lookup instead of getting a
    // default side.
    EXPECT_THROW(LAExplanations::getLIAExplanation(logic, lits, coeffs, {}), std::out_of_range);
    // An equality is not a <= atom, so it cannot be taken into the sum and is refused even as a
    // positive literal.
    vec<PtAsgn> notLeq{PtAsgn(logic.mkEq(x, y), l_True)};
    EXPECT_THROW(LAExplanations::getLIAExplanation(logic, notLeq, {FastRational(1)}, {{logic.mkEq(x, y), I_A}}),
                 ApiException);
    // The strengthening needs an integer constant for the new bound, and a purely real logic
    // cannot make one. The error therefore comes from the term layer and has its text.
    ArithLogic reals{QF_LRA};
    PTRef const r = reals.mkRealVar("r");
    PTRef const atom = reals.mkGeq(r, reals.mkConst(reals.getSort_real(), FastRational(3)));
    vec<PtAsgn> realLits{PtAsgn(atom, l_False)};
    try {
        LAExplanations::getLIAExplanation(reals, realLits, {FastRational(1)}, {{atom, I_A}});
        ADD_FAILURE();
    } catch (ApiException const& ex) {
        EXPECT_STREQ(ex.what(), "Create Int constant in non-integral logic");
    }
}

TEST_F(LIAExplanationTest, EmptyExplanation) {
    auto make = [&] { return LIAInterpolator(logic, LAExplanations::getLIAExplanation(logic, {}, {}, {})); };
    // No A literals give the empty sum, true. The dual below negates the empty B sum and gives
    // false.
    EXPECT_EQ(make().getFarkasInterpolant(), logic.getTerm_true());
    EXPECT_EQ(make().getDualFarkasInterpolant(), logic.getTerm_false());
    // No colour provider is attached here, so decomposition fails as it does for the interpolator
    // without a provider in ColourProviders.
    EXPECT_THROW(make().getDecomposedInterpolant(), InternalException);
}

// The LA solver's entry: engines by option, and the handler's dispatch.
class LAEntryTest : public FarkasTest {
protected:
    // The base class is constructed first, so logic and x exist when these members are
    // initialised.
    PartitionManager pm{logic};
    std::vector<PTRef> const a{logic.mkGeq(x, num(0))};
    std::vector<PTRef> const b{logic.mkLeq(x, num(-1))};

    // Runs the whole path: it records the partitions, finds the conflict and asks the handler for
    // the interpolant. A null labels pointer is allowed here, and the sides then have to come from
    // the partition masks.
    PTRef interpolate(std::map<PTRef, icolor_t>* labels) {
        std::vector<PtAsgn> lits{lit(a[0]), lit(b[0])};
        // Index 0 is covered by PartitionMask(1) in the call below, so a[0] is A; index 1 is not,
        // so b[0] is B. The mask must be spread to the subterms after the index is assigned.
        pm.assignTopLevelPartitionIndex(0, a[0]);
        pm.propagatePartitionMask(a[0]);
        pm.assignTopLevelPartitionIndex(1, b[0]);
        pm.propagatePartitionMask(b[0]);
        LAConflict c;
        // The handler is kept this time because it holds the conflict that getInterpolant
        // explains. The copy in c is not read again.
        auto h = conflictOf(logic, lits, c);
        return h->getInterpolant(PartitionMask(1), labels, pm);
    }
};

TEST_F(LAEntryTest, EnginesByOption) {
    std::map<PTRef, icolor_t> labels{{lit(a[0]).tr, I_A}, {lit(b[0]).tr, I_B}};
    PTRef const farkas = logic.mkLeq(num(0), x);
    EXPECT_EQ(interpolate(&labels), farkas);
    EXPECT_EQ(interpolate(nullptr), farkas);
    // These settings lead to the same term on this conflict, which has a single A literal and no
    // local variable. The loop alone would not tell the engines apart.
    for (int alg : {1, 6, 4}) {
        setOption(":interpolation-lra-algorithm", SMTOption(alg));
        EXPECT_EQ(interpolate(&labels), farkas) << alg;
    }
    setOption(":interpolation-lra-algorithm", SMTOption(2));
    // The B sum x <= -1 is negated, as in the dual case of the first test.
    EXPECT_TRUE(equivalent(interpolate(&labels), logic.mkGt(x, num(-1))));
    setOption(":interpolation-lra-algorithm", SMTOption(5));
    EXPECT_TRUE(equivalent(interpolate(&labels), logic.mkGt(x, num(-1))));
    setOption(":interpolation-lra-algorithm", SMTOption(3));
    PTRef const half = logic.mkConst(logic.getSort_real(), FastRational(-1, 2));
    // No factor has been set yet, and the bound -1/2 shows that 1/2 is used by default.
    EXPECT_EQ(interpolate(&labels), logic.mkLeq(half, x));
    // The algorithm chosen above stays in force, so only the factor changes: 0 - 3/4 * 1 = -3/4.
    setOption(":interpolation-lra-factor", SMTOption("3/4"));
    PTRef const q = logic.mkConst(logic.getSort_real(), FastRational(-3, 4));
    EXPECT_EQ(interpolate(&labels), logic.mkLeq(q, x));
    // The factor is checked when an interpolant is requested, not when the option is set. The text
    // 1 is a proper number and fails for lying outside [0,1), while 1/0 and abc do not give a
    // usable number at all.
    for (char const* bad : {"1/0", "abc", "", "1"}) {
        setOption(":interpolation-lra-factor", SMTOption(bad));
        EXPECT_THROW(interpolate(&labels), ApiException) << bad;
    }
}

TEST(LAHandlerInterpolation, DispatchByLogic) {
    SMTConfig config;
    ArithLogic lia{QF_LIA};
    LATHandler hi(config, lia);
    PartitionManager pm(lia);
    try {
        // For integers the label map is required. The same null pointer is accepted by the
        // real-valued case in EnginesByOption.
        hi.getInterpolant(PartitionMask(1), nullptr, pm);
        ADD_FAILURE();
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "LIA interpolation requires partitioning map, but no map was provided");
    }
    ArithLogic lira{QF_LIRA};
    LATHandler hm(config, lira);
    PartitionManager pm2(lira);
    // A map is passed, even if empty, so that the refusal is about the mixed logic and not about a
    // missing map.
    std::map<PTRef, icolor_t> labels;
    try {
        hm.getInterpolant(PartitionMask(1), &labels, pm2);
        ADD_FAILURE();
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Mixed arithmetic interpolation not supported yet");
    }
}

} // namespace
} // namespace tallisk::testing
