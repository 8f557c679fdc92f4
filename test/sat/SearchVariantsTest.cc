// Every search variant against a brute-force reference: random problems
// whose atoms only the theory refutes, incremental use under assumptions,
// clause elimination, and structured Boolean instances.

#include "SatTestSupport.h"
#include "VariantTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using sattest::allVariants;
using sattest::TheoryHarness;
using sattest::TheoryProblem;
using sattest::Variant;

// How the theory answers: deductions of the partners of true atoms, only
// conflicts, or no reasoning of its own but the pairs handed out as clauses.
enum class Mode { Deducing, ConflictsOnly, Lemmas };

struct VariantCase {
    Variant variant;
    Mode mode;
};

void PrintTo(VariantCase const& c, std::ostream* os) {
    static char const* const modes[] = {"deducing", "conflicts only", "lemmas"};
    *os << c.variant.name << ", " << modes[static_cast<int>(c.mode)];
}

std::string caseName(::testing::TestParamInfo<VariantCase> const& info) {
    static char const* const modes[] = {"Deducing", "ConflictsOnly", "Lemmas"};
    return std::string(info.param.variant.name) + modes[static_cast<int>(info.param.mode)];
}

std::vector<VariantCase> allCases() {
    std::vector<VariantCase> cs;
    for (Variant const& v : allVariants())
        for (Mode m : {Mode::Deducing, Mode::ConflictsOnly, Mode::Lemmas}) cs.push_back({v, m});
    return cs;
}

class SearchVariantTest : public ::testing::TestWithParam<VariantCase> {
protected:
    std::unique_ptr<TheoryHarness> build(TheoryProblem const& p) {
        auto h = std::make_unique<TheoryHarness>(GetParam().variant, p.nAtoms, p.nBools);
        h->pairs->deduce = GetParam().mode == Mode::Deducing;
        h->pairs->lemmaMode = GetParam().mode == Mode::Lemmas;
        for (auto const& [x, y] : p.forbidden) h->forbid(x, y);
        return h;
    }
    // Solves and checks the answer, the model and the backtrack points of
    // both theory solvers; false when the problem was unsatisfiable.
    bool solveAndCheck(TheoryHarness& h, TheoryProblem const& p, std::vector<int> const& units, bool intakeOk,
                       std::string const& where) {
        std::vector<Lit> as;
        for (int u : units) as.push_back(h.lit(u));
        bool const expected = sattest::bruteForce(p, units);
        lbool const got = intakeOk ? h.solve(as) : l_False;
        EXPECT_EQ(got, expected ? l_True : l_False) << where;
        if (got == l_True) {
            EXPECT_TRUE(sattest::modelSolves(h, p, units)) << where;
        }
        EXPECT_EQ(h.witness->mismatches, 0) << where;
        // A final conflict over the assumptions leaves the clause set
        // satisfiable: the main solver sets ok back when it pops the frame.
        if (got == l_False && h.solver->conflict.size() > 0) {
            EXPECT_GT(h.solver->conflictFrame, 0) << where;
            h.solver->ok = true;
        }
        h.solver->clearSearch();
        EXPECT_EQ(h.pairs->nBacktrackMarks(), 0) << where;
        EXPECT_EQ(h.witness->nBacktrackMarks(), 0) << where;
        return got == l_True;
    }
};

TEST_P(SearchVariantTest, RandomProblemsMatchBruteForce) {
    int sat = 0, unsat = 0;
    for (int seed = 0; seed < 70; seed++) {
        std::mt19937 rng(static_cast<unsigned>(seed) * 7919u + 17u);
        TheoryProblem const p = sattest::randomTheoryProblem(rng, 6, 5, 12 + seed % 12, 3 + seed % 4);
        auto h = build(p);
        bool ok = true;
        for (auto const& c : p.clauses) ok = h->add(c) && ok;
        std::string const where = "seed " + std::to_string(seed);
        (solveAndCheck(*h, p, {}, ok, where) ? sat : unsat)++;
    }
    // Both answers occur, or the problems say nothing.
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

TEST_P(SearchVariantTest, IncrementalChecksUnderAssumptions) {
    for (int seed = 0; seed < 30; seed++) {
        std::mt19937 rng(static_cast<unsigned>(seed) * 104729u + 3u);
        TheoryProblem p = sattest::randomTheoryProblem(rng, 6, 4, 8, 3);
        auto h = build(p);
        bool ok = true;
        for (auto const& c : p.clauses) ok = h->add(c) && ok;
        std::uniform_int_distribution<int> anyLit(1, p.nAtoms + p.nBools);
        std::bernoulli_distribution neg(0.5);
        for (int step = 0; step < 6; step++) {
            std::vector<int> units;
            for (int k = step % 3; k > 0; k--) units.push_back(neg(rng) ? -anyLit(rng) : anyLit(rng));
            std::string const where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            solveAndCheck(*h, p, units, ok, where);
            // A clause more before the next check.
            TheoryProblem const extra = sattest::randomTheoryProblem(rng, 6, 4, 1, 0);
            p.clauses.push_back(extra.clauses[0]);
            ok = h->add(extra.clauses[0]) && ok;
        }
    }
}

// Variable elimination removes clauses over Boolean variables; those of a
// theory atom still count for it: the model extension reads its value, so
// the atom must be decided and known to the theory.
TEST_P(SearchVariantTest, ClauseEliminationKeepsModelsRight) {
    int sat = 0;
    for (int seed = 0; seed < 60; seed++) {
        std::mt19937 rng(static_cast<unsigned>(seed) * 31u + 9u);
        TheoryProblem const p = sattest::randomTheoryProblem(rng, 5, 6, 10 + seed % 8, 2);
        auto h = build(p);
        bool ok = true;
        for (auto const& c : p.clauses) ok = h->add(c) && ok;
        h->solver->setAssumptions(vec<Lit>());
        lbool const r = ok ? h->solver->solve_(true, false) : l_False;
        std::string const where = "seed " + std::to_string(seed);
        EXPECT_EQ(r, sattest::bruteForce(p) ? l_True : l_False) << where;
        if (r == l_True) {
            sat++;
            EXPECT_TRUE(sattest::modelSolves(*h, p)) << where;
        }
        EXPECT_EQ(h->witness->mismatches, 0) << where;
    }
    EXPECT_GT(sat, 10);
}

INSTANTIATE_TEST_SUITE_P(Variants, SearchVariantTest, ::testing::ValuesIn(allCases()), caseName);

// ---- Boolean instances ----

class BooleanVariantTest : public ::testing::TestWithParam<Variant> {
protected:
    lbool solveCnf(sattest::Cnf const& f) {
        TheoryHarness h(GetParam(), 0, f.nVars);
        bool ok = true;
        for (auto const& c : f.clauses) ok = h.add(c) && ok;
        if (!ok) return l_False;
        lbool const r = h.solve();
        if (r == l_True) {
            for (auto const& c : f.clauses) {
                bool sat = false;
                for (int l : c) sat = sat || h.modelValue(h.lit(l)) == l_True;
                EXPECT_TRUE(sat) << "model leaves a clause false";
            }
        }
        return r;
    }
};

TEST_P(BooleanVariantTest, PigeonholeIsUnsatisfiable) {
    EXPECT_EQ(solveCnf(sattest::pigeonhole(5, 4)), l_False);
    EXPECT_EQ(solveCnf(sattest::pigeonhole(4, 4)), l_True);
}

TEST_P(BooleanVariantTest, ParityChains) {
    sattest::Cnf f;
    f.nVars = 8;
    std::vector<int> xs{1, 2, 3, 4, 5, 6, 7, 8};
    sattest::addXorChain(f, xs, true);
    EXPECT_EQ(solveCnf(f), l_True);
    sattest::addXorChain(f, xs, false);
    EXPECT_EQ(solveCnf(f), l_False);
}

TEST_P(BooleanVariantTest, RandomThreeSatMatchesBruteForce) {
    for (int seed = 0; seed < 40; seed++) {
        std::mt19937 rng(static_cast<unsigned>(seed) + 1000u);
        sattest::Cnf const f = sattest::randomCnf(rng, 12, 40 + seed % 20, 3);
        EXPECT_EQ(solveCnf(f), sattest::bruteForceSat(f) ? l_True : l_False) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, BooleanVariantTest, ::testing::ValuesIn(allVariants()),
                         [](::testing::TestParamInfo<Variant> const& info) { return std::string(info.param.name); });

} // namespace
} // namespace tallisk
