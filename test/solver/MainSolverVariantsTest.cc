// The search variants inside the main solver: which engine the options
// choose, and answers under every variant against references: random
// difference formulas over the reals (decided by enumeration and negative
// cycles), theory-only refutations, Boolean arguments of functions, and
// incremental use.

#include "MainSolverTestSupport.h"

#include "arith/ArithLogic.h"
#include "sat/GhostSMTSolver.h"
#include "sat/LookaheadSMTSolver.h"
#include "sat/VariantTestSupport.h"
#include "solver/MainSolver.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallisk::testing {
namespace {

using sattest::Variant;

// ---- choice of the engine ----

TEST(SearchVariantSelection, OptionsChooseTheEngineInOrder) {
    // Simp stands for neither of the two special engines, not for a type that is tested directly.
    enum Kind { Simp, Ghost, Lookahead };
    struct Case {
        std::vector<std::pair<const char*, int>> options;
        Kind expected;
    };
    // The pairs of options fix the precedence: :pure-lookahead wins over :ghost-vars, and
    // :ghost-vars over :picky, which alone also leads to the lookahead engine. An option set to 0
    // acts as if absent, while other values, such as 2 or -1, switch it on.
    std::vector<Case> const cases = {
        {{}, Simp},
        {{{":pure-lookahead", 1}}, Lookahead},
        {{{":ghost-vars", 1}}, Ghost},
        {{{":picky", 1}}, Lookahead},
        {{{":pure-lookahead", 0}, {":ghost-vars", 0}, {":picky", 0}}, Simp},
        {{{":pure-lookahead", 1}, {":ghost-vars", 1}}, Lookahead},
        {{{":ghost-vars", 1}, {":picky", 1}}, Ghost},
        {{{":pure-lookahead", 0}, {":picky", 2}}, Lookahead},
        {{{":ghost-vars", -1}}, Ghost},
    };
    for (std::size_t i = 0; i < cases.size(); i++) {
        // Logic and configuration are new for each case, because building a solver freezes the
        // option tested at the end of the loop.
        Logic logic{Logic_t::QF_BOOL};
        SMTConfig config;
        sattest::applyOptions(config, Variant{"case", cases[i].options});
        MainSolver s(logic, config, "s");
        SimpSMTSolver& engine = s.getSMTSolver();
        // The engine comes back as a reference to the common base class, so its real type is found
        // by casts. Both are checked in each case: an expected Simp requires both to fail.
        bool const ghost = dynamic_cast<GhostSMTSolver*>(&engine) != nullptr;
        bool const lookahead = dynamic_cast<LookaheadSMTSolver*>(&engine) != nullptr;
        EXPECT_EQ(ghost, cases[i].expected == Ghost) << "case " << i;
        EXPECT_EQ(lookahead, cases[i].expected == Lookahead) << "case " << i;
        // The choice cannot change once the solver exists.
        const char* msg = nullptr;
        EXPECT_FALSE(config.setOption(":ghost-vars", SMTOption(1), msg));
        EXPECT_STREQ(msg, "Option cannot be changed at this point");
    }
}

TEST(SearchVariantSelection, LookaheadAnnouncesItsScoreAtAnyVerbosity) {
    // The first round leaves :lookahead-score-deep unset, so it also pins the classic score as the
    // default.
    for (int deep : {0, 1}) {
        Logic logic{Logic_t::QF_BOOL};
        SMTConfig config;
        setIntOption(config, ":pure-lookahead", 1);
        setIntOption(config, ":verbosity", 0);
        if (deep) setIntOption(config, ":lookahead-score-deep", 1);
        ::testing::internal::CaptureStderr();
        { MainSolver s(logic, config, "s"); }
        // The solver lived only within the braces above, so its whole output was captured. The
        // comparison is exact: one more line on standard error, even at verbosity 0, fails the
        // test.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), deep ? "; Deep score\n" : "; Classic score\n");
    }
}

// ---- difference formulas over the reals ----

// x_i - x_j <= c (or < c when strict); variable 0 is the constant zero.
struct DiffAtom {
    int i, j, c;
    bool strict;
};

// Whether the conjunction of the atoms (negated where value is false) has
// a real solution: no cycle of negative weight, nor of weight zero through
// a strict edge.
bool consistent(std::vector<DiffAtom> const& atoms, std::vector<bool> const& value, int nVars) {
    // The weight of a path in the constraint graph, where an edge from j to i with weight c stands
    // for x_i <= x_j + c.
    struct W {
        long c;
        int strict; // strict edges on the path
    };
    // Orders bounds by tightness: a smaller constant is tighter, and at equal constants the path
    // with more strict edges is. So < 3 comes before <= 3, which comes before < 4.
    auto less = [](W a, W b) { return a.c < b.c || (a.c == b.c && a.strict > b.strict); };
    int const n = nVars + 1;
    // Marks a missing path. It is recognised by its constant and skipped before weights are added,
    // so it never enters a sum.
    W const inf{LONG_MAX / 4, 0};
    std::vector<std::vector<W>> d(static_cast<std::size_t>(n), std::vector<W>(static_cast<std::size_t>(n), inf));
    for (int k = 0; k < n; k++) d[k][k] = W{0, 0};
    auto edge = [&](int from, int to, W w) {
        // Several atoms can bound the same ordered pair of variables; only the tightest bound is
        // kept.
        if (less(w, d[from][to])) d[from][to] = w;
    };
    // As an example, x1 - x2 <= 3 taken as true gives an edge from 2 to 1 of weight 3. Taken as
    // false it means x2 - x1 < -3, a strict edge from 1 to 2 of weight -3.
    for (std::size_t a = 0; a < atoms.size(); a++) {
        DiffAtom const& t = atoms[a];
        if (value[a])
            edge(t.j, t.i, W{t.c, t.strict ? 1 : 0}); // x_i <= x_j + c
        else
            edge(t.i, t.j, W{-t.c, t.strict ? 0 : 1}); // x_j - x_i < -c, or <= for a strict atom
    }
    // Floyd-Warshall over weights with strictness. The intermediate node k must be the outermost
    // loop, so that d[i][j] already covers paths through all smaller nodes when k is added.
    for (int k = 0; k < n; k++)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                if (d[i][k].c == inf.c || d[k][j].c == inf.c) continue;
                W const via{d[i][k].c + d[k][j].c, d[i][k].strict + d[k][j].strict};
                if (less(via, d[i][j])) d[i][j] = via;
            }
    // The diagonal started as the empty path of weight 0, so anything tighter is a contradictory
    // cycle. x1 - x2 <= 0 with x2 - x1 < 0 gives weight 0 with one strict edge, which demands 0 <
    // 0.
    for (int k = 0; k < n; k++)
        if (less(d[k][k], W{0, 0})) return false;
    return true;
}

// Clauses over atom literals: +a / -a for atom index a - 1.
using DiffClause = std::vector<int>;

// Reference answer by trying every truth assignment of the atoms. The clauses are tested first and
// the cycle search runs only for assignments that satisfy them. The 32-bit counter requires fewer
// than 32 atoms; the seven used here make 128 assignments.
bool diffSatisfiable(std::vector<DiffAtom> const& atoms, std::vector<DiffClause> const& clauses, int nVars) {
    std::size_t const k = atoms.size();
    for (uint32_t bits = 0; bits < (1u << k); bits++) {
        std::vector<bool> value(k);
        for (std::size_t a = 0; a < k; a++) value[a] = ((bits >> a) & 1u) != 0;
        bool ok = true;
        for (auto const& c : clauses) {
            bool sat = false;
            // A literal holds when the atom's value equals its sign: -3 holds when atom 2 is
            // false. A clause without literals would stay false.
            for (int l : c) sat = sat || value[static_cast<std::size_t>(std::abs(l) - 1)] == (l > 0);
            ok = ok && sat;
        }
        if (ok && consistent(atoms, value, nVars)) return true;
    }
    return false;
}

// Runs each test once per search variant. The logic and its variables outlast a solver, so one
// test can build many solvers over the same terms.
class VariantLRATest : public ::testing::TestWithParam<Variant> {
protected:
    ArithLogic logic{Logic_t::QF_LRA};
    std::vector<PTRef> xs;
    std::unique_ptr<MainSolver> solver;
    std::unique_ptr<SMTConfig> config;

    void SetUp() override {
        // Names x1 to x3 match variables 1 to 3 of DiffAtom, so variable i is found at xs[i - 1].
        // Variable 0 is the constant zero and has no term.
        if (xs.empty())
            for (int i = 1; i <= 3; i++) xs.push_back(logic.mkRealVar(("x" + std::to_string(i)).c_str()));
        fresh();
    }
    // A new solver with a configuration of its own (options freeze).
    void fresh() {
        // The old solver is destroyed before the configuration it was built on is replaced.
        solver.reset();
        config = std::make_unique<SMTConfig>();
        sattest::applyOptions(*config, GetParam());
        // Set after the variant's options, so models are available whatever the variant chose.
        setIntOption(*config, ":produce-models", 1);
        solver = std::make_unique<MainSolver>(logic, *config, "s");
    }
    PTRef c(int n) { return logic.mkRealConst(FastRational(n)); }
    // Drops the zero variable from the difference: i = 0, j = 2, c = -1 becomes -x2 <= -1. The two
    // indices must differ, since both being 0 would leave no variable to index.
    PTRef term(DiffAtom const& a) {
        PTRef lhs;
        if (a.j == 0)
            lhs = xs[a.i - 1];
        else if (a.i == 0)
            lhs = logic.mkNeg(xs[a.j - 1]);
        else
            lhs = logic.mkMinus(xs[a.i - 1], xs[a.j - 1]);
        return a.strict ? logic.mkLt(lhs, c(a.c)) : logic.mkLeq(lhs, c(a.c));
    }
    PTRef clause(std::vector<DiffAtom> const& atoms, DiffClause const& cl) {
        vec<PTRef> args;
        for (int l : cl) {
            PTRef const t = term(atoms[static_cast<std::size_t>(std::abs(l) - 1)]);
            args.push(l > 0 ? t : logic.mkNot(t));
        }
        return logic.mkOr(std::move(args));
    }
    void expectAnswer(sstat got, bool expected, std::string const& where) {
        EXPECT_EQ(got, expected ? s_True : s_False) << where;
        // Depends on the answer given, not the one expected, so a model is checked whenever the
        // solver claims to have one.
        if (got == s_True) {
            EXPECT_TRUE(test::modelSatisfiesAssertions(*solver)) << where;
        }
    }
};

TEST_P(VariantLRATest, TheoryAloneRefutesAClauseOfAtoms) {
    // Neither atom of the clause is implied false by the others: only the
    // theory, given a chosen one of them, finds the contradiction.
    PTRef const x = xs[0], y = xs[1];
    // Both choices fail in the same way: x > 1 with y >= 0 gives x + y > 1, against x + y < 1, and
    // likewise with x and y exchanged.
    solver->insertFormula(logic.mkOr(logic.mkGt(x, c(1)), logic.mkGt(y, c(1))));
    solver->insertFormula(logic.mkLt(logic.mkPlus(x, y), c(1)));
    solver->insertFormula(logic.mkGeq(x, c(0)));
    solver->insertFormula(logic.mkGeq(y, c(0)));
    EXPECT_EQ(solver->check(), s_False);
}

TEST_P(VariantLRATest, TheoryAloneDecidesWhichAtomHolds) {
    PTRef const x = xs[0], y = xs[1];
    solver->insertFormula(logic.mkOr(logic.mkGt(x, c(1)), logic.mkGt(y, c(1))));
    // Rules out x > 1 only through arithmetic, as x < 0 and x > 1 are different atoms. The clause
    // then rests on y > 1.
    solver->insertFormula(logic.mkLt(x, c(0)));
    expectAnswer(solver->check(), true, "y > 1 must be chosen");
}

TEST_P(VariantLRATest, RandomDifferenceFormulasWithPushAndPop) {
    int sat = 0, unsat = 0;
    for (int seed = 0; seed < 40; seed++) {
        std::mt19937 rng(static_cast<unsigned>(seed) * 2654435761u + 5u);
        std::uniform_int_distribution<int> var(0, 3), cst(-3, 3), len(1, 3);
        std::bernoulli_distribution coin(0.5);
        std::vector<DiffAtom> atoms;
        // Pairs with i equal to j are thrown away and drawn again, so the loop runs until seven
        // usable atoms exist.
        while (atoms.size() < 7) {
            int const i = var(rng), j = var(rng);
            if (i != j) atoms.push_back({i, j, cst(rng), coin(rng)});
        }
        // Atom numbers start at 1 because a literal carries its sign, which 0 could not.
        std::uniform_int_distribution<int> atom(1, static_cast<int>(atoms.size()));
        auto randomClause = [&]() {
            DiffClause cl;
            for (int k = len(rng); k > 0; k--) cl.push_back(coin(rng) ? atom(rng) : -atom(rng));
            return cl;
        };
        std::vector<DiffClause> base;
        // Between four and eight clauses depending on the seed, so that both answers come up.
        for (int k = 4 + seed % 5; k > 0; k--) base.push_back(randomClause());

        fresh();
        std::string const where = "seed " + std::to_string(seed);
        for (auto const& cl : base) solver->insertFormula(clause(atoms, cl));
        bool const baseSat = diffSatisfiable(atoms, base, 3);
        expectAnswer(solver->check(), baseSat, where + " base");
        (baseSat ? sat : unsat)++;

        solver->push();
        // The reference needs the full list, while the solver gets only the two new clauses on top
        // of the base it already holds.
        std::vector<DiffClause> more = base;
        for (int k = 2; k > 0; k--) {
            more.push_back(randomClause());
            solver->insertFormula(clause(atoms, more.back()));
        }
        expectAnswer(solver->check(), diffSatisfiable(atoms, more, 3), where + " pushed");
        solver->pop();
        expectAnswer(solver->check(), baseSat, where + " popped");

        DiffClause const unit{coin(rng) ? atom(rng) : -atom(rng)};
        std::vector<DiffClause> assumed = base;
        assumed.push_back(unit);
        // The assumption must count for this call only. The plain check that follows expects the
        // base answer again, which would fail if the assumption stayed behind.
        sstat const r = solver->checkAssuming(vec<PTRef>{clause(atoms, unit)});
        EXPECT_EQ(r, diffSatisfiable(atoms, assumed, 3) ? s_True : s_False) << where << " assuming";
        expectAnswer(solver->check(), baseSat, where + " again");
    }
    // Counts only the base problems, and makes sure that neither answer is nearly absent from the
    // 40 seeds.
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

// The variant's name becomes part of the test name, so names must be unique and made of letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Variants, VariantLRATest, ::testing::ValuesIn(sattest::allVariants()),
                         [](::testing::TestParamInfo<Variant> const& info) { return std::string(info.param.name); });

// ---- functions with Boolean arguments ----

class VariantUFTest : public ::testing::TestWithParam<Variant> {
protected:
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    SRef u = logic.declareUninterpretedSort("U");
    SymRef f = logic.declareFun("f", u, vec<SRef>{logic.getSort_bool()});
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    std::unique_ptr<MainSolver> solver;

    void SetUp() override {
        sattest::applyOptions(config, GetParam());
        setIntOption(config, ":produce-models", 1);
        solver = std::make_unique<MainSolver>(logic, config, "s");
    }
    PTRef F(PTRef a) { return logic.mkUninterpFun(f, vec<PTRef>{a}); }
    PTRef neq(PTRef x, PTRef y) { return logic.mkNot(logic.mkEq(x, y)); }
};

TEST_P(VariantUFTest, BooleanArgumentTakesOneOfTheTwoValues) {
    // b occurs in no clause, only below f: it must still be true or false.
    solver->insertFormula(neq(F(b), F(logic.getTerm_true())));
    // With b true, congruence makes F(b) equal to F(true), against the first formula; with b false
    // it equals F(false), against this one. An engine that left b without a value would miss the
    // conflict.
    solver->insertFormula(neq(F(b), F(logic.getTerm_false())));
    EXPECT_EQ(solver->check(), s_False);
}

TEST_P(VariantUFTest, BooleanArgumentsInFramesAndAssumptions) {
    solver->insertFormula(logic.mkOr(c, neq(F(b), F(logic.getTerm_true()))));
    EXPECT_EQ(solver->check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(*solver));
    solver->push();
    // Both disequalities together are contradictory as in the test above, so c is now the only way
    // to satisfy the clause in the base frame.
    solver->insertFormula(neq(F(b), F(logic.getTerm_false())));
    EXPECT_EQ(solver->check(), s_True); // c
    EXPECT_TRUE(test::modelSatisfiesAssertions(*solver));
    EXPECT_EQ(solver->checkAssuming(vec<PTRef>{logic.mkNot(c)}), s_False);
    EXPECT_EQ(solver->check(), s_True);
    solver->pop();
    // With the pushed disequality gone, not c is possible again: b = false leaves F(b) free to
    // differ from F(true).
    EXPECT_EQ(solver->checkAssuming(vec<PTRef>{logic.mkNot(c)}), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(*solver));
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantUFTest, ::testing::ValuesIn(sattest::allVariants()),
                         [](::testing::TestParamInfo<Variant> const& info) { return std::string(info.param.name); });

} // namespace
} // namespace tallisk::testing
