// Tests of the simplifying search: answers on generated CNF against brute
// force, with and without preprocessing; every model (after extension to the
// eliminated variables) checked against every clause ever added; incremental
// sequences that mention eliminated variables again; the option switches and
// the edge cases of subsumption and elimination.
#include "sat/SimpSMTSolver.h"

#include "sat/SatTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tallisk {

class SimpSMTSolverTestAccess {
public:
    static bool eliminateVar(SimpSMTSolver& s, SatVar v) { return s.eliminateVar(v); }
    static bool simplificationOn(SimpSMTSolver const& s) { return s.simplificationOn; }
    static bool implied(SimpSMTSolver& s, vec<Lit> const& c) { return s.implied(c); }
    static int trailSize(SimpSMTSolver const& s) { return s.trail.size(); }
    static bool pruneSatisfied(SimpSMTSolver const& s) { return s.pruneSatisfied; }
    static bool keepAbstractions(SimpSMTSolver& s) { return s.clauseArena.keepAbstractions; }
    static void setAssumptions(SimpSMTSolver& s, vec<Lit> const& as) { s.setAssumptions(as); }
    static bool isDecision(SimpSMTSolver const& s, SatVar v) { return s.decision[v] != 0; }
};

namespace {

using sattest::Cnf;
using sattest::IntClause;
using Access = SimpSMTSolverTestAccess;

// Preprocessing modes of one solve call.
struct Mode {
    bool doSimp;
    bool turnOffSimp;
};

// A simplifying engine set up as a main solver sets it up: variables 0 and 1
// are the terms true and false with their unit clauses.
class SimpHarness {
public:
    SMTConfig config;
    Logic logic{QF_BOOL};
    TermMapper tmap{logic};
    testing::TestTheory theory{config, logic};
    THandler thandler{theory, tmap};
    std::unique_ptr<SimpSMTSolver> solver;
    std::vector<SatVar> vars; // SAT variable of each problem variable
    Cnf added;                // every clause ever given, DIMACS numbering

    explicit SimpHarness(std::function<void(SMTConfig&)> const& setup = nullptr) {
        if (setup) setup(config);
        solver = std::make_unique<SimpSMTSolver>(config, thandler);
        solver->initialize();
        Lit const t = tmap.getOrCreateLit(logic.getTerm_true());
        Lit const f = tmap.getOrCreateLit(logic.getTerm_false());
        pair<unsigned, unsigned> refs{ClauseRef_Undef, ClauseRef_Undef};
        solver->addOriginalSMTClause(vec<Lit>{t}, refs);
        solver->addOriginalSMTClause(vec<Lit>{~f}, refs);
    }

    Lit lit(int l) {
        int const v = std::abs(l);
        while (static_cast<int>(vars.size()) < v) {
            std::string const name = "x" + std::to_string(vars.size() + 1);
            Lit const p = tmap.getOrCreateLit(logic.mkBoolVar(name.c_str()));
            solver->addVar(var(p));
            vars.push_back(var(p));
        }
        return mkLit(vars[v - 1], l < 0);
    }
    SatVar satVar(int v) { return var(lit(v)); }

    bool add(IntClause const& c) {
        added.clauses.push_back(c);
        for (int l : c) added.nVars = std::max(added.nVars, std::abs(l));
        vec<Lit> ps;
        for (int l : c) ps.push(lit(l));
        pair<unsigned, unsigned> refs{ClauseRef_Undef, ClauseRef_Undef};
        return solver->addOriginalSMTClause(std::move(ps), refs);
    }
    bool addCnf(Cnf const& f) {
        for (int v = 1; v <= f.nVars; v++) lit(v);
        added.nVars = std::max(added.nVars, f.nVars);
        bool ok = true;
        for (IntClause const& c : f.clauses) ok = add(c) && ok;
        return ok;
    }

    lbool solve(Mode m, std::vector<int> const& assumps = {}) {
        vec<Lit> as;
        for (int a : assumps) as.push(lit(a));
        solver->setAssumptions(as);
        solver->conflictBudget = -1;
        solver->propagationBudget = -1;
        lbool const r = solver->solve_(m.doSimp, m.turnOffSimp);
        // A failure under assumptions leaves the engine inconsistent until
        // the main solver pops the frame; do here what the pop does.
        if (r == l_False && solver->conflict.size() > 0) solver->ok = true;
        lastAssumptions = assumps;
        return r;
    }

    // Whether the model gives every clause ever added, and every assumption
    // of the last solve, a true literal.
    bool modelSatisfiesAll() {
        for (IntClause const& c : added.clauses) {
            bool sat = false;
            for (int l : c) sat = sat || solver->modelValue(lit(l)) == l_True;
            if (!sat) return false;
        }
        for (int a : lastAssumptions)
            if (solver->modelValue(lit(a)) != l_True) return false;
        return true;
    }

    bool eliminated(int v) { return solver->isEliminated(satVar(v)); }

    std::vector<int> lastAssumptions;
};

bool modelValueOf(SimpHarness& h, int v) { return h.solver->modelValue(h.satVar(v)) == l_True; }

std::function<void(SMTConfig&)> withOptions(std::vector<std::pair<const char*, SMTOption>> opts) {
    return [opts](SMTConfig& c) {
        for (auto const& [name, value] : opts) {
            const char* msg = nullptr;
            ASSERT_TRUE(c.setOption(name, value, msg)) << name << ": " << msg;
        }
    };
}

// ---- the fault of eliminated variables that come back ----

// a and b are eliminated by the first check; the later units mention them
// again and must meet their clause.
TEST(SimpSMTSolverRestoreTest, EliminatedVariablesComeBackWithTheirClauses) {
    for (Mode m : {Mode{true, false}, Mode{true, true}}) {
        SimpHarness h;
        ASSERT_TRUE(h.add({1, 2}));
        ASSERT_EQ(h.solve(m), l_True);
        EXPECT_TRUE(h.eliminated(1));
        EXPECT_TRUE(h.eliminated(2));
        EXPECT_TRUE(h.modelSatisfiesAll());

        h.add({-1});
        ASSERT_EQ(h.solve(m), l_True);
        EXPECT_TRUE(h.modelSatisfiesAll());
        EXPECT_FALSE(modelValueOf(h, 1));
        EXPECT_TRUE(modelValueOf(h, 2));

        h.add({-2});
        EXPECT_EQ(h.solve(m), l_False) << "doSimp " << m.doSimp << " turnOffSimp " << m.turnOffSimp;
    }
}

// Restoring a variable brings back the variables eliminated later whose
// clauses it shared, and their record entries stop overriding the model.
TEST(SimpSMTSolverRestoreTest, RestoringIsTransitive) {
    SimpHarness h;
    // A chain x1 -> x2 -> x3 -> x4: every variable is eliminable.
    h.add({-1, 2});
    h.add({-2, 3});
    h.add({-3, 4});
    ASSERT_EQ(h.solve({true, false}), l_True);
    int elim = 0;
    for (int v = 1; v <= 4; v++) elim += h.eliminated(v);
    EXPECT_GT(elim, 0);
    h.add({1});
    h.add({-4});
    EXPECT_EQ(h.solve({true, false}), l_False);
}

TEST(SimpSMTSolverRestoreTest, AssumptionOverEliminatedVariable) {
    SimpHarness h;
    h.add({1, 2});
    h.add({-2, 3});
    ASSERT_EQ(h.solve({true, false}), l_True);
    ASSERT_TRUE(h.eliminated(1) || h.eliminated(2) || h.eliminated(3));
    EXPECT_EQ(h.solve({true, false}, {-1, -3}), l_False);
    EXPECT_EQ(h.solve({true, false}, {-1}), l_True);
    EXPECT_TRUE(h.modelSatisfiesAll());
    EXPECT_TRUE(modelValueOf(h, 3));
}

// A definition clausified once (frame 0 is never clausified again) and
// eliminated with its variable; a later assertion over the defined
// variable must meet the definition again.
TEST(SimpSMTSolverRestoreTest, DefinitionOfASharedSubterm) {
    SimpHarness h;
    // x3 <-> (x1 and x2), asserted: x3 or x4.
    h.add({-3, 1});
    h.add({-3, 2});
    h.add({3, -1, -2});
    h.add({3, 4});
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_TRUE(h.eliminated(3) || h.eliminated(4));
    EXPECT_TRUE(h.modelSatisfiesAll());
    // Later: not x4, and (not x1 or not x2) only through the definition.
    h.add({-4});
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_TRUE(h.modelSatisfiesAll());
    EXPECT_TRUE(modelValueOf(h, 1) && modelValueOf(h, 2));
    h.add({-1, -2});
    EXPECT_EQ(h.solve({true, false}), l_False);
}

// Random sequences of clause batches and checks, each answer and model
// compared with brute force over everything added so far.
struct IncrementalCase {
    const char* name;
    Mode mode;
    std::vector<std::pair<const char*, SMTOption>> options;
};

void PrintTo(IncrementalCase const& c, std::ostream* os) { *os << c.name; }

class SimpSMTSolverIncrementalTest : public ::testing::TestWithParam<IncrementalCase> {};

TEST_P(SimpSMTSolverIncrementalTest, AgreesWithBruteForce) {
    IncrementalCase const& tc = GetParam();
    int restored = 0;
    for (int seed = 0; seed < 150; seed++) {
        std::mt19937 rng(seed);
        int const nVars = 6 + seed % 7;
        SimpHarness h(withOptions(tc.options));
        for (int v = 1; v <= nVars; v++) h.lit(v);
        h.added.nVars = nVars;
        bool unsat = false;
        for (int round = 0; round < 6 && !unsat; round++) {
            int const batch = 1 + static_cast<int>(rng() % (nVars));
            for (int i = 0; i < batch; i++) {
                int const k = 1 + static_cast<int>(rng() % 4);
                Cnf one = sattest::randomCnf(rng, nVars, 1, k);
                h.add(one.clauses[0]);
            }
            std::vector<int> assumps;
            if (rng() % 3 == 0) {
                int const v = 1 + static_cast<int>(rng() % nVars);
                assumps.push_back(rng() % 2 ? v : -v);
            }
            bool const expect = sattest::bruteForceSat(h.added, assumps);
            lbool const got = h.solve(tc.mode, assumps);
            ASSERT_EQ(got, expect ? l_True : l_False) << tc.name << " seed " << seed << " round " << round;
            if (expect) {
                ASSERT_TRUE(h.modelSatisfiesAll()) << tc.name << " seed " << seed << " round " << round;
            }
            unsat = !expect && assumps.empty();
        }
        restored += h.solver->restoredVarCount;
    }
    // The sequences do bring eliminated variables back.
    if (tc.mode.doSimp) {
        EXPECT_GT(restored, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SimpSMTSolverIncrementalTest,
    ::testing::Values(
        IncrementalCase{"incremental", {true, false}, {}}, IncrementalCase{"turnedOff", {true, true}, {}},
        IncrementalCase{"noSimp", {false, true}, {}},
        IncrementalCase{"asymm", {true, false}, {{":asymm", SMTOption(1)}}},
        IncrementalCase{"rcheck", {true, false}, {{":rcheck", SMTOption(1)}}},
        IncrementalCase{"growNoLimits",
                        {true, false},
                        {{":grow", SMTOption(3)}, {":cl-lim", SMTOption(-1)}, {":sub-lim", SMTOption(-1)}}},
        IncrementalCase{
            "eagerCompaction", {true, false}, {{":simp-gc-frac", SMTOption(0.0)}, {":garbage-frac", SMTOption(0.0)}}}),
    [](::testing::TestParamInfo<IncrementalCase> const& i) { return std::string(i.param.name); });

// ---- one-shot soundness on generated CNF ----

struct OneShotCase {
    const char* name;
    Mode mode;
};

void PrintTo(OneShotCase const& c, std::ostream* os) { *os << c.name; }

class SimpSMTSolverSoundnessTest : public ::testing::TestWithParam<OneShotCase> {};

TEST_P(SimpSMTSolverSoundnessTest, RandomThreeSat) {
    Mode const m = GetParam().mode;
    for (int seed = 0; seed < 120; seed++) {
        std::mt19937 rng(1000 + seed);
        int const nVars = 10 + seed % 9;
        int const nClauses = static_cast<int>(nVars * (3.6 + 0.1 * (seed % 10)));
        Cnf const f = sattest::randomCnf(rng, nVars, nClauses, 3);
        SimpHarness h;
        h.addCnf(f);
        bool const expect = sattest::bruteForceSat(f);
        lbool const got = h.solve(m);
        ASSERT_EQ(got, expect ? l_True : l_False) << "seed " << seed;
        if (expect) {
            ASSERT_TRUE(h.modelSatisfiesAll()) << "seed " << seed;
        }
    }
}

TEST_P(SimpSMTSolverSoundnessTest, Pigeonhole) {
    Mode const m = GetParam().mode;
    for (int holes = 1; holes <= 6; holes++)
        for (int pigeons = holes; pigeons <= holes + 1; pigeons++) {
            SimpHarness h;
            h.addCnf(sattest::pigeonhole(pigeons, holes));
            lbool const got = h.solve(m);
            EXPECT_EQ(got, pigeons <= holes ? l_True : l_False) << pigeons << " into " << holes;
            if (got == l_True) {
                EXPECT_TRUE(h.modelSatisfiesAll());
            }
        }
}

TEST_P(SimpSMTSolverSoundnessTest, ParityChains) {
    Mode const m = GetParam().mode;
    for (int n = 2; n <= 14; n += 3) {
        std::mt19937 rng(n);
        std::vector<int> xs;
        for (int i = 1; i <= n; i++) xs.push_back(i);
        Cnf one;
        one.nVars = n;
        sattest::addXorChain(one, xs, n % 2 == 0);
        {
            SimpHarness h;
            h.addCnf(one);
            ASSERT_EQ(h.solve(m), l_True) << n;
            EXPECT_TRUE(h.modelSatisfiesAll());
            int ones = 0;
            for (int i = 1; i <= n; i++) ones += modelValueOf(h, i);
            EXPECT_EQ(ones % 2 == 1, n % 2 == 0);
        }
        Cnf two = one;
        std::shuffle(xs.begin(), xs.end(), rng);
        sattest::addXorChain(two, xs, n % 2 != 0);
        SimpHarness h;
        h.addCnf(two);
        EXPECT_EQ(h.solve(m), l_False) << n;
    }
}

// Beyond brute force: the preprocessed and the plain search agree, and
// every model satisfies every clause.
TEST(SimpSMTSolverCrossCheckTest, PreprocessedAndPlainAgree) {
    int sat = 0;
    int eliminated = 0;
    for (int seed = 0; seed < 60; seed++) {
        std::mt19937 rng(5000 + seed);
        int const nVars = 40 + seed % 30;
        Cnf f = sattest::randomCnf(rng, nVars, static_cast<int>(nVars * (3.8 + 0.02 * (seed % 30))), 3);
        // Some binary and long clauses, so that subsumption and the length
        // limits have something to do.
        Cnf const extra2 = sattest::randomCnf(rng, nVars, nVars / 8, 2);
        Cnf const extra6 = sattest::randomCnf(rng, nVars, nVars / 4, 6);
        f.clauses.insert(f.clauses.end(), extra2.clauses.begin(), extra2.clauses.end());
        f.clauses.insert(f.clauses.end(), extra6.clauses.begin(), extra6.clauses.end());
        lbool answers[2];
        for (int simp = 0; simp < 2; simp++) {
            SimpHarness h;
            h.addCnf(f);
            answers[simp] = h.solve({simp == 1, false});
            if (answers[simp] == l_True) {
                ASSERT_TRUE(h.modelSatisfiesAll()) << "seed " << seed << " simp " << simp;
            }
            if (simp == 1) {
                sat += answers[simp] == l_True;
                eliminated += h.solver->eliminatedVarCount;
            }
        }
        ASSERT_EQ(answers[0], answers[1]) << "seed " << seed;
    }
    // The instances are mixed, not all of one answer.
    EXPECT_GT(sat, 5) << sat;
    EXPECT_LT(sat, 55) << sat;
    EXPECT_GT(eliminated, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimpSMTSolverSoundnessTest,
                         ::testing::Values(OneShotCase{"simp", {true, false}}, OneShotCase{"simpOff", {true, true}},
                                           OneShotCase{"plain", {false, true}}),
                         [](::testing::TestParamInfo<OneShotCase> const& i) { return std::string(i.param.name); });

// ---- options and edge cases ----

TEST(SimpSMTSolverTest, WithoutSimpNothingIsEliminated) {
    SimpHarness h;
    h.add({1, 2});
    h.add({-2, 3});
    ASSERT_EQ(h.solve({false, true}), l_True);
    EXPECT_EQ(h.solver->eliminatedVarCount, 0);
    EXPECT_TRUE(Access::simplificationOn(*h.solver));
    EXPECT_TRUE(h.modelSatisfiesAll());
}

TEST(SimpSMTSolverTest, EliminationSwitches) {
    struct Case {
        std::vector<std::pair<const char*, SMTOption>> opts;
        bool eliminates;
    };
    std::vector<Case> const cases{{{}, true},
                                  {{{":elim", SMTOption(1)}}, true},
                                  {{{":elim", SMTOption(0)}}, false},
                                  {{{":elim", SMTOption(2)}}, false}};
    for (Case const& c : cases) {
        SimpHarness h(withOptions(c.opts));
        h.add({1, 2});
        h.add({-2, 3});
        ASSERT_EQ(h.solve({true, false}), l_True);
        EXPECT_EQ(h.solver->eliminatedVarCount > 0, c.eliminates);
        EXPECT_TRUE(h.modelSatisfiesAll());
    }
}

TEST(SimpSMTSolverTest, TurningOffReleasesPreprocessing) {
    SimpHarness h;
    h.add({1, 2, 3});
    h.add({-1, 2});
    ASSERT_EQ(h.solve({true, true}), l_True);
    EXPECT_FALSE(Access::simplificationOn(*h.solver));
    EXPECT_TRUE(Access::pruneSatisfied(*h.solver));
    EXPECT_FALSE(Access::keepAbstractions(*h.solver));
    // Later solves are plain searches; later clauses still count.
    h.add({-2});
    h.add({-3});
    EXPECT_EQ(h.solve({true, false}), l_False);
}

TEST(SimpSMTSolverTest, UnusedAndPureVariables) {
    SimpHarness h;
    h.lit(1);          // no clause at all
    h.add({2, 3});     // 2 and 3 occur only positively
    h.add({2, -4, 5}); // 4 only negatively
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_TRUE(h.eliminated(1));
    EXPECT_FALSE(modelValueOf(h, 1));
    EXPECT_TRUE(h.modelSatisfiesAll());
}

TEST(SimpSMTSolverTest, ResolventLengthLimit) {
    for (int limit : {20, -1}) {
        SimpHarness h(withOptions({{":cl-lim", SMTOption(limit)}}));
        IntClause shortOne{1, 2, 3};
        IntClause longOne{-1};
        for (int v = 4; v <= 22; v++) longOne.push_back(v); // 20 literals
        h.add(shortOne);
        h.add(longOne);
        // The resolvent on x1 has 2 + 19 = 21 literals.
        ASSERT_TRUE(Access::eliminateVar(*h.solver, h.satVar(1)));
        EXPECT_EQ(h.eliminated(1), limit == -1) << limit;
    }
}

TEST(SimpSMTSolverTest, SelfSubsumptionLeavesAUnit) {
    SimpHarness h(withOptions({{":elim", SMTOption(0)}}));
    h.add({1, 2});
    h.add({1, -2});
    ASSERT_TRUE(h.solver->eliminate(false));
    EXPECT_EQ(h.solver->value(h.lit(1)), l_True);
    // Both clauses are gone: one strengthened to the unit, the other subsumed by it.
    EXPECT_EQ(h.solver->nClauses(), 0);
    h.add({-1, 3});
    h.add({-3});
    EXPECT_EQ(h.solve({true, false}), l_False);
}

TEST(SimpSMTSolverTest, SubsumedClausesAreRemoved) {
    SimpHarness h(withOptions({{":elim", SMTOption(0)}}));
    h.add({1, 2});
    h.add({1, 2, 3});
    h.add({-1, 2, 3, 4});
    ASSERT_TRUE(h.solver->eliminate(false));
    // (1 2) subsumes (1 2 3) and strengthens (-1 2 3 4) to (2 3 4).
    EXPECT_EQ(h.solver->nClauses(), 2);
    ASSERT_EQ(h.solve({true, false}, {-2, -3, -4}), l_False);
    ASSERT_EQ(h.solve({true, false}, {-2, -3}), l_True);
    EXPECT_TRUE(h.modelSatisfiesAll());
}

TEST(SimpSMTSolverTest, RedundancyCheck) {
    SimpHarness h(withOptions({{":rcheck", SMTOption(1)}}));
    h.add({1, 2});
    h.add({-2, 3});
    int const before = h.solver->nClauses();
    vec<Lit> implied{h.lit(1), h.lit(3)};
    EXPECT_TRUE(Access::implied(*h.solver, implied));
    h.add({1, 3}); // follows by propagation: not stored
    EXPECT_EQ(h.solver->nClauses(), before);
    // A literal true at level 0 makes the check answer "not implied".
    h.add({4});
    vec<Lit> withTrue{h.lit(4), h.lit(5)};
    EXPECT_FALSE(Access::implied(*h.solver, withTrue));
    EXPECT_EQ(Access::trailSize(*h.solver), 3); // true, not false, x4: the checks left nothing behind
}

TEST(SimpSMTSolverTest, FrozenAndAssumedVariablesStay) {
    SimpHarness h;
    h.lit(3);
    h.tmap.markFrozen(h.satVar(1));
    h.add({1, 2});
    h.add({-2, 3});
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_FALSE(h.eliminated(1));
    // Assumption variables are kept for the call that assumes them.
    SimpHarness g;
    g.add({1, 2});
    g.add({-2, 3});
    ASSERT_EQ(g.solve({true, false}, {3}), l_True);
    EXPECT_FALSE(g.eliminated(3));
    EXPECT_TRUE(g.modelSatisfiesAll());
}

TEST(SimpSMTSolverTest, TheoryAtomsStay) {
    SimpHarness h;
    h.lit(3);
    // A Boolean term under an uninterpreted function is one the theory sees.
    h.logic.setAppearsInUF(h.tmap.varToTerm(h.satVar(2)));
    h.add({1, 2});
    h.add({-2, 3});
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_FALSE(h.eliminated(2));
    EXPECT_TRUE(h.modelSatisfiesAll());
}

TEST(SimpSMTSolverTest, ProofTurnsSimplificationOff) {
    SimpHarness h(withOptions({{":produce-proofs", SMTOption(1)}}));
    EXPECT_FALSE(Access::simplificationOn(*h.solver));
    EXPECT_EQ(h.config.bool_elimination_on, 0);
    h.add({1, 2});
    h.add({-2, 3});
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_EQ(h.solver->eliminatedVarCount, 0);
    h.add({-1});
    h.add({-3});
    EXPECT_EQ(h.solve({true, false}), l_False);
}

TEST(SimpSMTSolverTest, TheoryPreprocessingIsRefused) {
    SimpHarness h;
    h.add({1, 2});
    h.config.theory_preprocess_on = 1;
    try {
        h.solve({true, false});
        FAIL() << "expected ApiException";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "preprocess theory has been temporairly disabled in this version");
    }
    h.config.theory_preprocess_on = 0;
    EXPECT_EQ(h.solve({true, false}), l_True);
}

TEST(SimpSMTSolverTest, SubstituteKeepsModelsAndRestores) {
    SimpHarness h(withOptions({{":elim", SMTOption(0)}}));
    // x1 == x2 stated by the caller, and clauses over x1.
    h.add({-1, 2});
    h.add({1, -2});
    h.add({1, 3});
    h.add({-1, 4});
    EXPECT_THROW(h.solver->substitute(h.satVar(1), ~h.lit(1)), ApiException);
    ASSERT_TRUE(h.solver->substitute(h.satVar(1), h.lit(2)));
    EXPECT_TRUE(h.eliminated(1));
    ASSERT_EQ(h.solve({false, true}, {-3}), l_True);
    EXPECT_TRUE(h.modelSatisfiesAll());
    EXPECT_TRUE(modelValueOf(h, 1));
    // A new clause over x1 brings it back with its equivalence.
    h.add({-1});
    ASSERT_EQ(h.solve({false, true}), l_True);
    EXPECT_TRUE(h.modelSatisfiesAll());
    EXPECT_FALSE(modelValueOf(h, 2));
    EXPECT_FALSE(h.eliminated(1));
}

TEST(SimpSMTSolverTest, EliminatedVariablesAreNoDecisions) {
    SimpHarness h;
    h.add({1, 2});
    h.add({-2, 3});
    ASSERT_EQ(h.solve({true, false}), l_True);
    for (int v = 1; v <= 3; v++)
        if (h.eliminated(v)) {
            EXPECT_FALSE(Access::isDecision(*h.solver, h.satVar(v)));
        }
    h.add({-1, -3});
    for (int v : {1, 3}) EXPECT_TRUE(!h.eliminated(v) && Access::isDecision(*h.solver, h.satVar(v)));
    ASSERT_EQ(h.solve({true, false}), l_True);
    EXPECT_TRUE(h.modelSatisfiesAll());
}

} // namespace
} // namespace tallisk
