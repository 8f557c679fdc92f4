/*
 * Tests the simplex solver by comparing its answers with slower exact calculations, then pins down
 * single behaviours with small hand-built cases. A fixture registers variables and rows in the
 * order the solver needs. The random tests draw a system on top of it, assert bounds, and
 * translate those bounds into inequalities over the base variables for Fourier-Motzkin
 * elimination. A reported conflict must come with a valid certificate, and a reported success with
 * a model that fits the rows and bounds. Bounds are allocated first, then built or updated in the
 * store, and only then asserted.
 */
#include "lra/Simplex.h"

#include "foundation/Exceptions.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

using Poly = Tableau::Polynomial;

// Goes through the decimal text, so the reference arithmetic shares no number code with
// FastRational beyond get_str. GMP does not reduce a fraction read from a string, and its
// comparisons need the reduced form, hence the canonicalize call.
mpq_class toMpq(FastRational const& r) {
    mpq_class q(r.get_str());
    q.canonicalize();
    return q;
}

// A simplex with the owner's registration steps, as the solver does them.
struct SimplexFixture {
    // Members are constructed in declaration order and destroyed in reverse. bs holds on to vs and
    // s holds on to bs, so these three lines must not be reordered.
    LAVarStore vs;
    LABoundStore bs{vs};
    Simplex s{std::make_unique<LRAModel>(bs), bs};

    // Gives a fresh variable its slots in the activation counts, the model and the bound store.
    // The tableau does not know the variable yet: var() then makes it a column and row() makes it
    // a row.
    LVRef ready() {
        LVRef v = vs.getNewVar();
        s.ensureActivationCountFor(v);
        s.getModel().addVar(v);
        bs.ensureReadyFor(v);
        return v;
    }
    LVRef var() {
        LVRef v = ready();
        s.getTableau().newNonbasicVar(v);
        return v;
    }
    // The polynomial is finished before the variable is created, and ownership passes to the
    // tableau. The new row starts out quasi-basic; it becomes basic through quasiToBasic or when a
    // bound on it is asserted.
    LVRef row(std::vector<std::pair<LVRef, FastRational>> const& terms) {
        auto p = std::make_unique<Poly>();
        for (auto const& [x, c] : terms) p->addTerm(x, c);
        LVRef v = ready();
        s.getTableau().newRow(v, std::move(p));
        return v;
    }
    // Bounds of the atom v <= c (strict: v < c): the upper bound and its
    // complement.
    LABoundStore::BoundInfo leq(LVRef v, FastRational c, bool strict = false) {
        // The second part of a Delta is the coefficient of an infinitely small δ. For c = 5,
        // strict gives the pair x <= 5 - δ and x >= 5; non-strict gives x <= 5 and x >= 5 + δ. So
        // the lower half is strict exactly when the upper half is not.
        if (strict) return bs.allocBoundPair(v, Delta(c, -1), Delta(c, 0));
        return bs.allocBoundPair(v, Delta(c, 0), Delta(c, 1));
    }
    LRAModel& model() { return s.getModel(); }
};

// ---- exact references, independent of the simplex ----

// Σ coeffs · x + k ≥ 0, or > 0 when strict, over the original variables.
struct Ineq {
    // Indexed by base variable, so rows never appear here: a bound on a row is expanded through
    // its definition first.
    std::vector<mpq_class> coeffs;
    mpq_class k;
    bool strict;
};

// Fourier-Motzkin elimination: true when the system has a rational solution.
bool fmSatisfiable(std::vector<Ineq> sys, std::size_t n) {
    // Each pass removes variable j. Inequalities with a positive coefficient bound it from below,
    // those with a negative one from above, and the rest carry over untouched. If one of the two
    // sides is empty, the other is dropped, because the variable can then be moved far enough to
    // satisfy it.
    for (std::size_t j = 0; j < n; j++) {
        std::vector<Ineq> pos, neg, next;
        for (auto& q : sys) {
            int sg = sgn(q.coeffs[j]);
            (sg > 0 ? pos : sg < 0 ? neg : next).push_back(std::move(q));
        }
        for (auto const& p : pos)
            for (auto const& q : neg) {
                // Both multipliers are positive, so the direction of the inequalities is kept, and
                // the coefficient of variable j becomes b*a - a*b = 0. For x - 5 >= 0 and -x + 3
                // >= 0 both are 1 and the result is -2 >= 0. Each pass can produce |pos| * |neg|
                // new inequalities, which is why the systems fed in must stay small.
                mpq_class a = p.coeffs[j], b = -q.coeffs[j];
                Ineq r{std::vector<mpq_class>(n), b * p.k + a * q.k, p.strict || q.strict};
                for (std::size_t i = 0; i < n; i++) r.coeffs[i] = b * p.coeffs[i] + a * q.coeffs[i];
                next.push_back(std::move(r));
            }
        sys = std::move(next);
    }
    // All coefficients are zero by now, so each inequality is just a claim about its constant. An
    // empty system has nothing to refute and counts as satisfiable.
    for (auto const& q : sys)
        if (q.k < 0 || (q.k == 0 && q.strict)) return false;
    return true;
}

// Randomly generated bound systems: base variables, rows over them, atoms.
struct RandomSystem {
    SimplexFixture f;
    std::size_t nx = 0;
    // The index is the variable's number: base variables take 0 to nx - 1 and rows follow. The
    // constructor must therefore push one entry for each variable it creates, in the same order.
    std::vector<std::vector<mpq_class>> defs; // by variable: its meaning over the base variables
    std::vector<LABoundStore::BoundInfo> atoms;

    explicit RandomSystem(std::mt19937& rng, std::size_t maxVars = 3, std::size_t maxRows = 3,
                          std::size_t maxAtoms = 3) {
        // There is at least one base variable, while the number of rows and of atoms per variable
        // may be zero.
        nx = 1 + rng() % maxVars;
        for (std::size_t i = 0; i < nx; i++) {
            f.var();
            std::vector<mpq_class> d(nx);
            d[i] = 1;
            defs.push_back(d);
        }
        std::size_t nr = rng() % (maxRows + 1);
        for (std::size_t r = 0; r < nr; r++) {
            std::vector<std::pair<LVRef, FastRational>> terms;
            std::vector<mpq_class> d(nx);
            for (std::size_t i = 0; i < nx; i++) {
                int c = static_cast<int>(rng() % 7) - 3;
                // Zero coefficients are left out of the row, and a third of the others are dropped
                // too, so that rows differ in length.
                if (c == 0 || rng() % 3 == 0) continue;
                unsigned den = 1 + rng() % 2;
                terms.emplace_back(LVRef{static_cast<uint32_t>(i)}, FastRational(c, den));
                d[i] = mpq_class(c, den);
                // A draw such as 2/2 is not in lowest terms, and GMP would compare it wrongly
                // without this step.
                d[i].canonicalize();
            }
            // Skips both the row and its entry in defs, which keeps the numbering of the two in
            // step.
            if (terms.empty()) continue;
            f.row(terms);
            defs.push_back(d);
        }
        for (uint32_t v = 0; v < defs.size(); v++) {
            std::size_t na = rng() % (maxAtoms + 1);
            for (std::size_t a = 0; a < na; a++)
                atoms.push_back(
                    f.leq(LVRef{v}, FastRational(static_cast<int>(rng() % 7) - 3, 1 + rng() % 2), rng() % 2 == 0));
        }
        // Runs once all atoms are allocated and before any of them is asserted.
        f.bs.buildBounds();
    }

    // The inequality of bound b: lower v ≥ (r, d), upper v ≤ (r, d).
    Ineq ineqOf(LABoundRef b) const {
        LABound const& bd = f.bs[b];
        auto const& d = defs[bd.getLVRef().x];
        Ineq q{std::vector<mpq_class>(nx), 0, false};
        mpq_class r = toMpq(bd.getValue().R());
        // Only the sign of the δ part matters, since it just marks the bound as strict. The upper
        // bound (3, -1) on x becomes -x + 3 > 0, and the lower bound (3, 1) becomes x - 3 > 0.
        int ds = bd.getValue().D().sign();
        if (bd.isLower()) {
            for (std::size_t i = 0; i < nx; i++) q.coeffs[i] = d[i];
            q.k = -r;
            q.strict = ds > 0;
        } else {
            for (std::size_t i = 0; i < nx; i++) q.coeffs[i] = -d[i];
            q.k = r;
            q.strict = ds < 0;
        }
        return q;
    }

    // Works from defs alone and never looks at the tableau, so a wrong pivot cannot spoil the
    // reference answer.
    bool referenceSat(std::vector<LABoundRef> const& asserted) const {
        std::vector<Ineq> sys;
        for (LABoundRef b : asserted) sys.push_back(ineqOf(b));
        return fmSatisfiable(sys, nx);
    }

    // The explanation is a Farkas certificate over asserted bounds: positive
    // weights, the variables cancel, and the constant is negative (or zero
    // with a strict bound weighted in).
    void expectCertificate(Simplex::Explanation const& e, std::vector<LABoundRef> const& asserted) const {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_FALSE(e.empty());
        std::vector<mpq_class> sum(nx);
        mpq_class k = 0;
        bool strict = false;
        for (auto const& t : e) {
            ASSERT_TRUE(std::find(asserted.begin(), asserted.end(), t.boundref) != asserted.end());
            mpq_class w = toMpq(t.coeff);
            // A zero or negative weight would make the sum meaningless, because scaling by a
            // negative number turns an inequality around.
            ASSERT_GT(w, 0);
            Ineq q = ineqOf(t.boundref);
            for (std::size_t i = 0; i < nx; i++) sum[i] += w * q.coeffs[i];
            k += w * q.k;
            strict = strict || q.strict;
        }
        // What remains is 0 + k >= 0, or > 0 with a strict bound, and it has to be false. For x >=
        // 5 and x <= 3 with weights 1, the x terms cancel and k = -5 + 3 = -2.
        for (std::size_t i = 0; i < nx; i++) EXPECT_EQ(sum[i], 0);
        EXPECT_TRUE(k < 0 || (k == 0 && strict)) << "constant " << k.get_str();
    }

    // The model satisfies every row and asserted bound over Delta, and with
    // the concrete δ every row and bound (strict ones strictly) over the
    // rationals.
    void expectModel(std::vector<LABoundRef> const& asserted) {
        Simplex& s = f.s;
        std::size_t n = defs.size();
        std::vector<Delta> val;
        // getValuation is used rather than the stored value because a quasi-basic variable's
        // stored value may be out of date. The call also makes such a variable basic, so it
        // changes the tableau before the consistency checks below run.
        for (uint32_t v = 0; v < n; v++) val.push_back(s.getValuation(LVRef{v}));
        FastRational delta = s.computeDelta();
        mpq_class dq = toMpq(delta);
        ASSERT_GT(dq, 0);
        ASSERT_LE(dq, 1);
        std::vector<mpq_class> conc;
        // Replaces the symbolic δ by the computed number: (2, -1) with δ = 1/2 becomes 3/2.
        for (auto const& x : val) conc.push_back(toMpq(x.R()) + toMpq(x.D()) * dq);
        // Base variables are skipped, as their definition is just themselves. The rational and δ
        // parts must satisfy the row separately, since equality over Delta means equality of both.
        for (uint32_t v = nx; v < n; v++) {
            mpq_class r = 0, d = 0, c = 0;
            for (std::size_t i = 0; i < nx; i++) {
                r += defs[v][i] * toMpq(val[i].R());
                d += defs[v][i] * toMpq(val[i].D());
                c += defs[v][i] * conc[i];
            }
            EXPECT_EQ(r, toMpq(val[v].R()));
            EXPECT_EQ(d, toMpq(val[v].D()));
            EXPECT_EQ(c, conc[v]);
        }
        for (LABoundRef b : asserted) {
            LABound const& bd = f.bs[b];
            uint32_t v = bd.getLVRef().x;
            mpq_class r = toMpq(bd.getValue().R());
            int ds = bd.getValue().D().sign();
            if (bd.isLower()) {
                EXPECT_TRUE(bd.getValue() <= val[v]);
                // The Delta comparison above can hold while a δ that is too large still pushes the
                // concrete value past the bound; this line catches that.
                EXPECT_TRUE(ds > 0 ? conc[v] > r : conc[v] >= r);
            } else {
                EXPECT_TRUE(val[v] <= bd.getValue());
                EXPECT_TRUE(ds < 0 ? conc[v] < r : conc[v] <= r);
            }
        }
        EXPECT_TRUE(s.checkValueConsistency());
        EXPECT_TRUE(s.checkTableauConsistency());
        // invariantHolds prints a message when it finds a violation, so silence is checked along
        // with the result. The capture has to be ended before another one can start.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(s.invariantHolds());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
};

// One assertion as the owner records it: the bound and whether it counted.
struct Step {
    // A bound rejected by assertBound does not raise the activation count, yet its backtrack point
    // has already been pushed. The flag lets backtracking undo exactly what happened.
    LABoundRef b;
    bool counted;
};

// Asserts random literals with a backtrack point each, checking now and
// then; after a conflict, checks once more without backtracking (it must
// fail again with a certificate), then backtracks a random number of steps
// and goes on. Every answer is compared with Fourier-Motzkin.
class SimplexRandom : public testing::TestWithParam<int> {};

TEST_P(SimplexRandom, AgreesWithFourierMotzkinAndCertifiesConflicts) {
    // A fixed seed per test instance makes a failing system reproducible.
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 20; round++) {
        RandomSystem sys(rng);
        Simplex& s = sys.f.s;
        LRAModel& m = sys.f.model();
        std::vector<Step> steps;
        // Leaves out rejected bounds, so callers that need one in the certificate add it
        // themselves.
        auto asserted = [&steps]() {
            std::vector<LABoundRef> r;
            for (auto const& st : steps)
                if (st.counted) r.push_back(st.b);
            return r;
        };
        // Undoes the newest step first. The backtrack point is popped for every step, but the
        // count is lowered only for steps that raised it. Asking for more steps than there are
        // simply empties the list.
        auto backtrack = [&](std::size_t k) {
            for (std::size_t i = 0; i < k && !steps.empty(); i++) {
                m.popBacktrackPoint();
                if (steps.back().counted) s.decreaseActivationCount(sys.f.bs[steps.back().b].getLVRef());
                steps.pop_back();
            }
            s.clearBuffers();
        };
        std::vector<LABoundRef> lits;
        // Takes one side of each atom, so a literal never meets its own complement; conflicts come
        // from different atoms or through rows.
        for (auto const& a : sys.atoms) lits.push_back(rng() % 2 ? a.ub : a.lb);
        std::shuffle(lits.begin(), lits.end(), rng);
        // The index only moves forward: a literal undone by backtracking is not asserted again,
        // which leaves later checks with different subsets.
        std::size_t next = 0;
        int budget = 60;
        while (next < lits.size() && budget-- > 0) {
            // The point must be pushed before the assertion, otherwise popping it would not take
            // the bound back.
            m.pushBacktrackPoint();
            LABoundRef b = lits[next++];
            auto e = s.assertBound(b);
            steps.push_back({b, e.empty()});
            if (!e.empty()) {
                std::vector<LABoundRef> withB = asserted();
                withB.push_back(b);
                sys.expectCertificate(e, withB);
                EXPECT_FALSE(sys.referenceSat(withB));
                // At least one step is undone, which removes the rejected bound itself.
                backtrack(1 + rng() % 3);
                continue;
            }
            // Checks after about one accepted literal in three, so several bounds often pile up
            // first. An accepted last literal is always followed by a check.
            if (rng() % 3 != 0 && next < lits.size()) continue;
            auto c = s.checkSimplex();
            bool ref = sys.referenceSat(asserted());
            if (c.empty()) {
                ASSERT_TRUE(ref);
                sys.expectModel(asserted());
                continue;
            }
            ASSERT_FALSE(ref);
            sys.expectCertificate(c, asserted());
            auto again = s.checkSimplex();
            sys.expectCertificate(again, asserted());
            backtrack(1 + rng() % 4);
            // A few steps back may not be enough to end the conflict, since earlier bounds can
            // have gone in unchecked. Both answers are therefore allowed here, as long as they
            // match the reference.
            if (rng() % 2) {
                auto after = s.checkSimplex();
                bool ref2 = sys.referenceSat(asserted());
                EXPECT_EQ(after.empty(), ref2);
                if (after.empty())
                    sys.expectModel(asserted());
                else
                    sys.expectCertificate(after, asserted());
            }
        }
        // Covers the state left by a last backtrack, and systems that drew no literals at all.
        auto c = s.checkSimplex();
        bool ref = sys.referenceSat(asserted());
        ASSERT_EQ(c.empty(), ref);
        if (ref)
            sys.expectModel(asserted());
        else
            sys.expectCertificate(c, asserted());
    }
}

// The upper end is excluded, so the seeds are 1 to 100, with 20 systems each.
INSTANTIATE_TEST_SUITE_P(Seeds, SimplexRandom, testing::Range(1, 101));

// Larger degenerate systems asserted at once, checked in one call.
TEST(SimplexTest, LargerSystemsAgreeWithFourierMotzkin) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; round++) {
        // Up to 5 base variables and 12 rows with at most one atom each give 17 inequalities or
        // fewer. With a single bound per variable, any contradiction has to come through the rows.
        RandomSystem sys(rng, 5, 12, 1);
        Simplex& s = sys.f.s;
        std::vector<LABoundRef> asserted;
        bool conflict = false;
        for (auto const& a : sys.atoms) {
            LABoundRef b = rng() % 2 ? a.ub : a.lb;
            // No backtrack points are needed, as the whole system is thrown away after one check.
            auto e = s.assertBound(b);
            if (!e.empty()) {
                asserted.push_back(b);
                sys.expectCertificate(e, asserted);
                conflict = true;
                break;
            }
            asserted.push_back(b);
        }
        if (conflict) continue;
        auto c = s.checkSimplex();
        bool ref = sys.referenceSat(asserted);
        ASSERT_EQ(c.empty(), ref);
        if (ref)
            sys.expectModel(asserted);
        else
            sys.expectCertificate(c, asserted);
    }
}

// ---- the documented cases ----

TEST(SimplexTest, AssertBoundAgainstAnActiveLowerBound) {
    struct Case {
        bool upper;
        int value;
        bool conflict, pushed;
    };
    // With x >= 5 active: x <= 3 conflicts, x <= 5 is pushed, x >= 3 only counts.
    for (Case c : {Case{true, 3, true, false}, Case{true, 5, false, true}, Case{false, 3, false, false}}) {
        SimplexFixture f;
        LVRef x = f.var();
        auto ge5 = f.leq(x, 5, true); // x < 5 / x >= 5
        // The lower half is strictly x > 3, which is still weaker than the active x >= 5.
        auto other = f.leq(x, c.value);
        f.bs.buildBounds();
        ASSERT_TRUE(f.s.assertBound(ge5.lb).empty());
        // Empties the buffer of the first bound, so that its size below reflects only the second
        // one.
        f.s.processBufferOfActivatedBounds();
        LABoundRef b = c.upper ? other.ub : other.lb;
        auto e = f.s.assertBound(b);
        // The active bound comes first and the new one second, each with weight 1.
        EXPECT_EQ(e.size(), c.conflict ? 2u : 0u);
        if (c.conflict) {
            EXPECT_EQ(e[0].boundref, ge5.lb);
            EXPECT_EQ(e[1].boundref, b);
            EXPECT_EQ(e[0].coeff, 1);
            EXPECT_EQ(e[1].coeff, 1);
        }
        // A redundant bound is counted although it is not pushed, so that a later decrease stays
        // balanced. A conflicting one is not counted.
        EXPECT_EQ(f.s.getActivationCount(x), c.conflict ? 1u : 2u);
        EXPECT_EQ(f.s.getActivatedBounds().size(), c.pushed ? 1u : 0u);
        EXPECT_EQ(f.model().hasUpperBound(x), c.pushed);
    }
}

TEST(SimplexTest, BoundOnQuasiBasicVariableMakesItBasicWithItsRowValue) {
    SimplexFixture f;
    LVRef x = f.var(), y = f.var();
    // The row's expected value is 2·2 - 1/2·3 = 5/2, with δ part 2·0 - 1/2·(-1) = 1/2.
    f.model().write(x, Delta(2));
    f.model().write(y, Delta(3, -1));
    f.model().commitValues();
    LVRef r = f.row({{x, 2}, {y, FastRational(-1, 2)}});
    auto b = f.leq(r, 10);
    f.bs.buildBounds();
    EXPECT_TRUE(f.s.getTableau().isQuasiBasic(r));
    EXPECT_TRUE(f.s.assertBound(b.ub).empty());
    EXPECT_TRUE(f.s.getTableau().isBasic(r));
    EXPECT_EQ(f.model().currentValue(r), Delta(FastRational(5, 2), FastRational(1, 2)));
    // Filling in a row's value is not a move: it becomes the consistent value at once, and the
    // variable is not listed as changed.
    EXPECT_EQ(f.model().lastConsistentValue(r), f.model().currentValue(r));
    EXPECT_TRUE(f.model().getChangedVars().size() == 0);
}

TEST(SimplexTest, ProcessingMovesNonBasicAndItsColumn) {
    SimplexFixture f;
    LVRef x = f.var(), y = f.var();
    LVRef r1 = f.row({{x, 2}});
    LVRef r2 = f.row({{x, -3}, {y, 1}});
    auto b = f.leq(x, -2);
    auto b2 = f.leq(x, -1);
    f.bs.buildBounds();
    // Rows are listed in a column only while basic, so they must be made basic for the move of x
    // to reach them. Moving x from 0 to -2 gives r1 = 2·(-2) = -4 and r2 = -3·(-2) + 0 = 6.
    f.s.quasiToBasic(r1);
    f.s.quasiToBasic(r2);
    // Looser bound first, tighter last: the tighter one wins.
    ASSERT_TRUE(f.s.assertBound(b2.ub).empty());
    ASSERT_TRUE(f.s.assertBound(b.ub).empty());
    f.s.processBufferOfActivatedBounds();
    EXPECT_EQ(f.model().currentValue(x), Delta(-2));
    EXPECT_EQ(f.model().currentValue(r1), Delta(-4));
    EXPECT_EQ(f.model().currentValue(r2), Delta(6));
}

TEST(SimplexTest, UnrepairableRowExplanations) {
    struct Case {
        bool above;
        FastRational cy;
    };
    for (Case c : {Case{true, -1}, Case{false, -1}, Case{true, FastRational(-3, 2)}}) {
        SimplexFixture f;
        LVRef x = f.var(), y = f.var();
        // With these bounds, both x and y already sit where they can only push v further away from
        // its own bound, so no pivot can help.
        LVRef v = f.row({{x, 1}, {y, c.cy}});
        auto bx = f.leq(x, 0), by = f.leq(y, 0), bv = f.leq(v, c.above ? -1 : 1);
        f.bs.buildBounds();
        // above: x >= 0, y <= 0, v <= -1;  below: x <= 0, y >= 0, v >= 1.
        std::vector<LABoundRef> order =
            c.above ? std::vector<LABoundRef>{bx.lb, by.ub, bv.ub} : std::vector<LABoundRef>{bx.ub, by.lb, bv.lb};
        // bx.lb is x > 0 (complement of x <= 0); fine for the certificate.
        for (LABoundRef b : order) ASSERT_TRUE(f.s.assertBound(b).empty());
        auto e = f.s.checkSimplex();
        ASSERT_EQ(e.size(), 3u);
        // The violated bound of the row comes first, followed by the blocking bounds in the order
        // of the row's terms.
        EXPECT_EQ(e[0].boundref, order[2]);
        EXPECT_EQ(e[1].boundref, order[0]);
        EXPECT_EQ(e[2].boundref, order[1]);
        EXPECT_EQ(e[0].coeff, 1);
        EXPECT_EQ(e[1].coeff, 1);
        // The weight is the size of the term's coefficient. For v = x - 3/2·y, adding -1 - v, x
        // and 3/2·(-y) cancels both variables and leaves -1.
        EXPECT_EQ(e[2].coeff, -c.cy);
        // Rolled back: every value is its last consistent one again.
        for (LVRef w : {x, y, v}) EXPECT_EQ(f.model().currentValue(w), f.model().lastConsistentValue(w));
    }
}

TEST(SimplexTest, ComputeDeltaCases) {
    struct Val {
        FastRational r, d;
        bool lower;
        FastRational br, bd;
    };
    struct Case {
        std::vector<Val> vals;
        FastRational expected;
    };
    // A bound limits δ only if the value's δ part moves it towards that bound. For 2 - δ >= 1 the
    // limit is 1 and half of it is expected. With limits 1/4 and 1/3 the smaller counts, giving
    // 1/8. For 1 + δ <= 3, half the limit is 1. The last two cases have no such movement and stay
    // at 1.
    std::vector<Case> cases = {
        {{}, 1},
        {{{2, -1, true, 1, 0}}, FastRational(1, 2)},
        {{{1, 1, false, 3, 0}}, 1},
        {{{FastRational(1, 4), -1, true, 0, 0}, {FastRational(1, 3), -1, true, 0, 0}}, FastRational(1, 8)},
        {{{5, 0, true, 4, 1}}, 1},
        {{{7, 0, true, 0, 0}, {4, -1, false, 10, 0}}, 1},
    };
    for (auto const& c : cases) {
        SimplexFixture f;
        std::vector<LABoundRef> toPush;
        for (auto const& v : c.vals) {
            LVRef x = f.var();
            f.model().write(x, Delta(v.r, v.d));
            Delta bv(v.br, v.bd);
            // Only the half named by v.lower is pushed; the other just completes the pair.
            auto bi = v.lower ? f.bs.allocBoundPair(x, Delta(v.br, -1), std::move(bv))
                              : f.bs.allocBoundPair(x, std::move(bv), Delta(v.br, 1));
            toPush.push_back(v.lower ? bi.lb : bi.ub);
        }
        f.bs.buildBounds();
        // Bounds and values go straight into the model, which fixes the exact state that
        // computeDelta sees without any simplex step.
        for (LABoundRef b : toPush) f.model().pushBound(b);
        EXPECT_EQ(f.s.computeDelta(), c.expected);
    }
}

TEST(SimplexTest, CheckWithNothingOutOfBoundsRunsOneIteration) {
    SimplexFixture empty;
    EXPECT_TRUE(empty.s.checkSimplex().empty());
    // The pass that finds nothing to repair is counted too. Without variables it falls under
    // Bland's rule, while the one-variable system below uses the heuristic.
    EXPECT_EQ(empty.s.getBlandIterations(), 1u);
    EXPECT_EQ(empty.s.getHeuristicIterations(), 0u);

    SimplexFixture f;
    LVRef x = f.var();
    auto b = f.leq(x, 4);
    f.bs.buildBounds();
    ASSERT_TRUE(f.s.assertBound(b.ub).empty());
    EXPECT_TRUE(f.s.checkSimplex().empty());
    EXPECT_EQ(f.s.getHeuristicIterations(), 1u);
    EXPECT_EQ(f.s.getBlandIterations(), 0u);
    EXPECT_TRUE(f.model().getChangedVars().size() == 0);
}

TEST(SimplexTest, EnteringWithoutBoundsBecomesQuasiBasicAndIsRecomputed) {
    SimplexFixture f;
    LVRef x = f.var(), y = f.var();
    LVRef v = f.row({{x, 1}, {y, 1}});
    auto b = f.leq(v, -3);
    auto by = f.leq(y, 1);
    f.bs.buildBounds();
    ASSERT_TRUE(f.s.assertBound(b.ub).empty());
    ASSERT_TRUE(f.s.checkSimplex().empty());
    // One of x, y entered the basis and, having no bound, is quasi-basic.
    LVRef entered = f.s.getTableau().isQuasiBasic(x) ? x : y;
    ASSERT_TRUE(f.s.getTableau().isQuasiBasic(entered));
    // After the pivot v sits at its bound -3 and the other variable is still 0, so the entered one
    // is -3 - 0. Reading the value is what makes it basic, so the order of these checks matters.
    EXPECT_EQ(f.s.getValuation(entered), Delta(-3));
    EXPECT_TRUE(f.s.getTableau().isBasic(entered));
    // Moving the other one later keeps the row equations via getValuation.
    (void)by;
}

// A row turned lazy by backtracking and made basic again has its row's value,
// whether the values under it stayed (the stored value is kept, and the
// shortcut is counted), moved, or were pivoted into another basis (the row's
// sum is redone).
TEST(SimplexTest, RowsMadeBasicAgainHaveTheirRowsValue) {
    SimplexFixture f;
    LVRef x = f.var(), y = f.var();
    LVRef v = f.row({{x, 1}, {y, 2}});
    LVRef w = f.row({{x, 1}, {y, -1}});
    auto bv = f.leq(v, 100), bx = f.leq(x, 4), bw = f.leq(w, -1);
    f.bs.buildBounds();
    auto valueOf = [&f](LVRef u) { return f.s.getValuation(u); };
    // Reads v first, which makes it basic and brings its stored value up to date before the model
    // is inspected.
    auto expectRowValue = [&]() {
        Delta const vv = valueOf(v);
        EXPECT_EQ(vv, valueOf(x) + FastRational(2) * valueOf(y));
        EXPECT_EQ(f.model().lastConsistentValue(v), vv);
        EXPECT_TRUE(f.s.getTableau().isBasic(v));
    };
    // Asserts b in a backtrack point of its own and checks.
    auto assertAndCheck = [&f](LABoundRef b) {
        f.model().pushBacktrackPoint();
        ASSERT_TRUE(f.s.assertBound(b).empty());
        ASSERT_TRUE(f.s.checkSimplex().empty());
    };
    // Takes the variable of the newest bound still in place, so calls must come in reverse order
    // of the assertions.
    auto backtrack = [&f](LVRef u) {
        f.model().popBacktrackPoint();
        f.s.decreaseActivationCount(u);
        f.s.clearBuffers();
    };

    assertAndCheck(bv.ub); // v <= 100: v basic
    assertAndCheck(bx.lb); // x > 4 (the complement of x <= 4): x moves, v with it
    backtrack(x);
    backtrack(v); // v lazy again, nothing moved since
    EXPECT_TRUE(f.s.getTableau().isQuasiBasic(v));
    uint64_t const keptBefore = f.s.getKeptRowValues();
    expectRowValue();
    EXPECT_EQ(f.s.getKeptRowValues(), keptBefore + 1);
    // Backtracking removes bounds but not values: x still sits just above 4 and y at 0, so v = x +
    // 2·y is above 4 too.
    EXPECT_TRUE(valueOf(v).isGreater(4));

    // The last reading left v basic. Asserting its bound and taking it back again is what makes
    // the row lazy for the next case.
    assertAndCheck(bv.ub);
    backtrack(v);
    assertAndCheck(bx.ub); // x <= 4: x moves while v is lazy
    expectRowValue();
    EXPECT_EQ(f.s.getKeptRowValues(), keptBefore + 1);

    assertAndCheck(bv.ub);
    backtrack(v);
    assertAndCheck(bw.ub); // x - y <= -1: a pivot takes x or y into the basis
    EXPECT_FALSE(f.s.getTableau().isNonBasic(x) && f.s.getTableau().isNonBasic(y));
    expectRowValue();
    EXPECT_EQ(f.s.getKeptRowValues(), keptBefore + 1);
    EXPECT_TRUE(valueOf(w) <= Delta(-1));
}

TEST(SimplexTest, HeuristicPrefersShortRowsAndColumnsWithTiesToSmallNumbers) {
    SimplexFixture f;
    LVRef x0 = f.var(), x1 = f.var(), x2 = f.var();
    LVRef v3 = f.row({{x0, 1}, {x1, 1}});
    LVRef v4 = f.row({{x1, 1}, {x2, 1}});
    LVRef v5 = f.row({{x0, 1}, {x1, 1}, {x2, 1}});
    auto b3 = f.leq(v3, 1), b4 = f.leq(v4, 1), b5 = f.leq(v5, 1);
    f.bs.buildBounds();
    // v3 > 1, v4 > 1, v5 > 1: all three out of bounds at value 0.
    for (LABoundRef b : {b3.lb, b4.lb, b5.lb}) ASSERT_TRUE(f.s.assertBound(b).empty());
    f.s.processBufferOfActivatedBounds();
    ASSERT_EQ(f.s.getCandidates().size(), 3u);
    // v3 and v4 both have two terms against three in v5, and the tie goes to the smaller number.
    EXPECT_EQ(f.s.getBasicVarToFixByShortestPoly(), v3);
    EXPECT_EQ(f.s.getBasicVarToFixByBland(), v3);
    // Columns: x0 {v3, v5}, x1 {v3, v4, v5}, x2 {v4, v5}.
    EXPECT_EQ(f.s.findNonBasicForPivotByHeuristic(v3), x0);
    // x2 occurs in two rows and x1 in three, so the heuristic takes x2, whereas Bland's rule two
    // lines below takes x1 for its smaller number.
    EXPECT_EQ(f.s.findNonBasicForPivotByHeuristic(v4), x2);
    EXPECT_EQ(f.s.findNonBasicForPivotByHeuristic(v5), x0);
    EXPECT_EQ(f.s.findNonBasicForPivotByBland(v4), x1);
    auto ub = f.leq(x0, 0);
    // This atom is allocated after buildBounds, so it has to be added to the store on its own
    // before it can be asserted.
    f.bs.updateBound(ub);
    ASSERT_TRUE(f.s.assertBound(ub.ub).empty()); // x0 <= 0 blocks x0
    EXPECT_EQ(f.s.findNonBasicForPivotByBland(v3), x1);
    // x0 can no longer increase, which leaves x1 with three column entries and x2 with two.
    EXPECT_EQ(f.s.findNonBasicForPivotByHeuristic(v5), x2);
}

TEST(SimplexTest, OverBoundAndInvariantReports) {
    SimplexFixture f;
    LVRef x = f.var();
    auto b = f.leq(x, 2);
    f.bs.buildBounds();
    f.model().pushBound(b.ub);
    // Writes a non-basic variable past its bound by hand, which breaks the rule that
    // invariantHolds reports.
    f.model().write(x, Delta(5));
    EXPECT_EQ(f.s.overBound(x), Delta(3));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(f.s.invariantHolds());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Non-basic (column) LRA var v0 has value (5 | 0) > (2 | 0) (upper bound)\n");
    f.model().write(x, Delta(2));
    // A value exactly on the bound is not over it, and asking for the excess is then an error.
    EXPECT_THROW(f.s.overBound(x), InternalException);
}

TEST(SimplexTest, EnteringSearchOnBasicWithinBoundsThrows) {
    SimplexFixture f;
    LVRef x = f.var();
    LVRef v = f.row({{x, 1}});
    f.s.quasiToBasic(v);
    // Both searches require a basic variable that is out of bounds; v has no bounds at all.
    EXPECT_THROW(f.s.findNonBasicForPivotByBland(v), InternalException);
    EXPECT_THROW(f.s.findNonBasicForPivotByHeuristic(v), InternalException);
}

// A degenerate system: many rows through the origin, all bounds at 0 and a
// cycle-prone pattern; Bland's rule must end the check.
TEST(SimplexTest, DegenerateSystemTerminates) {
    SimplexFixture f;
    std::vector<LVRef> xs;
    for (int i = 0; i < 6; i++) xs.push_back(f.var());
    std::vector<LVRef> rows;
    std::mt19937 rng(3);
    for (int r = 0; r < 12; r++) {
        std::vector<std::pair<LVRef, FastRational>> t;
        for (int i = 0; i < 6; i++)
            if (rng() % 2) {
                int c = static_cast<int>(rng() % 5) - 2;
                // A drawn 0 becomes 1, so a chosen term never vanishes.
                t.emplace_back(xs[i], FastRational(c == 0 ? 1 : c));
            }
        if (t.empty()) t.emplace_back(xs[0], FastRational(1));
        rows.push_back(f.row(t));
    }
    std::vector<LABoundRef> bounds;
    for (LVRef x : xs) bounds.push_back(f.leq(x, 0).ub);
    // The strict atom x < 0 is used for its complement x >= 0; the non-strict one would give x > 0
    // and leave no solution. Together with x <= 0 this fixes each variable at 0.
    for (LVRef x : xs) bounds.push_back(f.leq(x, 0, true).lb); // x >= 0
    // Even rows get >= 0 and odd rows <= 0, so each row touches its bound at the only solution.
    for (std::size_t i = 0; i < rows.size(); i++)
        bounds.push_back(i % 2 ? f.leq(rows[i], 0).ub : f.leq(rows[i], 0, true).lb);
    f.bs.buildBounds();
    for (LABoundRef b : bounds) ASSERT_TRUE(f.s.assertBound(b).empty());
    EXPECT_TRUE(f.s.checkSimplex().empty()); // all zero is a solution
    EXPECT_TRUE(f.s.checkValueConsistency());
}

} // namespace
} // namespace tallisk
