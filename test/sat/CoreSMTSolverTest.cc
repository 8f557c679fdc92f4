/*
 * Tests the SAT engine from clause intake to CNF output. A harness turns clauses written as signed
 * integers into engine literals, runs the solver and reads models back, while the test access
 * class reaches internals such as propagation, conflict analysis and compaction. Random instances
 * are kept small enough for brute force to supply the expected answer; models are checked against
 * the clauses, and recorded proofs are replayed to the empty clause. After an answer of false
 * under assumptions the engine's ok flag stays false, so tests that go on with the same engine set
 * it back by hand, as its owner would.
 */
#include "sat/CoreSMTSolver.h"

#include "SatTestSupport.h"
#include "proof/ProofReplay.h"
#include "solver/model/ModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace tallisk {
namespace {

using sattest::Cnf;
using sattest::Harness;
using sattest::IntClause;
using A = CoreSMTSolverTestAccess;

// ---- clause intake ----

TEST(CoreSMTSolverIntake, DuplicatesTautologiesAndEmptyClause) {
    Harness h;
    // Counts are compared with this baseline, so clauses the harness itself may bring do not
    // matter.
    int const before = h.solver->nClauses();
    // The repeated 1 is merged, so (1, 1, -2) is stored with two literals, in the order in which
    // they were given.
    EXPECT_TRUE(h.add({1, 1, -2}));
    ASSERT_EQ(h.solver->nClauses(), before + 1);
    Clause const& c = A::arena(*h.solver)[A::clauses(*h.solver).last()];
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0], h.lit(1));
    EXPECT_EQ(c[1], h.lit(-2));

    // A tautology is accepted, because it constrains nothing, but it leaves no stored clause.
    EXPECT_TRUE(h.add({3, -3}));
    EXPECT_EQ(h.solver->nClauses(), before + 1);

    // The empty clause makes the engine inconsistent for good: ok goes false, the following clause
    // is refused without being stored, and solving answers false.
    EXPECT_FALSE(h.add({}));
    EXPECT_FALSE(h.solver->ok);
    EXPECT_FALSE(h.add({4, 5}));
    EXPECT_EQ(h.solver->nClauses(), before + 1);
    EXPECT_EQ(h.solve(), l_False);
}

TEST(CoreSMTSolverIntake, UnitsAssignAndPropagateAtLevelZero) {
    Harness h;
    EXPECT_TRUE(h.add({-1, 2}));
    // Intake propagates at once: the unit 1 makes (-1, 2) force 2 at level 0, with no call to
    // solve.
    EXPECT_TRUE(h.add({1}));
    EXPECT_EQ(h.solver->value(h.lit(1)), l_True);
    EXPECT_EQ(h.solver->value(h.lit(2)), l_True);
    EXPECT_EQ(h.solver->level(h.satVar(2)), 0);
    // A clause satisfied at level 0 is not stored; a false literal is dropped.
    int const n = h.solver->nClauses();
    EXPECT_TRUE(h.add({2, 3}));
    EXPECT_TRUE(h.add({-2, 3, 4}));
    EXPECT_EQ(h.solver->nClauses(), n + 1);
    EXPECT_EQ(A::arena(*h.solver)[A::clauses(*h.solver).last()].size(), 2);
    // Literal 2 is already a level-0 fact, so its negation refutes the problem during intake.
    EXPECT_FALSE(h.add({-2}));
    EXPECT_FALSE(h.solver->ok);
}

TEST(CoreSMTSolverIntake, WithProofReportsLeafAndStoredClause) {
    Harness h([](SMTConfig& c) { c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1)); });
    ASSERT_NE(h.solver->getProof(), nullptr);
    // With 2 false at level 0, the clause (1, 2) added next shrinks to the unit (1). A proof needs
    // both forms: the clause as given is its leaf, and the shortened one is derived from it.
    h.add({-2});
    vec<Lit> ps{h.lit(1), h.lit(2)};
    pair<unsigned, unsigned> refs{0, 0};
    EXPECT_TRUE(h.solver->addOriginalClause_(std::move(ps), refs));
    ASSERT_NE(refs.first, ClauseRef_Undef);
    ASSERT_NE(refs.second, ClauseRef_Undef);
    EXPECT_NE(refs.first, refs.second);
    // The first reference is the clause as given, with two literals; the second is the one left
    // after 2 was dropped. That unit has also been propagated, hence the value of 1 below.
    EXPECT_EQ(A::arena(*h.solver)[refs.first].size(), 2);
    EXPECT_EQ(A::arena(*h.solver)[refs.second].size(), 1);
    EXPECT_EQ(h.solver->value(h.lit(1)), l_True);
}

TEST(CoreSMTSolverIntake, AddingAtADecisionLevelKeepsTemporarilyFalseLiterals) {
    Harness h;
    h.add({1, 2, 3});
    A::newDecisionLevel(*h.solver);
    A::enqueue(*h.solver, h.lit(-1));
    A::propagate(*h.solver);
    // -1 holds only at level 1: the clause (1, 4) must keep literal 1.
    EXPECT_TRUE(h.add({1, 4}));
    // Intake has gone back to level 0, which undoes the decision -1.
    EXPECT_EQ(h.solver->decisionLevel(), 0);
    EXPECT_EQ(A::arena(*h.solver)[A::clauses(*h.solver).last()].size(), 2);
    // With 4 assumed false, (1, 4) has to force 1. Had literal 1 been dropped for its temporary
    // value, the clause would be the unit 4 and this call would answer false.
    EXPECT_EQ(h.solve({-4}), l_True);
    EXPECT_TRUE(h.modelValue(1));
}

TEST(CoreSMTSolverIntake, AddVarWarnsForVariablesWithoutTerm) {
    Harness h;
    int const n = h.solver->nVars();
    ::testing::internal::CaptureStderr();
    // No term belongs to this index, so the call warns and the variable count stays as it was.
    h.solver->addVar(n + 5);
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "; Warning: Trying to add to SAT solver a variable not bound to any pterm. Ignoring the variable!\n");
    EXPECT_EQ(h.solver->nVars(), n);
    // This variant does not ask for a term and creates the variables up to the given index: index
    // n + 2 makes n + 3 of them.
    h.solver->addVar_(n + 2);
    EXPECT_EQ(h.solver->nVars(), n + 3);
}

// ---- answers against brute force ----

struct RandomCase {
    int vars;
    int clauses;
    int k;
};

class CoreSMTSolverRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(CoreSMTSolverRandom, AnswersMatchBruteForceAndModelsHold) {
    RandomCase const rc = GetParam();
    // The seed is derived from the case, so a failing round can be repeated: 10 variables and 43
    // clauses give 1000 + 310 + 43 = 1353.
    std::mt19937 rng(1000 + rc.vars * 31 + rc.clauses);
    int sats = 0, unsats = 0;
    for (int round = 0; round < 60; round++) {
        Cnf const f = sattest::randomCnf(rng, rc.vars, rc.clauses, rc.k);
        bool const expected = sattest::bruteForceSat(f);
        Harness h;
        h.addCnf(f);
        lbool const r = h.solve();
        // An undefined answer has to be ruled out first, since the comparison below would take it
        // for unsatisfiable.
        ASSERT_FALSE(r.isUndef());
        ASSERT_EQ(r == l_True, expected) << "round " << round;
        if (expected) {
            sats++;
            EXPECT_TRUE(h.modelSatisfies(f));
            EXPECT_TRUE(h.solver->verifyModel());
        } else {
            unsats++;
        }
    }
    // The cases sit near the threshold: both answers occur.
    EXPECT_GT(sats, 0);
    EXPECT_GT(unsats, 0);
}

// The first four cases have between 4.2 and 4.4 clauses per variable, for example 22 / 5 = 4.4 and
// 77 / 18, about 4.3.
INSTANTIATE_TEST_SUITE_P(Cases, CoreSMTSolverRandom,
                         ::testing::Values(RandomCase{5, 22, 3}, RandomCase{10, 43, 3}, RandomCase{14, 60, 3},
                                           RandomCase{18, 77, 3}, RandomCase{12, 110, 4}, RandomCase{8, 12, 2},
                                           RandomCase{16, 24, 2}));

// Assumptions: the answer matches brute force with the assumptions as units;
// a final conflict consists of negated assumptions and is itself refuted by
// the clauses.
TEST(CoreSMTSolverAssumptions, FinalConflictsAreRefutedSubsetsOfTheAssumptions) {
    std::mt19937 rng(99);
    int failures = 0;
    for (int round = 0; round < 150; round++) {
        int const n = 8 + static_cast<int>(rng() % 8);
        Cnf const f = sattest::randomCnf(rng, n, static_cast<int>(n * 3.2), 3);
        // Formulas that are unsatisfiable by themselves are skipped, so a false answer below is
        // due to the assumptions and the engine can be reused afterwards.
        if (!sattest::bruteForceSat(f)) continue;
        std::vector<int> assumps;
        std::vector<int> order(n);
        for (int i = 0; i < n; i++) order[i] = i + 1;
        std::shuffle(order.begin(), order.end(), rng);
        int const na = 1 + static_cast<int>(rng() % 6);
        // Taking a prefix of the shuffled variables keeps the assumptions distinct, so they cannot
        // contradict each other directly. At most 6 are drawn from at least 8 variables.
        for (int i = 0; i < na; i++) assumps.push_back((rng() & 1) ? order[i] : -order[i]);
        bool const expected = sattest::bruteForceSat(f, assumps);
        Harness h;
        h.addCnf(f);
        lbool const r = h.solve(assumps);
        ASSERT_EQ(r == l_True, expected) << "round " << round;
        if (expected) {
            EXPECT_TRUE(h.modelSatisfies(f));
            for (int a : assumps) EXPECT_EQ(h.modelValue(std::abs(a)), a > 0);
            continue;
        }
        failures++;
        std::vector<int> negated; // the assumptions the conflict names
        for (Lit q : h.solver->conflict) {
            bool found = false;
            // A conflict literal q names the assumption a when q is the negation of a; the
            // assumptions found here are collected for the brute-force check that follows.
            for (int a : assumps)
                if (h.lit(a) == ~q) found = true, negated.push_back(a);
            EXPECT_TRUE(found) << "conflict literal is no negated assumption";
        }
        // The named assumptions must refute the formula without help from the others, otherwise
        // the conflict would leave out a needed one.
        EXPECT_FALSE(sattest::bruteForceSat(f, negated)) << "round " << round;
        // The negative assumptions in the conflict fix the frame number.
        int frame = 0, ordinal = 0;
        // Negative assumptions are numbered from 0 in their order, and the last one named by the
        // conflict wins. For -3, 5, -7 with 5 and -7 in the conflict, -7 has ordinal 1 and the
        // frame is 2; positive assumptions do not advance the count.
        for (int a : assumps) {
            if (a > 0) continue;
            if (std::find(negated.begin(), negated.end(), a) != negated.end()) frame = ordinal + 1;
            ordinal++;
        }
        // A conflict that names no negative assumption is reported as frame 1.
        EXPECT_EQ(h.solver->conflictFrame, frame > 0 ? frame : 1);
        // The engine stays usable once the main solver resets ok.
        EXPECT_FALSE(h.solver->ok);
        // Both fields are left over from the failed call. They are reset together before the
        // engine solves again without assumptions, which must succeed because the formula itself
        // is satisfiable.
        h.solver->ok = true;
        h.solver->conflictFrame = 0;
        EXPECT_EQ(h.solve(), l_True);
        EXPECT_TRUE(h.modelSatisfies(f));
    }
    // Guards against a test that passes without exercising the conflict checks: more than 10 of
    // the 150 rounds must fail under their assumptions.
    EXPECT_GT(failures, 10);
}

TEST(CoreSMTSolverAssumptions, ConflictFrameOfTheThirdNegativeAssumption) {
    Harness h;
    h.add({1, 2, 3});
    h.add({4, 5});
    // -1, -2, -3 are the negative assumptions 0, 1, 2 (4 is positive); -3
    // fails through -1 and -2.
    EXPECT_EQ(h.solve({-1, 4, -2, -3}), l_False);
    // The failing -3 has ordinal 2 among the negative assumptions, so the frame is 2 + 1 = 3. The
    // assumption 4 plays no part in the refutation and stays out of the conflict.
    EXPECT_EQ(h.solver->conflictFrame, 3);
    std::set<Lit> conf(h.solver->conflict.begin(), h.solver->conflict.end());
    EXPECT_EQ(conf, (std::set<Lit>{h.lit(1), h.lit(2), h.lit(3)}));
}

TEST(CoreSMTSolverAssumptions, ContradictoryAssumptions) {
    Harness h;
    h.add({1, 2});
    // The clause (1, 2) is not involved: the two assumptions contradict each other, and the
    // conflict holds the negation of both.
    EXPECT_EQ(h.solve({3, -3}), l_False);
    std::set<Lit> conf(h.solver->conflict.begin(), h.solver->conflict.end());
    EXPECT_EQ(conf, (std::set<Lit>{h.lit(3), h.lit(-3)}));
    h.solver->ok = true;
    // An assumption contradicting a level-0 fact fails on its own.
    h.add({-4});
    // The assumption 1 is harmless, so the conflict names just the one that the fact -4 refutes.
    EXPECT_EQ(h.solve({1, 4}), l_False);
    ASSERT_EQ(h.solver->conflict.size(), 1);
    EXPECT_EQ(h.solver->conflict[0], h.lit(-4));
}

TEST(CoreSMTSolverAssumptions, NewAssumptionsAfterATrueAnswer) {
    Harness h;
    h.add({1, 2});
    EXPECT_EQ(h.solve({1}), l_True);
    EXPECT_TRUE(h.modelValue(1));
    // No clearSearch in between: the old assignment must not answer.
    EXPECT_EQ(h.solve({-1}), l_True);
    EXPECT_FALSE(h.modelValue(1));
    EXPECT_TRUE(h.modelValue(2));
    EXPECT_EQ(h.solve({-1, -2}), l_False);
}

// One engine through many solves: clauses arrive in batches between solves
// (learnt clauses, phases and activities carry over), each solve under fresh
// assumptions, every answer checked against brute force over all clauses so far.
class CoreSMTSolverIncremental : public ::testing::TestWithParam<bool> {};

TEST_P(CoreSMTSolverIncremental, BatchesOfClausesAndAssumptions) {
    bool const withProof = GetParam();
    std::mt19937 rng(withProof ? 404 : 303);
    for (int run = 0; run < 25; run++) {
        int const n = 10 + static_cast<int>(rng() % 6);
        Harness h([&](SMTConfig& c) {
            if (withProof) c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1));
        });
        // A low limit makes the deletion of learnt clauses come up even on instances this small.
        A::nextReduce(*h.solver) = 20;
        Cnf all;
        all.nVars = n;
        for (int batch = 0; batch < 8; batch++) {
            Cnf const more =
                sattest::randomCnf(rng, n, 4 + static_cast<int>(rng() % 6), 2 + static_cast<int>(rng() % 3));
            for (IntClause const& c : more.clauses) all.clauses.push_back(c);
            bool const added = h.addCnf(more);
            std::vector<int> assumps;
            for (int i = 0; i < 3; i++) {
                int const v = 1 + static_cast<int>(rng() % n);
                bool clash = false;
                for (int a : assumps) clash = clash || std::abs(a) == v;
                // A variable drawn twice is skipped, so the three draws give one to three
                // assumptions over distinct variables.
                if (!clash) assumps.push_back((rng() & 1) ? v : -v);
            }
            bool const expectedNoAssumps = sattest::bruteForceSat(all);
            // Intake may refuse a batch only if the clauses collected so far are unsatisfiable
            // without assumptions. No later batch could change that answer, so the run ends.
            if (!added) {
                ASSERT_FALSE(expectedNoAssumps);
                break;
            }
            bool const expected = sattest::bruteForceSat(all, assumps);
            lbool const r = h.solve(assumps);
            ASSERT_EQ(r == l_True, expected) << "run " << run << " batch " << batch;
            if (expected) {
                EXPECT_TRUE(h.modelSatisfies(all));
                // Leaves the search state of the true answer before the next batch comes in;
                // learnt clauses are meant to carry over.
                h.solver->clearSearch();
                continue;
            }
            std::vector<int> negated;
            for (Lit q : h.solver->conflict)
                for (int a : assumps)
                    if (h.lit(a) == ~q) negated.push_back(a);
            // Equal sizes mean that each conflict literal matched an assumption: a literal with no
            // match would make the list shorter.
            EXPECT_EQ(negated.size(), static_cast<std::size_t>(h.solver->conflict.size()));
            EXPECT_FALSE(sattest::bruteForceSat(all, negated));
            if (withProof) {
                // The recorded proof must reach the empty clause here too, even though the
                // refutation may rest on assumptions.
                EXPECT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
            }
            // Once the clauses are contradictory by themselves, setting ok back would let the
            // engine go on from a state that is really refuted.
            if (!expectedNoAssumps) break;
            // As the main solver does when it pops the frame that failed.
            h.solver->clearSearch();
            h.solver->ok = true;
            h.solver->conflictFrame = 0;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProofOnOff, CoreSMTSolverIncremental, ::testing::Bool());

// Random interleavings of clause intake, solves under assumptions,
// backtrack points and compaction, under random engine settings; the clause
// sets of the open points are the reference. The literal value table is
// checked against the variable values after every step.
TEST(CoreSMTSolverIncremental, RandomInterleavingsWithBacktrackPoints) {
    std::mt19937 rng(8);
    for (int run = 0; run < 300; run++) {
        bool const withProof = rng() % 3 == 0;
        int const n = 6 + static_cast<int>(rng() % 10);
        Harness h([&](SMTConfig& c) {
            if (withProof) c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1));
        });
        // The settings are drawn per run to mix deletion, compaction, clause minimisation and
        // random decisions. The compaction threshold, for instance, is 0, 0.1 or 0.2.
        A::nextReduce(*h.solver) = 5 + static_cast<int>(rng() % 30);
        A::garbageFrac(*h.solver) = static_cast<double>(rng() % 3) * 0.1;
        A::ccminMode(*h.solver) = static_cast<int>(rng() % 3);
        A::randomVarFreq(*h.solver) = static_cast<double>(rng() % 3) * 0.3;
        // The variables are created before any backtrack point, so a pop does not take them away
        // and later steps can go on using them.
        for (int v = 1; v <= n; v++) h.lit(v);
        // One clause list per open backtrack point, above a bottom list that is not popped. Their
        // union is what the engine must hold at any step.
        std::vector<std::vector<IntClause>> frames(1);
        // Backtrack points are used in about half of the runs without a proof, and not at all in
        // runs with one.
        bool const usePoints = !withProof && rng() % 2 == 0;
        for (int step = 0; step < 30; step++) {
            // Of ten values, 0 to 3 add clauses, 4 to 7 solve, 8 pushes a point and 9 pops one.
            // Without points, 8 and 9 just lead to the table check at the end of the step.
            int const op = static_cast<int>(rng() % 10);
            if (op < 4) {
                Cnf const more =
                    sattest::randomCnf(rng, n, 1 + static_cast<int>(rng() % 4), 1 + static_cast<int>(rng() % 3));
                for (IntClause const& c : more.clauses) {
                    frames.back().push_back(c);
                    h.add(c);
                }
            } else if (op < 8) {
                Cnf all;
                all.nVars = n;
                // The reference problem is rebuilt from the open frames, so clauses of popped
                // frames drop out of the expected answer.
                for (auto const& f : frames)
                    for (IntClause const& c : f) all.clauses.push_back(c);
                std::vector<int> as;
                for (int i = 0; i < static_cast<int>(rng() % 4); i++) {
                    int const v = 1 + static_cast<int>(rng() % n);
                    bool clash = false;
                    for (int a : as) clash = clash || std::abs(a) == v;
                    if (!clash) as.push_back(rng() % 2 ? v : -v);
                }
                bool const expected = sattest::bruteForceSat(all, as);
                lbool const r = h.solve(as);
                ASSERT_EQ(r == l_True, expected) << "run " << run << " step " << step;
                if (expected) {
                    ASSERT_TRUE(h.modelSatisfies(all));
                    for (int a : as) ASSERT_EQ(h.modelValue(std::abs(a)), a > 0);
                } else {
                    std::vector<int> negated;
                    for (Lit q : h.solver->conflict)
                        for (int a : as)
                            if (h.lit(a) == ~q) negated.push_back(a);
                    ASSERT_EQ(negated.size(), static_cast<std::size_t>(h.solver->conflict.size()));
                    ASSERT_FALSE(sattest::bruteForceSat(all, negated));
                    if (withProof) {
                        ASSERT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
                    }
                    // If the clauses alone are satisfiable, just the assumptions failed and ok may
                    // be set back. If not, a run without points ends, while a run with points
                    // keeps ok false, because a later pop may remove the contradiction.
                    if (sattest::bruteForceSat(all)) {
                        h.solver->ok = true;
                        h.solver->conflictFrame = 0;
                    } else if (!usePoints) {
                        break;
                    }
                }
                h.solver->clearSearch();
            } else if (op == 8 && usePoints) {
                h.solver->pushBacktrackPoint();
                frames.emplace_back();
            } else if (op == 9 && usePoints && frames.size() > 1) {
                // Compaction before about half of the pops moves clauses in the arena, so the undo
                // must also work when the references from intake are out of date.
                if (rng() % 2) A::garbageCollect(*h.solver);
                h.solver->popBacktrackPoint();
                frames.pop_back();
            }
            ASSERT_TRUE(A::valueTablesAgree(*h.solver)) << "run " << run << " step " << step;
        }
    }
}

// ---- structured instances ----

TEST(CoreSMTSolverStructured, PigeonholeIsUnsatisfiable) {
    for (int holes = 2; holes <= 7; holes++) {
        Harness h;
        // One pigeon more than there are holes cannot be placed, while the equal number below has
        // a solution.
        h.addCnf(sattest::pigeonhole(holes + 1, holes));
        EXPECT_EQ(h.solve(), l_False) << holes;
        Harness g;
        Cnf const f = sattest::pigeonhole(holes, holes);
        g.addCnf(f);
        EXPECT_EQ(g.solve(), l_True) << holes;
        EXPECT_TRUE(g.modelSatisfies(f));
    }
}

TEST(CoreSMTSolverStructured, ParityChains) {
    std::mt19937 rng(5);
    for (int n : {5, 20, 60, 120}) {
        Cnf f;
        f.nVars = n;
        std::vector<int> xs;
        for (int i = 1; i <= n; i++) xs.push_back(i);
        // The chain over all of 1 to n asks for odd parity. The second formula adds even parity
        // over the same variables in shuffled order, which contradicts the first.
        sattest::addXorChain(f, xs, true);
        Cnf g = f;
        std::shuffle(xs.begin(), xs.end(), rng);
        sattest::addXorChain(g, xs, false);
        Harness hf, hg;
        hf.addCnf(f);
        hg.addCnf(g);
        ASSERT_EQ(hf.solve(), l_True) << n;
        EXPECT_TRUE(hf.modelSatisfies(f));
        int parity = 0;
        // The parity is recomputed from the model alone, independently of the clauses that encode
        // it: an odd number of true variables leaves 1.
        for (int i = 1; i <= n; i++) parity ^= hf.modelValue(i);
        EXPECT_EQ(parity, 1);
        // Shuffled parity is hard for resolution: refute only small chains.
        if (n <= 20) {
            EXPECT_EQ(hg.solve(), l_False) << n;
        }
    }
}

TEST(CoreSMTSolverStructured, EmptyProblemIsSatisfiable) {
    Harness h;
    EXPECT_EQ(h.solve(), l_True);
    // The model has an entry for each engine variable even when no clause was added.
    EXPECT_EQ(h.solver->model.size(), h.solver->nVars());
}

// ---- budgets and stop flags ----

TEST(CoreSMTSolverLimits, BudgetsAndStopFlagsAnswerUndefinedAndKeepTheEngineUsable) {
    Cnf const f = sattest::pigeonhole(9, 8);
    Harness h;
    h.addCnf(f);
    vec<Lit> none;
    h.solver->setAssumptions(none);
    // Fifty conflicts are too few to refute this instance, so the search gives up and returns to
    // level 0.
    h.solver->conflictBudget = 50;
    EXPECT_TRUE(h.solver->solve_().isUndef());
    EXPECT_EQ(h.solver->decisionLevel(), 0);
    // Lifts the conflict limit so that the propagation limit is what stops the next call.
    h.solver->conflictBudget = -1;
    // The limit is compared with the running total, so it is set 100 above the propagations
    // already made, not to 100.
    h.solver->propagationBudget = static_cast<int64_t>(h.solver->propagations) + 100;
    EXPECT_TRUE(h.solver->solve_().isUndef());
    // Giving up is no refutation, so ok must still be true.
    EXPECT_TRUE(h.solver->ok);

    // This flag is shared by the engines and not owned by one of them. It must be cleared again
    // below, or the following solves would come back undefined as well.
    stop = true;
    EXPECT_TRUE(h.solve().isUndef());
    EXPECT_TRUE(A::search(*h.solver, -1).isUndef());
    EXPECT_EQ(h.solver->decisionLevel(), 0);
    stop = false;

    Harness small;
    Cnf const s = sattest::pigeonhole(5, 4);
    small.addCnf(s);
    EXPECT_EQ(small.solve(), l_False);

    Harness g;
    g.addCnf(sattest::pigeonhole(4, 4));
    // This request belongs to one engine and outlives the call it stops, so the second solve is
    // undefined too.
    g.solver->stopRequested = true;
    EXPECT_TRUE(g.solve().isUndef());
    EXPECT_TRUE(g.solve().isUndef());
}

TEST(CoreSMTSolverLimits, DryRunAndDumpOnly) {
    Harness d([](SMTConfig& c) { c.insertOption(SMTConfig::o_dryrun, new SMTOption(1)); });
    d.add({1, 2});
    // A dry run ends without a single decision and leaves the stop request set.
    EXPECT_TRUE(d.solve().isUndef());
    EXPECT_EQ(d.solver->decisions, 0u);
    EXPECT_TRUE(d.solver->stopRequested);
    Harness o([](SMTConfig& c) { c.insertOption(SMTConfig::o_dump_only, new SMTOption(1)); });
    o.add({1, 2});
    EXPECT_TRUE(o.solve().isUndef());
}

// ---- options that reach the search ----

struct OptionCase {
    // Used as the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    char const* name;
    int seed;        // ":random-seed" (0: unset)
    double freq;     // random decision frequency
    int ccmin;       // minimisation mode
    bool proofs;     // record a resolution proof
    int reduceEvery; // learnt clauses that trigger deletion
    double garbage;  // compaction threshold
};

class CoreSMTSolverOptions : public ::testing::TestWithParam<OptionCase> {};

// Every setting gives sound answers on instances hard enough to restart,
// delete learnt clauses and compact the arena.
TEST_P(CoreSMTSolverOptions, SoundUnderSettings) {
    OptionCase const oc = GetParam();
    // The seed is the same for each setting, so the settings are compared on the same twelve
    // instances.
    std::mt19937 rng(2024);
    for (int round = 0; round < 12; round++) {
        int const n = 16 + static_cast<int>(rng() % 5);
        // The product is cut to an integer: 16 variables give 68 clauses and 20 give 85.
        Cnf const f = sattest::randomCnf(rng, n, static_cast<int>(n * 4.26), 3);
        bool const expected = sattest::bruteForceSat(f);
        // Options go in through the callback, which fills the configuration for the engine being
        // built; the search parameters below are set on the finished engine, before clauses
        // arrive.
        Harness h([&](SMTConfig& c) {
            if (oc.seed != 0) c.insertOption(SMTConfig::o_random_seed, new SMTOption(oc.seed));
            if (oc.proofs) c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1));
        });
        A::randomVarFreq(*h.solver) = oc.freq;
        A::ccminMode(*h.solver) = oc.ccmin;
        A::nextReduce(*h.solver) = oc.reduceEvery;
        A::garbageFrac(*h.solver) = oc.garbage;
        h.addCnf(f);
        lbool const r = h.solve();
        ASSERT_EQ(r == l_True, expected) << oc.name << " round " << round;
        if (expected) {
            EXPECT_TRUE(h.modelSatisfies(f));
        } else if (oc.proofs) {
            EXPECT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
        }
    }
    // A larger unsatisfiable instance runs through many restarts.
    Harness h([&](SMTConfig& c) {
        if (oc.seed != 0) c.insertOption(SMTConfig::o_random_seed, new SMTOption(oc.seed));
        if (oc.proofs) c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1));
    });
    A::randomVarFreq(*h.solver) = oc.freq;
    A::ccminMode(*h.solver) = oc.ccmin;
    A::nextReduce(*h.solver) = oc.reduceEvery;
    A::garbageFrac(*h.solver) = oc.garbage;
    // Seven pigeons in six holes.
    h.addCnf(sattest::pigeonhole(7, 6));
    EXPECT_EQ(h.solve(), l_False);
    if (oc.proofs) {
        EXPECT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, CoreSMTSolverOptions,
                         ::testing::Values(OptionCase{"defaults", 0, 0.02, 2, false, 40000, 0.2},
                                           OptionCase{"negative_seed", -5, 0.5, 2, false, 40000, 0.2},
                                           OptionCase{"seed_minus_one", -1, 1.0, 2, false, 40000, 0.2},
                                           OptionCase{"all_random", 17, 1.0, 2, false, 40000, 0.2},
                                           OptionCase{"ccmin1", 0, 0.02, 1, false, 40000, 0.2},
                                           OptionCase{"ccmin0", 0, 0.02, 0, false, 40000, 0.2},
                                           OptionCase{"frequent_deletion_and_compaction", 0, 0.02, 2, false, 30, 0.0},
                                           OptionCase{"proof", 0, 0.02, 2, true, 40000, 0.2},
                                           OptionCase{"proof_ccmin1_deletion", 0, 0.02, 1, true, 30, 0.0}),
                         [](::testing::TestParamInfo<OptionCase> const& info) { return std::string(info.param.name); });

// With a proof, every leaf of the refutation is an input clause (or an
// assumption), and the chains replay to the empty clause.
TEST(CoreSMTSolverProof, LeavesAreInputClauses) {
    std::mt19937 rng(31);
    for (int round = 0; round < 20; round++) {
        Cnf const f = sattest::randomCnf(rng, 12, 60, 3);
        // Satisfiable rounds have no refutation to look at.
        if (sattest::bruteForceSat(f)) continue;
        Harness h([](SMTConfig& c) { c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1)); });
        h.addCnf(f);
        ASSERT_EQ(h.solve(), l_False);
        ResolutionProof const& proof = *h.solver->getProof();
        ASSERT_TRUE(proof_replay::replaysToEmptyClause(proof));
        // Clauses are compared as sets, because the engine may reorder literals and merge repeated
        // ones.
        std::set<std::set<Lit>> inputs;
        for (IntClause const& c : f.clauses) {
            std::set<Lit> s;
            for (int l : c) s.insert(h.lit(l));
            inputs.insert(s);
        }
        // The engine also holds two units of its own, variable 0 true and variable 1 false, and a
        // refutation may use them as leaves.
        inputs.insert({mkLit(0)});
        inputs.insert({mkLit(1, true)});
        // Walk from the empty clause down to the leaves.
        std::vector<ClauseRef> todo{ClauseRef_Undef};
        std::set<ClauseRef> done;
        while (!todo.empty()) {
            ClauseRef const c = todo.back();
            todo.pop_back();
            // Derivations share clauses, so a clause reached a second time is skipped; the walk
            // then handles it once.
            if (!done.insert(c).second) continue;
            ResolutionProofDer const& d = proof.getDerivation(c);
            // A clause with no chain is a leaf. As this solve had no assumptions, the leaf has to
            // be an original clause with exactly the literals of an input.
            if (d.chainClauses.empty()) {
                EXPECT_EQ(d.type, CLA_ORIG);
                EXPECT_EQ(inputs.count(proof_replay::clauseLits(h.solver->getClauseArena(), c)), 1u);
            }
            for (ClauseRef a : d.chainClauses) todo.push_back(a);
        }
    }
}

TEST(CoreSMTSolverProof, FailedAssumptionsDeriveTheEmptyClause) {
    Harness h([](SMTConfig& c) { c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1)); });
    h.add({-1, 2});
    h.add({-2, 3});
    h.add({-3, -4});
    // The assumption 1 forces 2, then 3, then -4, which contradicts the second assumption. The
    // conflict is therefore the negation of both.
    EXPECT_EQ(h.solve({1, 4}), l_False);
    EXPECT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
    std::set<Lit> conf(h.solver->conflict.begin(), h.solver->conflict.end());
    EXPECT_EQ(conf, (std::set<Lit>{h.lit(-1), h.lit(-4)}));
}

// A level-0 refutation found while the empty clause still rests on an
// assumption is kept when that assumption goes.
TEST(CoreSMTSolverProof, LevelZeroRefutationOutlivesAnAssumptionProof) {
    Harness h([](SMTConfig& c) { c.insertOption(SMTConfig::o_produce_proofs, new SMTOption(1)); });
    h.add({-1, 2});
    h.add({-2});
    // The fact -2 turns (-1, 2) into -1, so the assumption 1 fails and the empty clause is derived
    // with its help.
    EXPECT_EQ(h.solve({1}), l_False);
    EXPECT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
    h.solver->ok = true;
    h.add({3, 4});
    h.add({-3});
    // With -3 the clause (3, 4) has forced 4, so adding -4 refutes the clauses themselves, this
    // time without an assumption.
    EXPECT_FALSE(h.add({-4}));
    EXPECT_EQ(h.solve(), l_False);
    // The proof must now replay for a solve without assumptions, so it cannot depend on the
    // earlier 1.
    EXPECT_TRUE(proof_replay::replaysToEmptyClause(*h.solver->getProof()));
}

// ---- backtrack points ----

TEST(CoreSMTSolverBacktrackPoints, PopRestoresVariablesClausesAndTrail) {
    std::mt19937 rng(77);
    for (int round = 0; round < 30; round++) {
        Cnf const base = sattest::randomCnf(rng, 10, 30, 3);
        Harness h;
        h.addCnf(base);
        // The unit puts an entry on the level-0 trail before the push, so the pop has something
        // there to preserve.
        h.add({1});
        // Taken just before the push; after the pop the three counts must be back at these values.
        int const vars = h.solver->nVars();
        int const clauses = h.solver->nClauses();
        int const assigns = h.solver->nAssigns();
        h.solver->pushBacktrackPoint();
        // New variables, clauses and units, possibly contradicting the base.
        Cnf const extra = sattest::randomCnf(rng, 14, 40, 3);
        h.addCnf(extra);
        h.add({static_cast<int>(rng() % 14) + 1});
        h.solve();
        // Even rounds compact between the two solves, so the pop is tested both with clauses moved
        // and with clauses left in place.
        if (round % 2 == 0) A::garbageCollect(*h.solver);
        h.solve();
        h.solver->popBacktrackPoint();
        EXPECT_EQ(h.solver->nVars(), vars);
        EXPECT_EQ(h.solver->nClauses(), clauses);
        EXPECT_EQ(h.solver->nAssigns(), assigns);
        // There was no solve before the push, so learnt clauses date from after it and may rest on
        // clauses that are now undone.
        EXPECT_EQ(h.solver->nLearnts(), 0);
        EXPECT_TRUE(h.solver->ok);
        // Extra variables beyond the base come back fresh on demand.
        Cnf withUnit = base;
        withUnit.clauses.push_back({1});
        // The answer has to fit the base and its unit alone; a leftover extra clause or assignment
        // could turn it.
        bool const expected = sattest::bruteForceSat(withUnit);
        lbool const r = h.solve();
        ASSERT_EQ(r == l_True, expected) << "round " << round;
        if (expected) {
            EXPECT_TRUE(h.modelSatisfies(withUnit));
        }
    }
}

TEST(CoreSMTSolverBacktrackPoints, UndoFindsClausesByValueAfterCompaction) {
    Harness h;
    h.add({1, 2});
    for (int v = 3; v <= 6; v++) h.lit(v);
    // Waste before the clauses to come, so that compaction moves them.
    h.add({5, 6});
    ClauseRef const gone = A::clauses(*h.solver).last();
    A::clauses(*h.solver).pop();
    // The clause leaves the list first and is then removed, which leaves a gap in the arena.
    h.solver->removeClause(gone);
    h.solver->pushBacktrackPoint();
    h.add({3, 4});
    // A theory split clause arrives without an undo record.
    vec<Lit> split{h.lit(-1), h.lit(5)};
    // Built by hand in three steps: allocate it in the arena, enter it in the clause list, and
    // attach it so that it takes part in propagation.
    ClauseRef const cr = A::arena(*h.solver).alloc(split, false);
    A::clauses(*h.solver).push(cr);
    h.solver->attachClause(cr);
    h.add({3, 6});
    A::garbageCollect(*h.solver);
    // No waste left shows that compaction really ran and closed the gap.
    EXPECT_EQ(A::arena(*h.solver).wasted(), 0u);
    h.solver->popBacktrackPoint();
    // (3, 4) and (3, 6) are undone; (1, 2) and the split clause stay, in order.
    ASSERT_EQ(h.solver->nClauses(), 2);
    Clause const& c = A::arena(*h.solver)[A::clauses(*h.solver)[1]];
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0], h.lit(-1));
    // Either undone clause would contradict these assumptions, (3, 4) through -3 and -4 and (3, 6)
    // through -3 and -6, so a true answer shows that both are gone from propagation.
    EXPECT_EQ(h.solve({-3, -4, -6}), l_True);
    // The split clause (-1, 5) must still be attached, and these assumptions falsify both of its
    // literals.
    EXPECT_EQ(h.solve({1, -5}), l_False);
    h.solver->ok = true;
    // The same check for (1, 2), the clause from before the push.
    EXPECT_EQ(h.solve({-1, -2}), l_False);
}

TEST(CoreSMTSolverBacktrackPoints, SplitClausesOverUndoneVariablesGo) {
    Harness h;
    h.add({1, 2});
    h.solver->pushBacktrackPoint();
    // Variable 7 is first named here, after the push, so the pop removes it. The split clause
    // cannot stay without it, although it has no undo record.
    vec<Lit> split{h.lit(-1), h.lit(7)};
    ClauseRef const cr = A::arena(*h.solver).alloc(split, false);
    A::clauses(*h.solver).push(cr);
    h.solver->attachClause(cr);
    int const n = h.solver->nVars();
    h.solver->popBacktrackPoint();
    EXPECT_LT(h.solver->nVars(), n);
    EXPECT_EQ(h.solver->nClauses(), 1);
    // Nothing is left that would tie 1 to the removed variable.
    EXPECT_EQ(h.solve({1}), l_True);
}

TEST(CoreSMTSolverBacktrackPoints, PopWithoutPushIsRefused) {
    Harness h;
    // The refusal must leave the engine working, which the solve below confirms.
    EXPECT_THROW(h.solver->popBacktrackPoint(), ApiException);
    h.add({1, 2});
    EXPECT_EQ(h.solve(), l_True);
}

// ---- analysis, glue, restarts, decisions ----

TEST(CoreSMTSolverAnalysis, DecisionOnlyConflictLearnsItsNegation) {
    Harness h;
    h.add({-1, 2});
    h.add({-1, -2});
    A::newDecisionLevel(*h.solver);
    A::enqueue(*h.solver, h.lit(1));
    // Deciding 1 makes one clause force 2 and the other force -2, so propagation returns a
    // conflict.
    ClauseRef const confl = A::propagate(*h.solver);
    ASSERT_NE(confl, ClauseRef_Undef);
    vec<Lit> out;
    int bt = -1;
    A::analyze(*h.solver, confl, out, bt);
    // Resolving the two clauses on 2 leaves the unit -1, which holds at level 0; hence the
    // backtrack level.
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0], h.lit(-1));
    EXPECT_EQ(bt, 0);
}

TEST(CoreSMTSolverAnalysis, BacktrackLevelAndSecondWatch) {
    Harness h;
    // a at level 1, b at level 2, d at level 3; (-d, -a, -b) conflicts via c.
    h.add({-4, -1, -2, 5});
    h.add({-4, -1, -2, -5});
    for (int v : {1, 2}) {
        A::newDecisionLevel(*h.solver);
        A::enqueue(*h.solver, h.lit(v));
        ASSERT_EQ(A::propagate(*h.solver), ClauseRef_Undef);
    }
    A::newDecisionLevel(*h.solver);
    A::enqueue(*h.solver, h.lit(4));
    ClauseRef const confl = A::propagate(*h.solver);
    ASSERT_NE(confl, ClauseRef_Undef);
    vec<Lit> out;
    int bt = -1;
    // Deciding 4 makes the first clause force 5 and falsifies the second. Resolving on 5 leaves
    // -4, -1 and -2.
    A::analyze(*h.solver, confl, out, bt);
    ASSERT_EQ(out.size(), 3);
    // The literal of the conflict level comes first. Second is the one with the highest level
    // among the rest, -2 at level 2, which is also the level to return to; there the clause
    // becomes unit and forces -4.
    EXPECT_EQ(out[0], h.lit(-4));
    EXPECT_EQ(out[1], h.lit(-2));
    EXPECT_EQ(bt, 2);
}

TEST(CoreSMTSolverAnalysis, GlueCountsLevelsUpToFour) {
    Harness h;
    for (int v = 1; v <= 6; v++) {
        // Variable 2 gets no level of its own, so six literals span five levels.
        if (v != 2) A::newDecisionLevel(*h.solver);
        A::enqueue(*h.solver, h.lit(v));
    }
    // Levels: 1:1, 2:1, 3:2, 4:3, 5:4, 6:5.
    vec<Lit> ps;
    for (int v = 1; v <= 6; v++) ps.push(h.lit(-v));
    // Five distinct levels are counted as 4, because the count stops there.
    EXPECT_EQ(A::computeGlue(*h.solver, ps), 4u);
    vec<Lit> two{h.lit(-1), h.lit(-2), h.lit(-3)};
    EXPECT_EQ(A::computeGlue(*h.solver, two), 2u);
    vec<Lit> zero{mkLit(0, true)};
    // Variable 0 is assigned at level 0, which does not count towards the glue.
    EXPECT_EQ(A::computeGlue(*h.solver, zero), 0u);
}

TEST(CoreSMTSolverSearch, LubyRestartLimits) {
    Harness h;
    std::vector<int> got;
    int limit = 100;
    // Each result is fed back as the next argument, starting from 100.
    for (int i = 0; i < 15; i++) got.push_back(limit = A::restartNextLimit(*h.solver, limit));
    std::vector<int> const luby{1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8};
    // The limits follow the Luby sequence in units of 120: the first is 120, the third 240, the
    // seventh 480 and the fifteenth 960.
    for (std::size_t i = 0; i < luby.size(); i++) EXPECT_EQ(got[i], luby[i] * 120) << i;
}

TEST(CoreSMTSolverSearch, NewVariablesAreDecidedTrueFirst) {
    Harness h;
    h.add({1, 2, 3});
    // Random decisions are switched off so that the choice is the regular one.
    A::randomVarFreq(*h.solver) = 0;
    h.solver->setAssumptions(vec<Lit>{});
    Lit const p = A::pickBranchLit(*h.solver);
    ASSERT_NE(p, Lit_Undef);
    EXPECT_FALSE(sign(p));
}

TEST(CoreSMTSolverSearch, UnusedVariablesStopBeingDecisions) {
    Harness h;
    h.add({1, 2});
    // Names variable 3 without putting it in a clause, so it exists but constrains nothing.
    h.lit(3);
    EXPECT_EQ(h.solve(), l_True);
    EXPECT_EQ(A::decision(*h.solver)[h.satVar(3)], 0);
    // A variable that is not decided stays without a value in the model, while the answer is still
    // true.
    EXPECT_TRUE(h.solver->modelValue(h.satVar(3)).isUndef());
    EXPECT_EQ(A::decision(*h.solver)[h.satVar(1)], 1);
    // A later clause over it makes it a decision variable again.
    h.add({3, 4, 5});
    EXPECT_EQ(h.solve({-4}), l_True);
    // With 4 false, the new clause needs 3 or 5, and variable 3 has a value again because the
    // search decides it.
    EXPECT_TRUE(h.modelValue(3) || h.modelValue(5));
    EXPECT_FALSE(h.solver->modelValue(h.satVar(3)).isUndef());
}

// ---- output ----

TEST(CoreSMTSolverOutput, VerifyModelIsSilentForAModelAndReportsViolations) {
    Harness h;
    Cnf f;
    f.nVars = 3;
    f.clauses = {{1, 2}, {-1, 3}};
    h.addCnf(f);
    ASSERT_EQ(h.solve(), l_True);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(h.solver->verifyModel());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Break the model by hand.
    h.solver->model[h.satVar(1)] = l_True;
    h.solver->model[h.satVar(3)] = l_False;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(h.solver->verifyModel());
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unsatisfied clause: "), std::string::npos);
    EXPECT_NE(err.find("; (or "), std::string::npos) << err;
    EXPECT_NE(err.find("x3"), std::string::npos) << err;
}

TEST(CoreSMTSolverOutput, ProgressEstimateAndHeader) {
    Harness h([](SMTConfig& c) { c.insertOption(SMTConfig::o_verbosity, new SMTOption(1)); });
    h.add({1, 2});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(h.solve(), l_True);
    std::string const err = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 is a prefix test: the header must be the very first
    // output.
    EXPECT_EQ(err.rfind("; ============================[ Search Statistics ]==============================\n", 0), 0u);
    EXPECT_NE(err.find("|          ORIGINAL         |"), std::string::npos);

    Harness g;
    g.add({1});
    g.add({2});
    // Variables 0 and 1 and the two units: everything at level 0.
    EXPECT_DOUBLE_EQ(g.solver->progressEstimate(), 1.0);
}

TEST(CoreSMTSolverOutput, FillBooleanVarsKeepsEarlierValues) {
    Harness h;
    h.add({1, 2});
    h.add({-1});
    h.lit(3); // in no clause: stays undefined
    ASSERT_EQ(h.solve(), l_True);
    ModelBuilder mb(h.logic);
    PTRef const x2 = h.tmap.varToTerm(h.satVar(2));
    // The engine has to make 2 true, since -1 is a fact and (1, 2) a clause. The builder's earlier
    // false is deliberately different, so an overwrite would show.
    mb.addVarValue(x2, h.logic.getTerm_false()); // a value given before stays
    h.solver->fillBooleanVars(mb);
    EXPECT_EQ(mb.getVarValue(h.tmap.varToTerm(h.satVar(1))), h.logic.getTerm_false());
    EXPECT_EQ(mb.getVarValue(x2), h.logic.getTerm_false());
    // The engine has no value for variable 3, so the builder answers with the default of the
    // Boolean sort.
    EXPECT_EQ(mb.getVarValue(h.tmap.varToTerm(h.satVar(3))), h.logic.getDefaultValuePTRef(h.logic.getSort_bool()));
    EXPECT_EQ(mb.getVarValue(h.logic.getTerm_true()), h.logic.getTerm_true());
}

// Runs f in a fresh temporary directory and returns the text of cnf.smt2.
std::string dumpIn(std::function<void()> const& f) {
    // This must be a writable array, because mkdtemp replaces the trailing X characters in place.
    char tmpl[] = "/tmp/satdumpXXXXXX";
    char* dir = mkdtemp(tmpl);
    EXPECT_NE(dir, nullptr);
    char old[4096];
    EXPECT_NE(getcwd(old, sizeof(old)), nullptr);
    // The dump goes to a fixed name in the working directory, so the whole process moves to the
    // fresh directory for the time of the call.
    EXPECT_EQ(chdir(dir), 0);
    f();
    std::ifstream in("cnf.smt2");
    std::stringstream text;
    text << in.rdbuf();
    // The file has to go first, because rmdir removes empty directories only. The working
    // directory is restored so that later tests are not affected.
    std::remove("cnf.smt2");
    EXPECT_EQ(chdir(old), 0);
    rmdir(dir);
    return text.str();
}

TEST(CoreSMTSolverOutput, CnfDump) {
    Harness h;
    ::testing::internal::CaptureStderr();
    std::string const empty = dumpIn([&] { h.solver->dumpCNF(); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Dumped cnf.smt2]\n");
    // Without clauses the conjunction is written with no arguments, and the engine's own units on
    // variables 0 and 1 do not appear.
    EXPECT_EQ(empty, "(assert\n(and\n))\n(check-sat)\n(exit)\n");
    h.add({1, -2});
    h.add({2, 3, 4});
    ::testing::internal::CaptureStderr();
    std::string const two = dumpIn([&] { h.solver->dumpCNF(); });
    ::testing::internal::GetCapturedStderr();
    // Clauses come out one per line in the order of intake, with a negative literal written as a
    // negated name.
    EXPECT_EQ(two, "(assert\n(and\n(or x1 (not x2))\n(or x2 x3 x4)\n))\n(check-sat)\n(exit)\n");
}

} // namespace
} // namespace tallisk
