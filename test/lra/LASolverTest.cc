// The LA solver driven through its theory-solver interface: declared atoms,
// asserted literals, checks, deductions, backtracking, models; and the two
// arithmetic theory handlers.
#include "lra/LASolver.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "euf/Egraph.h"
#include "foundation/Exceptions.h"
#include "solver/PartitionManager.h"
#include "solver/model/ModelBuilder.h"
#include "theory/LATHandler.h"
#include "theory/UFLATHandler.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

PtAsgn pos(PTRef a) { return PtAsgn(a, l_True); }
PtAsgn neg(PTRef a) { return PtAsgn(a, l_False); }
// Expects a decided sign: l_False becomes l_True, and so would an undefined sign, because only
// l_True is tested for.
PtAsgn opposite(PtAsgn l) { return PtAsgn(l.tr, l.sgn == l_True ? l_False : l_True); }

// The value travels as text, so the reference arithmetic shares nothing with FastRational except
// its printed form. GMP does not reduce a fraction read from a string, so get_str has to deliver
// lowest terms for the comparisons to be exact.
mpq_class toMpq(FastRational const& r) { return mpq_class(r.get_str()); }

// ---- an independent exact reference: Fourier-Motzkin elimination ----

// sum coeffs[i] * x_i + constant >= 0 (> 0 when strict).
struct Ineq {
    // Indexed like LAFixture::vars, so all rows of one system need the same length.
    std::vector<mpq_class> coeffs;
    mpq_class constant;
    bool strict;
};

// Projects the variables out one at a time. Each step replaces the rows mentioning x_k by
// combinations without it, and the new system has a solution exactly when the old one had. The row
// count can grow with the product of the two sides at each step, which is bearable only for the
// small systems built in these tests.
bool fourierMotzkinSat(std::vector<Ineq> system, std::size_t nvars) {
    for (std::size_t k = 0; k < nvars; k++) {
        std::vector<Ineq> posv, negv, next;
        // A positive coefficient makes the row a lower bound on x_k, a negative one an upper
        // bound; rows without x_k are carried over as they are. If one side is empty, the rows of
        // the other disappear, since x_k can then be moved far enough to satisfy them.
        for (Ineq& q : system) {
            int const s = sgn(q.coeffs[k]);
            if (s > 0)
                posv.push_back(q);
            else if (s < 0)
                negv.push_back(q);
            else
                next.push_back(q);
        }
        for (Ineq const& p : posv) {
            for (Ineq const& n : negv) {
                // Each row is scaled by the size of the other's coefficient, so x_k cancels. For
                // 2x - 1 >= 0 and -3x + 6 >= 0, fp = 3 and fn = 2, which leaves 3*(-1) + 2*6 = 9
                // >= 0. Both factors are positive, so neither inequality changes direction.
                mpq_class const fp = -n.coeffs[k]; // > 0
                mpq_class const fn = p.coeffs[k];  // > 0
                // A positive combination is strict as soon as one part is strict: x - 1 >= 0 with
                // -x + 1 > 0 gives 0 > 0, which is false, while two weak rows would give 0 >= 0.
                Ineq c{std::vector<mpq_class>(nvars), fp * p.constant + fn * n.constant, p.strict || n.strict};
                for (std::size_t i = 0; i < nvars; i++) c.coeffs[i] = fp * p.coeffs[i] + fn * n.coeffs[i];
                c.coeffs[k] = 0;
                next.push_back(c);
            }
        }
        system = std::move(next);
    }
    // With all variables gone each row is a comparison of its constant with zero. An empty system
    // passes the loop and counts as satisfiable.
    for (Ineq const& q : system)
        if (q.strict ? q.constant <= 0 : q.constant < 0) return false;
    return true;
}

// ---- test fixture: a logic with a few variables and the linear form of atoms ----

class LAFixture : public ::testing::Test {
protected:
    SMTConfig config;
    ArithLogic logic{QF_LRA};
    // The position in this vector is the column used in every linear form and model vector, so the
    // order must stay fixed while a test runs.
    std::vector<PTRef> vars;

    void SetUp() override { vars = {logic.mkRealVar("x"), logic.mkRealVar("y"), logic.mkRealVar("z")}; }

    PTRef num(long v) { return logic.mkConst(logic.getSort_real(), FastRational(v)); }
    PTRef x() const { return vars[0]; }
    PTRef y() const { return vars[1]; }
    PTRef z() const { return vars[2]; }

    // Only x, y and z have a column. Any other term, including a product that was not split first,
    // ends in the exception instead of being silently dropped from the reference.
    std::size_t varIndex(PTRef v) const {
        auto it = std::find(vars.begin(), vars.end(), v);
        if (it == vars.end()) throw std::logic_error("unknown variable in an atom");
        return static_cast<std::size_t>(it - vars.begin());
    }

    // The linear form of the term of c <= t, and c.
    std::pair<std::vector<mpq_class>, mpq_class> atomForm(PTRef atom) const {
        // The atom is read back from its stored shape c <= t, so the reference works on whatever
        // mkLeq made of the input and not on the terms the test wrote.
        auto const [cTerm, t] = logic.leqToConstantAndTerm(atom);
        std::vector<mpq_class> lin(vars.size());
        std::vector<PTRef> summands;
        // A sum contributes its arguments; a term with a single summand is not wrapped in a plus
        // and is taken whole.
        if (logic.isPlus(t))
            for (PTRef s : logic.getPterm(t)) summands.push_back(s);
        else
            summands.push_back(t);
        for (PTRef s : summands) {
            auto const [v, k] = logic.splitTermToVarAndConst(s);
            lin[varIndex(v)] += toMpq(logic.getNumConst(k));
        }
        return {lin, toMpq(logic.getNumConst(cTerm))};
    }

    // The literal as an inequality: c <= t is t - c >= 0, its negation c - t > 0.
    Ineq literalIneq(PtAsgn l) const {
        auto [lin, c] = atomForm(l.tr);
        // For 3 <= x the true literal gives x - 3 >= 0 and the false one gives -x + 3 > 0. Strict
        // rows arise only from negated atoms.
        if (l.sgn == l_True) return Ineq{lin, -c, false};
        for (auto& q : lin) q = -q;
        return Ineq{lin, c, true};
    }

    // Decides the conjunction without involving the solver under test. Repeated literals do no
    // harm and an empty list is satisfiable.
    bool sat(std::vector<PtAsgn> const& lits) const {
        std::vector<Ineq> system;
        for (PtAsgn l : lits) system.push_back(literalIneq(l));
        return fourierMotzkinSat(system, vars.size());
    }

    // True when the weighted sum of the literals' inequalities cancels every
    // variable and leaves a false constant comparison.
    bool farkasRefutes(vec<PtAsgn> const& lits, std::vector<FastRational> const& coeffs) const {
        // Coefficients are matched to literals by position, so a difference in length already
        // disqualifies the explanation.
        if (static_cast<std::size_t>(lits.size()) != coeffs.size()) return false;
        std::vector<mpq_class> sum(vars.size());
        mpq_class constant = 0;
        bool strict = false;
        for (int i = 0; i < lits.size(); i++) {
            mpq_class const lambda = toMpq(coeffs[static_cast<std::size_t>(i)]);
            // A negative weight would reverse an inequality, and a zero weight would mean that the
            // literal takes no part in the refutation, so both are rejected.
            if (lambda <= 0) return false;
            Ineq const q = literalIneq(lits[i]);
            for (std::size_t j = 0; j < vars.size(); j++) sum[j] += lambda * q.coeffs[j];
            constant += lambda * q.constant;
            strict = strict || q.strict;
        }
        for (auto const& s : sum)
            if (s != 0) return false;
        // The sum now reads constant >= 0, or > 0 if a strict literal took part. For 5 <= x and x
        // <= 3 with weights 1 and 1 it is (x - 5) + (3 - x) = -2 >= 0, a contradiction. With a
        // strict part a constant of 0 is enough.
        return strict ? constant <= 0 : constant < 0;
    }

    // Whether the literals alone, asserted into a fresh solver, are refuted.
    bool refutedByFreshSolver(vec<PtAsgn> const& lits) {
        // A new solver carries no bounds, values or rows from the run that produced the conflict,
        // so a refutation must come from these literals alone. It can appear as early as
        // assertLit, when two bounds of one variable clash, or else in the complete check.
        LASolver fresh(config, logic);
        for (PtAsgn l : lits) fresh.declareAtom(l.tr);
        for (PtAsgn l : lits) {
            fresh.pushBacktrackPoint();
            if (!fresh.assertLit(l)) return true;
        }
        return fresh.check(true) == TheoryCheckResult::Conflict;
    }

    // The value each variable has in the solver's model (0 when the solver
    // gives none).
    std::vector<mpq_class> modelValues(LASolver& s) {
        // The model has to be computed before it can be copied into the builder; callers do this
        // only after a consistent check.
        s.computeModel();
        ModelBuilder mb(logic);
        s.fillTheoryFunctions(mb);
        std::vector<mpq_class> values;
        for (PTRef v : vars) values.push_back(mb.hasVarValue(v) ? toMpq(logic.getNumConst(mb.getVarValue(v))) : 0);
        return values;
    }

    // Evaluates the row in exact rationals, so a value lying on a strict bound is reported as a
    // violation and not lost to rounding.
    static bool holds(Ineq const& q, std::vector<mpq_class> const& values) {
        mpq_class s = q.constant;
        for (std::size_t i = 0; i < values.size(); i++) s += q.coeffs[i] * values[i];
        return q.strict ? s > 0 : s >= 0;
    }

    // Draws until a real <= atom comes out. An attempt is dropped when all coefficients are zero
    // (1 in 49 for two variables) or when mkLeq returns something that is not a <= term. The small
    // ranges make atoms over the same term, and so interacting bounds, frequent.
    PTRef randomAtom(std::mt19937& rng, std::size_t nvars) {
        std::uniform_int_distribution<int> coef(-3, 3), cst(-4, 4);
        for (;;) {
            vec<PTRef> summands;
            for (std::size_t i = 0; i < nvars; i++) {
                int const a = coef(rng);
                if (a != 0) summands.push(logic.mkTimes(num(a), vars[i]));
            }
            if (summands.size() == 0) continue;
            PTRef const atom = logic.mkLeq(logic.mkPlus(std::move(summands)), num(cst(rng)));
            if (logic.isLeq(atom)) return atom;
        }
    }
};

// ---- edge cases of declaration, assertion and bounds ----

TEST_F(LAFixture, DeclaresOnlyLeqAtomsAndEachOnce) {
    LASolver s(config, logic);
    PTRef const a = logic.mkLeq(x(), num(3));
    s.declareAtom(a);
    s.declareAtom(a);
    // An equality and a Boolean variable are passed over without an error, which lets a caller
    // offer every atom to the solver; only the <= atom is counted below.
    s.declareAtom(logic.mkEq(x(), y()));
    s.declareAtom(logic.mkBoolVar("b"));
    EXPECT_TRUE(s.isValid(a));
    EXPECT_FALSE(s.isValid(logic.mkEq(x(), y())));
    EXPECT_FALSE(s.isValid(logic.mkLt(x(), y()))); // a negated <=
    EXPECT_EQ(s.getInformedAtoms().size(), 1);
    EXPECT_EQ(s.getName(), "LA Solver");
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Init);
    // The first asserted literal initialises the solver, which moves the status from Init to Sat
    // without a check. One atom yields two bounds, one for each sign, and an explicit
    // initialisation afterwards is refused.
    EXPECT_TRUE(s.assertLit(pos(a)));
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Sat);
    EXPECT_EQ(s.getBoundStore().numBounds(), 2u);
    EXPECT_THROW(s.initSolver(), InternalException);
}

TEST_F(LAFixture, BoundValuesOfRealAtoms) {
    LASolver s(config, logic);
    PTRef const geq3 = logic.mkLeq(num(3), x()); // 3 <= x
    PTRef const leq3 = logic.mkLeq(x(), num(3)); // -3 <= -x
    s.declareAtom(geq3);
    s.declareAtom(leq3);
    // Bounds are created by initialisation, so it is called by hand before the bound store is
    // inspected without any assertion.
    s.initSolver();
    LABoundStore const& bs = s.getBoundStore();
    LABoundRefPair const p1 = s.getBoundRefPair(geq3);
    EXPECT_TRUE(bs[p1.pos].isLower());
    EXPECT_EQ(bs[p1.pos].getValue(), Delta(FastRational(3), FastRational(0)));
    EXPECT_TRUE(bs[p1.neg].isUpper());
    // The second part of a Delta is the multiple of the infinitesimal δ. The false literal x < 3
    // becomes the upper bound 3 - δ, and x > 3 below becomes the lower bound 3 + δ, so strict
    // bounds need no separate flag.
    EXPECT_EQ(bs[p1.neg].getValue(), Delta(FastRational(3), FastRational(-1)));
    // The term -x shares the variable of x, with the roles swapped.
    LABoundRefPair const p2 = s.getBoundRefPair(leq3);
    EXPECT_EQ(s.getVarForLeq(geq3), s.getVarForLeq(leq3));
    EXPECT_TRUE(bs[p2.pos].isUpper());
    EXPECT_EQ(bs[p2.pos].getValue(), Delta(FastRational(3), FastRational(0)));
    EXPECT_TRUE(bs[p2.neg].isLower());
    EXPECT_EQ(bs[p2.neg].getValue(), Delta(FastRational(3), FastRational(1)));
    // The way back from a bound to its literal must keep the sign: the lower bound of the swapped
    // pair belongs to the false literal of x <= 3.
    EXPECT_EQ(s.getAsgnByBound(p2.neg), neg(leq3));
    EXPECT_EQ(s.getAsgnByBound(p1.pos), pos(geq3));
}

// Integer bounds stay whole numbers without a δ part, and the variable that stands for an integer
// sum is marked integer too. The second half shows that Consistent from a complete check is not
// final for integers: the caller must also look for new splits.
TEST(LASolverInt, IntegerBoundsAndSlackMarking) {
    SMTConfig config;
    ArithLogic logic(QF_LIA);
    PTRef const x = logic.mkIntVar("x"), y = logic.mkIntVar("y");
    auto n = [&](long v) { return logic.mkConst(logic.getSort_int(), FastRational(v)); };
    LASolver s(config, logic);
    PTRef const geq3 = logic.mkLeq(n(3), x);
    PTRef const sum = logic.mkLeq(n(1), logic.mkPlus(x, y));
    PTRef const diff = logic.mkLeq(logic.mkMinus(x, y), n(0));
    for (PTRef a : {geq3, sum, diff}) s.declareAtom(a);
    s.initSolver();
    LABoundStore const& bs = s.getBoundStore();
    LABoundRefPair const p = s.getBoundRefPair(geq3);
    // The false literal of 3 <= x on an integer is x <= 2.
    EXPECT_EQ(bs[p.neg].getValue(), Delta(FastRational(2)));
    EXPECT_EQ(bs[p.pos].getValue(), Delta(FastRational(3)));
    EXPECT_TRUE(s.isIntVar(s.getVarForLeq(sum)));
    EXPECT_TRUE(s.isIntVar(s.getVarForLeq(diff)));

    // x + y = 1 and x - y = 0 force x = y = 1/2: the rational check is
    // consistent, the complete one leaves a split for the search.
    PTRef const sumUp = logic.mkLeq(logic.mkPlus(x, y), n(1));
    PTRef const diffLow = logic.mkLeq(n(0), logic.mkMinus(x, y));
    s.declareAtom(sumUp);
    s.declareAtom(diffLow);
    for (PTRef a : {sum, sumUp, diff, diffLow}) {
        s.pushBacktrackPoint();
        ASSERT_TRUE(s.assertLit(pos(a)));
    }
    EXPECT_EQ(s.check(false), TheoryCheckResult::Consistent);
    // The cheap check stops at the rational solution x = y = 1/2 and does not look for a split.
    EXPECT_FALSE(s.hasNewSplits());
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::NewSplit);
    EXPECT_TRUE(s.hasNewSplits());
    // Removes only x - y >= 0, so x + y = 1 and x <= y stay active. They force x <= 1/2, which
    // contradicts x >= 3. No single variable has clashing bounds, so assertLit accepts the literal
    // and check has to find the conflict.
    s.popBacktrackPoints(1);
    s.pushBacktrackPoint();
    // x >= 3 with x + y = 1 and x <= y.
    ASSERT_TRUE(s.assertLit(pos(geq3)));
    EXPECT_EQ(s.check(false), TheoryCheckResult::Conflict);
}

TEST_F(LAFixture, ConflictOfTwoBoundsAndRepeatedLiterals) {
    LASolver s(config, logic);
    PTRef const ge5 = logic.mkLeq(num(5), x());
    PTRef const le3 = logic.mkLeq(x(), num(3));
    s.declareAtom(ge5);
    s.declareAtom(le3);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(ge5)));
    // The same literal again takes the short-cut and pushes nothing.
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(ge5)));
    s.pushBacktrackPoint();
    // Both bounds are on x, so the clash of 5 with 3 is found during assertion and no check is
    // needed.
    EXPECT_FALSE(s.assertLit(pos(le3)));
    EXPECT_TRUE(s.explanationAvailable());
    vec<PtAsgn> conflict;
    s.getConflict(conflict);
    ASSERT_EQ(conflict.size(), 2);
    // The bound that was already active comes first and the newly refused literal second. With
    // weights 1 and 1 the sum is -2 >= 0.
    EXPECT_EQ(conflict[0], pos(ge5));
    EXPECT_EQ(conflict[1], pos(le3));
    EXPECT_EQ(s.getExplanationCoefficients(), (std::vector<FastRational>{FastRational(1), FastRational(1)}));
    s.popBacktrackPoints(1);
    // Popping discards the explanation, so a conflict must be read before backtracking.
    EXPECT_FALSE(s.explanationAvailable());
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    // Popping the short-cut point keeps x >= 5 active.
    s.popBacktrackPoints(1);
    s.pushBacktrackPoint();
    EXPECT_FALSE(s.assertLit(pos(le3)));
    // Takes back both the refused literal and the point that holds x >= 5. Only then is x <= 3
    // acceptable.
    s.popBacktrackPoints(2);
    s.pushBacktrackPoint();
    EXPECT_TRUE(s.assertLit(pos(le3)));
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
}

// The constants are answered before any declaration or initialisation, so the status stays Init. A
// refusal on this path leaves no explanation that could be asked for.
TEST_F(LAFixture, TrueAndFalseTermsAnswerDirectly) {
    LASolver s(config, logic);
    EXPECT_TRUE(s.assertLit(pos(logic.getTerm_true())));
    EXPECT_FALSE(s.assertLit(neg(logic.getTerm_true())));
    EXPECT_TRUE(s.assertLit(neg(logic.getTerm_false())));
    EXPECT_FALSE(s.assertLit(pos(logic.getTerm_false())));
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Init);
    EXPECT_FALSE(s.explanationAvailable());
}

TEST_F(LAFixture, RowConflictCarriesRowCoefficients) {
    LASolver s(config, logic);
    // x >= 1, y >= 1, x + 2y <= 2: 1*(x>=1) + 2*(y>=1) + 1*(x+2y<=2) refutes.
    PTRef const a = logic.mkLeq(num(1), x());
    PTRef const b = logic.mkLeq(num(1), y());
    PTRef const c = logic.mkLeq(logic.mkPlus(x(), logic.mkTimes(num(2), y())), num(2));
    for (PTRef t : {a, b, c}) s.declareAtom(t);
    for (PTRef t : {a, b, c}) {
        s.pushBacktrackPoint();
        // The three literals bound x, y and the sum x + 2y, which are different solver variables,
        // so each assertion succeeds and the contradiction 1 + 2*1 = 3 > 2 shows only in check.
        ASSERT_TRUE(s.assertLit(pos(t)));
    }
    ASSERT_EQ(s.check(true), TheoryCheckResult::Conflict);
    vec<PtAsgn> conflict;
    s.getConflict(conflict);
    // No two of the three literals contradict each other, so a correct explanation needs all of
    // them. Weighted 1, 2 and 1 they add up to -1 >= 0.
    EXPECT_EQ(conflict.size(), 3);
    EXPECT_TRUE(farkasRefutes(conflict, s.getExplanationCoefficients()));
    EXPECT_TRUE(refutedByFreshSolver(conflict));
    // Drops only the sum's upper bound; x >= 1 and y >= 1 are consistent again.
    s.popBacktrackPoints(1);
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
}

TEST_F(LAFixture, StrictnessThroughDelta) {
    LASolver s(config, logic);
    PTRef const le1 = logic.mkLeq(x(), num(1));
    PTRef const lt1 = logic.mkLeq(num(1), x()); // negated: x < 1
    s.declareAtom(le1);
    s.declareAtom(lt1);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(le1)));
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(neg(lt1))); // x < 1 is implied by nothing, tighter
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    // 0 < x < 1: the model value lies strictly inside.
    PTRef const gt0 = logic.mkLeq(x(), num(0));
    s.declareAtom(gt0);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(neg(gt0)));
    ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
    // The solver works with values of the form r + kδ, while a model needs plain rationals. The
    // number put in for δ must be positive and small enough to keep x off both 0 and 1.
    std::vector<mpq_class> const values = modelValues(s);
    EXPECT_GT(values[0], 0);
    EXPECT_LT(values[0], 1);
}

TEST_F(LAFixture, SimpleDeductionsAlongTheSortedList) {
    LASolver s(config, logic);
    // Lower-bound atoms c <= x for c = 1..4, declared before initialisation.
    std::vector<PTRef> atoms;
    for (int c = 1; c <= 4; c++) atoms.push_back(logic.mkLeq(num(c), x()));
    for (PTRef a : atoms) s.declareAtom(a);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(atoms[3]))); // x >= 4
    // x >= 3, x >= 2, x >= 1 are deduced, nearest first.
    std::vector<PtAsgn> deduced;
    // Each call hands out one pending deduction, and an undefined term marks the end of the queue.
    for (PtAsgn_reason d = s.getDeduction(); d.tr != PTRef::Undef; d = s.getDeduction())
        deduced.push_back(PtAsgn(d.tr, d.sgn));
    EXPECT_EQ(deduced, (std::vector<PtAsgn>{pos(atoms[2]), pos(atoms[1]), pos(atoms[0])}));
    ASSERT_EQ(s.check(false), TheoryCheckResult::Consistent);
    // The reason contains the literal that caused the deduction together with the negation of the
    // deduced one, so it has the form of a conflict: x >= 4 and x < 1 cannot hold together.
    vec<PtAsgn> reason = s.getReasonFor(pos(atoms[0]));
    ASSERT_EQ(reason.size(), 2);
    EXPECT_EQ(reason[0], pos(atoms[3]));
    EXPECT_EQ(reason[1], neg(atoms[0]));
    // A deduced literal asserted with its sign takes the short-cut.
    s.pushBacktrackPoint();
    EXPECT_TRUE(s.assertLit(pos(atoms[1])));
    // Removes the short-cut point and the point of x >= 4. Polarities set by deduction must go
    // along with the asserted one, otherwise the atoms would look decided with nothing to support
    // them.
    s.popBacktrackPoints(2);
    EXPECT_TRUE(s.getPolarity(atoms[0]).isUndef());
    EXPECT_TRUE(s.getPolarity(atoms[3]).isUndef());

    // Upper bound x < 1 (the false literal of 1 <= x, first in the list):
    // every later upper bound is deduced (the last of the list, 4 <= x, is a
    // lower bound).
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(neg(atoms[0])));
    deduced.clear();
    for (PtAsgn_reason d = s.getDeduction(); d.tr != PTRef::Undef; d = s.getDeduction())
        deduced.push_back(PtAsgn(d.tr, d.sgn));
    // From x < 1 follow x < 2, x < 3 and x < 4, again nearest first, in this direction by walking
    // up the list.
    EXPECT_EQ(deduced, (std::vector<PtAsgn>{neg(atoms[1]), neg(atoms[2]), neg(atoms[3])}));
}

TEST_F(LAFixture, AtomsDeclaredAfterInitialisation) {
    LASolver s(config, logic);
    PTRef const a = logic.mkLeq(num(2), x());
    s.declareAtom(a);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(a)));
    PTRef const b = logic.mkLeq(logic.mkPlus(x(), y()), num(1));
    PTRef const c = logic.mkLeq(num(0), y());
    s.declareAtom(b);
    s.declareAtom(c);
    // The new sum gets its bounds at once, although initialisation has already taken place and x
    // >= 2 is active. The later conflict, 2 + 0 > 1, needs both the old bound and the new row.
    EXPECT_NE(s.getBoundRefPair(b), LABoundRefPair_Undef);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(b)));
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(c)));
    EXPECT_EQ(s.check(true), TheoryCheckResult::Conflict);
}

TEST_F(LAFixture, ProductTermOutsideNormalFormGetsARow) {
    LASolver s(config, logic);
    // c <= 2x built without normalisation.
    SymRef const leq = logic.getLeqForSort(logic.getSort_real());
    PTRef const twoX = logic.mkTimes(num(2), x());
    // mkFun builds the term as given, whereas mkLeq could rewrite it. The assertion on the second
    // argument makes sure that the product really reached the solver.
    PTRef const low = logic.mkFun(leq, {num(1), twoX});
    PTRef const high = logic.mkFun(leq, {num(-1), logic.mkNeg(twoX)});
    ASSERT_TRUE(logic.isTimes(logic.getPterm(low)[1]));
    s.declareAtom(low);
    s.declareAtom(high);
    for (PTRef a : {low, high}) {
        s.pushBacktrackPoint();
        ASSERT_TRUE(s.assertLit(pos(a)));
    }
    ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
    // The atoms say 1 <= 2x and -1 <= -2x, hence 2x = 1. A value of 1 would mean that the factor
    // was lost and the bound placed on x itself.
    EXPECT_EQ(modelValues(s)[0], mpq_class(1, 2));
}

TEST_F(LAFixture, ClearStartsNumberingAgain) {
    LASolver s(config, logic);
    PTRef const a = logic.mkLeq(logic.mkPlus(x(), y()), num(1));
    s.declareAtom(a);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(a)));
    // One variable each for x and y and one for the sum x + y.
    EXPECT_EQ(s.numVars(), 3u);
    // The solver is cleared while a backtrack point is still open; the next use begins with fresh
    // declarations and its own point, without popping the old one.
    s.clearSolver();
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Init);
    EXPECT_EQ(s.numVars(), 0u);
    EXPECT_EQ(s.getInformedAtoms().size(), 0);
    PTRef const b = logic.mkLeq(num(1), z());
    s.declareAtom(b);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(b)));
    EXPECT_EQ(s.getVarForLeq(b).x, 0u);
    EXPECT_EQ(s.getBoundStore()[s.getBoundRefPair(b).pos].getId(), 1); // the lower bound, second of the pair
    EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
}

TEST_F(LAFixture, PopOfZeroPointsResetsStatus) {
    LASolver s(config, logic);
    s.popBacktrackPoints(0);
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Init);
    PTRef const a = logic.mkLeq(num(5), x()), b = logic.mkLeq(x(), num(3));
    s.declareAtom(a);
    s.declareAtom(b);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(a)));
    s.pushBacktrackPoint();
    ASSERT_FALSE(s.assertLit(pos(b)));
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Unsat);
    // Nothing is undone, as both points remain open, but the status still returns from Unsat to
    // Sat. A pop of zero before initialisation, as above, keeps Init.
    s.popBacktrackPoints(0);
    EXPECT_EQ(s.getSolverStatus(), LASolver::LASolverStatus::Sat);
}

TEST_F(LAFixture, PolaritySuggestionFollowsValues) {
    LASolver s(config, logic);
    PTRef const a = logic.mkLeq(num(2), x());
    PTRef const b = logic.mkLeq(x(), num(5));
    PTRef const never = logic.mkLeq(num(7), y());
    s.declareAtom(a);
    s.declareAtom(b);
    // An atom that was never declared has no suggestion, neither before initialisation nor after a
    // check. For declared atoms the suggestion is the truth value under the current values.
    EXPECT_TRUE(s.getPolaritySuggestion(never).isUndef());
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(a)));
    ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(s.getPolaritySuggestion(a), l_True);
    EXPECT_EQ(s.getPolaritySuggestion(b), l_True); // x = 2
    EXPECT_TRUE(s.getPolaritySuggestion(never).isUndef());
}

TEST_F(LAFixture, EqualitiesBetweenEqualValues) {
    LASolver s(config, logic);
    // x = 1, y = 1, z = 2.
    std::vector<PTRef> atoms{logic.mkLeq(num(1), x()), logic.mkLeq(x(), num(1)), logic.mkLeq(num(1), y()),
                             logic.mkLeq(y(), num(1)), logic.mkLeq(num(2), z()), logic.mkLeq(z(), num(2))};
    for (PTRef a : atoms) s.declareAtom(a);
    for (PTRef a : atoms) {
        s.pushBacktrackPoint();
        ASSERT_TRUE(s.assertLit(pos(a)));
    }
    ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
    PTRef const w = logic.mkRealVar("w"); // no solver variable
    // The numeral takes part through its own value and pairs with z, while w has no value in the
    // solver and must be left out instead of being treated as 0.
    vec<PTRef> terms{x(), y(), z(), w, num(2)};
    vec<PTRef> eqs = s.collectEqualitiesFor(terms, {});
    std::vector<PTRef> got(eqs.begin(), eqs.end());
    // The order of the proposed equalities is not part of the expectation, so both lists are
    // sorted by term number before they are compared.
    std::sort(got.begin(), got.end(), [](PTRef a, PTRef b) { return a.x < b.x; });
    std::vector<PTRef> want{logic.mkBinaryEq(x(), y()), logic.mkBinaryEq(z(), num(2))};
    std::sort(want.begin(), want.end(), [](PTRef a, PTRef b) { return a.x < b.x; });
    EXPECT_EQ(got, want);
    std::unordered_set<PTRef, PTRefHash> known(want.begin(), want.end());
    // All equal-value pairs known: values never differ only by δ here, so
    // nothing else is proposed.
    EXPECT_EQ(s.collectEqualitiesFor(terms, known).size(), 0);
}

TEST_F(LAFixture, SpanningEqualitiesPairTheFirstTermOfAValueWithTheOthers) {
    LASolver s(config, logic);
    // x = y = z = 1, w = 2 with the numeral 2.
    PTRef const w = logic.mkRealVar("w");
    std::vector<PTRef> atoms{logic.mkLeq(num(1), x()), logic.mkLeq(x(), num(1)), logic.mkLeq(num(1), y()),
                             logic.mkLeq(y(), num(1)), logic.mkLeq(num(1), z()), logic.mkLeq(z(), num(1)),
                             logic.mkLeq(num(2), w),   logic.mkLeq(w, num(2))};
    for (PTRef a : atoms) s.declareAtom(a);
    for (PTRef a : atoms) {
        s.pushBacktrackPoint();
        ASSERT_TRUE(s.assertLit(pos(a)));
    }
    ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
    // y twice: no equality of y with itself.
    vec<PTRef> const terms{y(), x(), z(), num(2), w, y()};
    auto sorted = [](vec<PTRef> const& v) {
        std::vector<PTRef> r(v.begin(), v.end());
        std::sort(r.begin(), r.end(), [](PTRef a, PTRef b) { return a.x < b.x; });
        return r;
    };
    // Three equal terms need two equalities, y = x and y = z; x = z follows by transitivity and
    // must not be listed. The numeral stands before w in the input, so it represents the value 2.
    std::vector<PTRef> want{logic.mkBinaryEq(y(), x()), logic.mkBinaryEq(y(), z()), logic.mkBinaryEq(num(2), w)};
    std::sort(want.begin(), want.end(), [](PTRef a, PTRef b) { return a.x < b.x; });
    EXPECT_EQ(sorted(s.collectSpanningEqualitiesFor(terms, {})), want);
    // A known equality is left out, but y still represents its value, so y = z is proposed and not
    // x = z.
    std::unordered_set<PTRef, PTRefHash> known{logic.mkBinaryEq(y(), x())};
    EXPECT_EQ(sorted(s.collectSpanningEqualitiesFor(terms, known)),
              sorted(vec<PTRef>{logic.mkBinaryEq(y(), z()), logic.mkBinaryEq(num(2), w)}));
}

TEST_F(LAFixture, EqualitiesOfNegatedTermsUseTheirOwnValue) {
    LASolver s(config, logic);
    // x = 1, y = -1: -x equals y, x does not.
    std::vector<PTRef> atoms{logic.mkLeq(num(1), x()), logic.mkLeq(x(), num(1)), logic.mkLeq(num(-1), y()),
                             logic.mkLeq(y(), num(-1))};
    for (PTRef a : atoms) s.declareAtom(a);
    for (PTRef a : atoms) {
        s.pushBacktrackPoint();
        ASSERT_TRUE(s.assertLit(pos(a)));
    }
    ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
    PTRef const minusX = logic.mkNeg(x());
    // The terms x and -x rest on the same solver variable, so the sign has to be applied when
    // values are grouped: -x is -1 like y, and x is 1.
    vec<PTRef> eqs = s.collectEqualitiesFor(vec<PTRef>{x(), minusX, y()}, {});
    ASSERT_EQ(eqs.size(), 1);
    EXPECT_EQ(eqs[0], logic.mkBinaryEq(minusX, y()));
}

TEST_F(LAFixture, EqualityOfValuesMeetingForSmallDelta) {
    // y is first moved high, then bounded strictly below by a new upper
    // bound, so that it sits exactly on that bound: (c, -1). Values are not
    // restored by popping.
    auto yOnStrictBound = [&](LASolver& s, long c) {
        PTRef const high = logic.mkLeq(num(c + 1), y());
        PTRef const below = logic.mkLeq(num(c), y());
        // The false literal of c <= y is y < c, the upper bound (c, -1). For c = 2, y was first
        // pushed up to satisfy y >= 3, so it violates the new bound and is moved down onto it.
        // Without that first move, y could already lie below 2 and would not reach the bound.
        std::vector<PtAsgn> lits{pos(logic.mkLeq(num(1), x())), pos(logic.mkLeq(x(), num(1))), neg(below)};
        s.declareAtom(high);
        for (PtAsgn l : lits) s.declareAtom(l.tr);
        s.pushBacktrackPoint();
        ASSERT_TRUE(s.assertLit(pos(high)));
        ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
        s.popBacktrackPoints(1);
        for (PtAsgn l : lits) {
            s.pushBacktrackPoint();
            ASSERT_TRUE(s.assertLit(l));
        }
        ASSERT_EQ(s.check(true), TheoryCheckResult::Consistent);
        // Confirms the prepared value, because the expectations after the call depend on y being
        // exactly c - δ.
        ASSERT_EQ(s.getValuation(s.getVarForLeq(below)), Delta(FastRational(c), FastRational(-1)));
    };
    // (1, 0) and (2, -1) meet at δ = 1: one equality.
    LASolver s(config, logic);
    yOnStrictBound(s, 2);
    vec<PTRef> eqs = s.collectEqualitiesFor(vec<PTRef>{x(), y()}, {});
    ASSERT_EQ(eqs.size(), 1);
    EXPECT_EQ(eqs[0], logic.mkBinaryEq(y(), x()));
    // Known already: nothing.
    std::unordered_set<PTRef, PTRefHash> known{eqs[0]};
    EXPECT_EQ(s.collectEqualitiesFor(vec<PTRef>{x(), y()}, known).size(), 0);
    // (1, 0) and (3, -1) would need δ = 2: nothing.
    LASolver t(config, logic);
    yOnStrictBound(t, 3);
    EXPECT_EQ(t.collectEqualitiesFor(vec<PTRef>{x(), y()}, {}).size(), 0);
}

TEST_F(LAFixture, StatisticsText) {
    LASolver s(config, logic);
    PTRef const a = logic.mkLeq(logic.mkPlus(x(), y()), num(1));
    s.declareAtom(a);
    s.pushBacktrackPoint();
    ASSERT_TRUE(s.assertLit(pos(a)));
    std::ostringstream out;
    s.printStatistics(out);
    std::string const text = out.str();
    EXPECT_NE(text.find("; STATISTICS FOR LA Solver"), std::string::npos);
    EXPECT_NE(text.find("; Number of LA vars........: 3\n"), std::string::npos);
    EXPECT_NE(text.find("; LA time..................: 0 s\n"), std::string::npos);
}

// ---- random constraint sets against Fourier-Motzkin ----

struct RandomRun {
    int seed;
    // Uses the first nvars variables of the fixture; with 2, z never occurs in an atom.
    std::size_t nvars;
    bool declareLate; // half the atoms declared after initialisation
};

class LASolverRandom : public LAFixture, public ::testing::WithParamInterface<RandomRun> {};

// Plays a random search against the solver and compares every answer with the reference. The
// vector asserted mirrors the open backtrack points one to one, so each push and pop on the solver
// has to be matched there; otherwise the two sides would judge different literal sets.
TEST_P(LASolverRandom, AgreesWithFourierMotzkin) {
    RandomRun const run = GetParam();
    // The seed fixes the run for a given standard library. The generator itself is specified by
    // the standard, but the distributions are not, so another library may draw other atoms.
    std::mt19937 rng(static_cast<unsigned>(run.seed));
    LASolver s(config, logic);

    for (int round = 0; round < 2; round++) {
        // The generator is not seeded again, so the second round works on new atoms.
        if (round == 1) s.clearSolver(); // the solver is reused after a clear
        std::vector<PTRef> atoms;
        for (int i = 0; i < 7; i++) atoms.push_back(randomAtom(rng, run.nvars));
        // Of the 7 atoms, 3 are declared early in a late run; otherwise all are, and the loop at
        // step 5 has nothing to do.
        std::size_t const early = run.declareLate ? atoms.size() / 2 : atoms.size();
        for (std::size_t i = 0; i < early; i++) s.declareAtom(atoms[i]);

        std::vector<PtAsgn> asserted; // one entry per open point (Undef: none)
        auto live = [&asserted]() {
            std::vector<PtAsgn> out;
            for (PtAsgn l : asserted)
                if (l.tr != PTRef::Undef) out.push_back(l);
            return out;
        };
        // A conflict must be non-empty, contradictory by the reference, refuted by its own
        // coefficients and by a fresh solver, and made up only of literals that are currently
        // asserted. It has to run before the pop, which would discard the explanation and shrink
        // the live set.
        auto checkConflict = [&]() {
            vec<PtAsgn> conflict;
            s.getConflict(conflict);
            ASSERT_GT(conflict.size(), 0);
            std::vector<PtAsgn> c(conflict.begin(), conflict.end());
            EXPECT_FALSE(sat(c));
            EXPECT_TRUE(farkasRefutes(conflict, s.getExplanationCoefficients()));
            EXPECT_TRUE(refutedByFreshSolver(conflict));
            std::vector<PtAsgn> const now = live();
            for (PtAsgn l : c) EXPECT_NE(std::find(now.begin(), now.end(), l), now.end());
        };

        for (int step = 0; step < 40; step++) {
            // Placed ahead of the branch that may leave the step early, so the late atoms are
            // declared whichever way step 5 goes.
            if (step == 5)
                for (std::size_t i = early; i < atoms.size(); i++) s.declareAtom(atoms[i]);
            std::uniform_int_distribution<int> pick(0, 9);
            // About three steps in ten backtrack by one to three points, and never by more than
            // are open.
            if (!asserted.empty() && pick(rng) < 3) {
                std::uniform_int_distribution<std::size_t> howMany(1, std::min<std::size_t>(3, asserted.size()));
                std::size_t const k = howMany(rng);
                s.popBacktrackPoints(static_cast<unsigned>(k));
                asserted.resize(asserted.size() - k);
                continue;
            }
            // Limits the choice to atoms the solver already knows. The distribution includes its
            // upper end, hence the minus one.
            std::size_t const declared = step >= 5 ? atoms.size() : early;
            std::uniform_int_distribution<std::size_t> atomPick(0, declared - 1);
            // A batch of literals, one point each, then one check, as the
            // search hands them over; a conflict takes the batch back.
            std::uniform_int_distribution<std::size_t> batchSize(1, 3);
            std::size_t const batch = batchSize(rng);
            bool accepted = true;
            std::size_t pushed = 0;
            // Stops at the first refusal. The refused literal has already been recorded and
            // counted, so live() is exactly the contradictory set and the pop covers its point as
            // well.
            while (accepted && pushed < batch) {
                PtAsgn const l(atoms[atomPick(rng)], pick(rng) < 5 ? l_True : l_False);
                s.pushBacktrackPoint();
                asserted.push_back(l);
                pushed++;
                accepted = s.assertLit(l);
            }
            if (!accepted) {
                EXPECT_FALSE(sat(live()));
                checkConflict();
                s.popBacktrackPoints(static_cast<unsigned>(pushed));
                asserted.resize(asserted.size() - pushed);
                continue;
            }
            // The kind of check is random, yet the answer must match the reference in both cases:
            // over the reals the cheap check already decides feasibility, and there are no integer
            // splits.
            TheoryCheckResult const r = s.check(pick(rng) < 5);
            bool const expected = sat(live());
            ASSERT_EQ(r == TheoryCheckResult::Consistent, expected) << "seed " << run.seed << " step " << step;
            if (r == TheoryCheckResult::Conflict) {
                checkConflict();
                s.popBacktrackPoints(static_cast<unsigned>(pushed));
                asserted.resize(asserted.size() - pushed);
                continue;
            }
            std::vector<mpq_class> const values = modelValues(s);
            for (PtAsgn m : live()) EXPECT_TRUE(holds(literalIneq(m), values)) << "seed " << run.seed;

            // Every deduction is implied and its reason refutes its negation.
            for (PtAsgn_reason d = s.getDeduction(); d.tr != PTRef::Undef; d = s.getDeduction()) {
                PtAsgn const dl(d.tr, d.sgn);
                // A literal is implied exactly when the asserted set together with its negation is
                // contradictory.
                std::vector<PtAsgn> withNeg = live();
                withNeg.push_back(opposite(dl));
                EXPECT_FALSE(sat(withNeg));
                vec<PtAsgn> reason = s.getReasonFor(dl);
                std::vector<PtAsgn> rs(reason.begin(), reason.end());
                EXPECT_NE(std::find(rs.begin(), rs.end(), opposite(dl)), rs.end());
                EXPECT_FALSE(sat(rs));
                std::vector<PtAsgn> const now = live();
                // Apart from the negated deduction, which must be present, a reason may name only
                // literals that are asserted now.
                for (PtAsgn q : rs) {
                    if (q != opposite(dl)) {
                        EXPECT_NE(std::find(now.begin(), now.end(), q), now.end());
                    }
                }
            }
        }
        // Closes all open points, possibly none, and then expects an empty set of constraints to
        // be consistent whatever values the run left behind.
        s.popBacktrackPoints(static_cast<unsigned>(asserted.size()));
        EXPECT_EQ(s.check(true), TheoryCheckResult::Consistent);
    }
}

std::vector<RandomRun> randomRuns() {
    std::vector<RandomRun> runs;
    // Multiples of 3 use two variables and even seeds declare late, so all four combinations
    // occur: 1 is three variables and early, 2 three and late, 3 two and early, 6 two and late.
    for (int seed = 1; seed <= 120; seed++) runs.push_back(RandomRun{seed, seed % 3 == 0 ? 2u : 3u, seed % 2 == 0});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LASolverRandom, ::testing::ValuesIn(randomRuns()));

// ---- handlers ----

TEST_F(LAFixture, LATHandlerHoldsOneLASolver) {
    LATHandler h(config, logic);
    ASSERT_EQ(h.getSolverSchedule().size(), 1);
    EXPECT_EQ(h.getSolverSchedule()[0], h.getLASolver());
    EXPECT_EQ(&h.getLogic(), &logic);
    PTRef const a = logic.mkLeq(num(2), x());
    PTRef const b = logic.mkLeq(x(), num(1));
    h.declareAtom(a);
    h.declareAtom(b);
    h.declareAtom(logic.mkBoolVar("p"));
    EXPECT_EQ(h.getLASolver()->getInformedAtoms().size(), 2);
    EXPECT_TRUE(h.assertLit(pos(a)));
    EXPECT_EQ(h.check(true), TheoryCheckResult::Consistent);
    // With x >= 2 active, any consistent value of x makes x <= 1 false. Asserting it true is
    // refused at once, as a clash of two bounds on x.
    EXPECT_EQ(h.getPolaritySuggestion(b), l_False);
    EXPECT_FALSE(h.assertLit(pos(b)));
    PartitionMask mask;
    PartitionManager pm(logic);
    EXPECT_THROW(h.getInterpolant(mask, nullptr, pm), InternalException);
}

TEST(LATHandlerTest, IntegerInterpolationNeedsLabels) {
    SMTConfig config;
    ArithLogic logic(QF_LIA);
    LATHandler h(config, logic);
    PartitionMask mask;
    PartitionManager pm(logic);
    try {
        // No label map is passed, and the refusal comes before any atom or conflict exists. The
        // text of the message is part of the expectation.
        h.getInterpolant(mask, nullptr, pm);
        FAIL() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "LIA interpolation requires partitioning map, but no map was provided");
    }
}

TEST(UFLATHandlerTest, ScheduleAndRefusals) {
    SMTConfig config;
    ArithLogic logic(QF_UFLRA);
    UFLATHandler h(config, logic);
    ASSERT_EQ(h.getSolverSchedule().size(), 2);
    // The order matters as well as the members: the egraph comes before the LA solver, and in the
    // array logics below the array solver stands between them. Without arrays that solver is a
    // null pointer.
    EXPECT_EQ(h.getSolverSchedule()[0], h.getEgraph());
    EXPECT_EQ(h.getSolverSchedule()[1], h.getLASolver());
    PartitionMask mask;
    PartitionManager pm(logic);
    EXPECT_THROW(h.getInterpolant(mask, nullptr, pm), std::logic_error);
    EXPECT_EQ(h.getArraySolver(), nullptr);
    for (Logic_t code : {QF_ALRA, QF_ALIA, QF_AUFLRA, QF_AUFLIA, QF_AUFLIRA}) {
        ArithLogic arrays(code);
        UFLATHandler a(config, arrays);
        ASSERT_EQ(a.getSolverSchedule().size(), 3);
        EXPECT_EQ(a.getSolverSchedule()[0], a.getEgraph());
        EXPECT_EQ(a.getSolverSchedule()[1], a.getArraySolver());
        EXPECT_EQ(a.getSolverSchedule()[2], a.getLASolver());
        ASSERT_NE(a.getArraySolver(), nullptr);
        EXPECT_EQ(a.getArraySolver()->getName(), "Array Solver") << arrays.getName();
    }
}

TEST(UFLATHandlerTest, InterfaceEqualitiesAreSentOnce) {
    SMTConfig config;
    ArithLogic logic(QF_UFLRA);
    PTRef const x = logic.mkRealVar("x"), y = logic.mkRealVar("y");
    UFLATHandler h(config, logic);
    h.setInterfaceVars(vec<PTRef>{x, y});
    PTRef const xy = logic.mkLeq(x, y), yx = logic.mkLeq(y, x);
    h.declareAtom(xy);
    h.declareAtom(yx);
    // Inequalities are routed to the LA solver alone; the egraph is not told of them.
    EXPECT_TRUE(h.getLASolver()->isInformed(xy));
    EXPECT_FALSE(h.getEgraph()->isInformed(xy));
    EXPECT_TRUE(h.assertLit(pos(xy)));
    EXPECT_TRUE(h.assertLit(pos(yx)));
    EXPECT_EQ(h.getPolaritySuggestion(xy), l_True);

    // A cheap check collects nothing.
    EXPECT_EQ(h.check(false), TheoryCheckResult::Consistent);
    EXPECT_EQ(h.getPendingEqualities().size(), 0);
    // x <= y and y <= x give both interface variables the same value, so the complete check queues
    // their equality for the search.
    EXPECT_EQ(h.check(true), TheoryCheckResult::Consistent);
    PTRef const e = logic.mkBinaryEq(x, y);
    ASSERT_EQ(h.getPendingEqualities().size(), 1);
    EXPECT_EQ(h.getPendingEqualities()[0], e);
    vec<PTRef> clauses = h.getSplitClauses();
    ASSERT_EQ(clauses.size(), 3);
    // The logic decides the argument order of the equality, so both sides are read back from the
    // term and the expected inequalities are built in that order.
    PTRef const l = logic.getPterm(e)[0], r = logic.getPterm(e)[1];
    PTRef const xLeqY = logic.mkBinaryLeq(l, r), yLeqX = logic.mkBinaryLeq(r, l);
    // The three clauses together state that the equality holds exactly when both inequalities do:
    // the first derives e from them, the other two derive each inequality from e.
    EXPECT_EQ(clauses[0], logic.mkOr(vec<PTRef>{e, logic.mkNot(xLeqY), logic.mkNot(yLeqX)}));
    EXPECT_EQ(clauses[1], logic.mkOr(vec<PTRef>{logic.mkNot(e), xLeqY}));
    EXPECT_EQ(clauses[2], logic.mkOr(vec<PTRef>{logic.mkNot(e), yLeqX}));
    // Fetching the clauses moves the equality from the pending list to the known set, and this is
    // what keeps the next complete check from sending it again.
    EXPECT_EQ(h.getKnownEqualities().count(e), 1u);
    EXPECT_EQ(h.getPendingEqualities().size(), 0);

    // Offered again by the next complete check: no clauses the second time.
    EXPECT_EQ(h.check(true), TheoryCheckResult::Consistent);
    EXPECT_EQ(h.getSplitClauses().size(), 0);
}

} // namespace
} // namespace tallisk
