/*
 * Runs solver checks under assumptions that last for one call and verifies both the answer and
 * that the assertion stack reads as before. The fixed cases compare assertion level, frame marks
 * and frame ids around such a check, and also cover refused arguments and a check that throws. The
 * random run keeps its own copy of the stack as a vector of frames, applies the same pushes, pops
 * and insertions to it, and compares the solver with brute force. Models and term values are read
 * straight after the satisfiable check they belong to, before another operation on the solver.
 */
#include "MainSolverTestSupport.h"

#include "foundation/Exceptions.h"
#include "solver/MainSolver.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk::testing {
namespace {

class AssumingTest : public ::testing::Test {
protected:
    // Declaration order matters: the variables are created from logic, so logic must come first,
    // and solver comes last so that it is destroyed before the logic and config it was built with.
    Logic logic{Logic_t::QF_BOOL};
    SMTConfig config;
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    std::unique_ptr<MainSolver> solver;

    // Replaces any earlier solver, so a reference from a previous call would dangle; the tests
    // call it once.
    MainSolver& make() {
        solver = std::make_unique<MainSolver>(logic, config, "s");
        return *solver;
    }
    PTRef no(PTRef t) { return logic.mkNot(t); }
};

TEST_F(AssumingTest, AssumptionsHoldForOneCheckOnly) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    s.insertFormula(logic.mkImpl(a, c));
    // With b false, (a or b) forces a, and a then forces c, which is assumed false. The two
    // assertions alone are satisfiable, so the conflict needs the assumptions.
    EXPECT_EQ(s.checkAssuming({no(b), no(c)}), s_False);
    EXPECT_EQ(s.getStatus(), s_False);
    // Nothing of the assumptions is left: no frame, no assertion, no mark.
    EXPECT_EQ(s.getAssertionLevel(), 0u);
    EXPECT_EQ(s.getCurrentAssertions().size(), 2);
    // A mark left on the base frame would wrongly carry this unsat answer over to the plain check
    // below.
    EXPECT_FALSE(s.isFrameUnsat(0));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));

    // The model of a satisfiable check satisfies the assumptions too.
    vec<PTRef> const assumed{no(b)};
    // Assuming b false leaves a single model: a must be true and therefore c too, which is why
    // exact values can be expected for all three.
    EXPECT_EQ(s.checkAssuming(assumed), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, {no(b)}));
    EXPECT_EQ(s.getTermValue(a), l_True);
    EXPECT_EQ(s.getTermValue(b), l_False);
    EXPECT_EQ(s.getTermValue(c), l_True);

    // An empty list amounts to a plain check. The next two lists are contradictory by themselves,
    // whatever has been inserted.
    EXPECT_EQ(s.checkAssuming({}), s_True);
    EXPECT_EQ(s.checkAssuming({b, no(b)}), s_False);
    EXPECT_EQ(s.checkAssuming({logic.getTerm_false()}), s_False);
    // The preceding unsat answers must not linger. With a false, b is forced to true while c stays
    // free, so only b has a value to test.
    EXPECT_EQ(s.checkAssuming({no(a)}), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, {no(a)}));
    EXPECT_EQ(s.getTermValue(b), l_True);
}

TEST_F(AssumingTest, UserFramesAreUnchangedAndFrameIdsNeverReused) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    s.push();
    s.insertFormula(no(a));
    FrameIndex const userId = s.getFrameId(1);
    // The user frame holds (not a), so assuming (not b) contradicts (a or b) in the frame below.
    EXPECT_EQ(s.checkAssuming({no(b)}), s_False);
    EXPECT_EQ(s.getAssertionLevel(), 1u);
    EXPECT_EQ(s.getFrameId(1), userId);
    EXPECT_FALSE(s.isFrameUnsat(1));
    EXPECT_EQ(s.getAssertionsAtLevel(1).size(), 1);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_EQ(s.getTermValue(b), l_True);
    // The user's pop closes the user's frame.
    EXPECT_TRUE(s.pop());
    // Only the base frame is left, and pop reports false instead of removing it.
    EXPECT_FALSE(s.pop());
    s.push();
    // The check under assumptions used up the id after userId. If userId were 1, the assumption
    // frame would have had 2 and this new frame must get at least 3.
    EXPECT_GT(s.getFrameId(1), userId + 1);
    // The assumption frame's variable is gone for good: the new frame has a
    // variable of its own.
    EXPECT_NE(s.getFrameTerm(s.getFrameId(1)), s.getFrameTerm(userId + 1));
    s.insertFormula(no(b));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
}

TEST_F(AssumingTest, AnUnsatStackStaysUnsatAndIsNotBlamedOnTheAssumptions) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    s.push();
    s.insertFormula(no(a));
    s.insertFormula(no(b));
    // The conflict lies between (a or b) and the two negations in frame 1; c plays no part. Frame
    // 1 is therefore marked unsat, while frame 0, satisfiable alone, is not. After the pop the
    // same assumption succeeds.
    EXPECT_EQ(s.checkAssuming({c}), s_False);
    EXPECT_FALSE(s.isFrameUnsat(0));
    EXPECT_TRUE(s.isFrameUnsat(1));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_EQ(s.checkAssuming({}), s_False);
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.checkAssuming({c}), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, {c}));
}

TEST_F(AssumingTest, ContradictionFoundByPreprocessingIsTheAssumptionsAlone) {
    MainSolver& s = make();
    s.insertFormula(a);
    // a is substituted by true below, so (not a) becomes false before search.
    EXPECT_EQ(s.checkAssuming({no(a)}), s_False);
    EXPECT_FALSE(s.isFrameUnsat(0));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_EQ(s.getTermValue(a), l_True);
}

TEST(MainSolverAssuming, BadAssumptionsAreRefusedBeforeAnythingChanges) {
    Logic logic(Logic_t::QF_UF);
    SMTConfig config;
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const x = logic.mkVar(u, "x");
    PTRef const p = logic.mkBoolVar("p");
    MainSolver s(logic, config, "s");
    s.insertFormula(p);
    struct Case {
        vec<PTRef> assumptions;
        char const* message;
    };
    Case const cases[] = {
        {{x}, "Assumption sort must be Bool, got U"},
        {{logic.mkNot(p), x}, "Assumption sort must be Bool, got U"},
        {{PTRef::Undef}, "Assumption is not a term"},
        {{p, PTRef{0x10000000}}, "Assumption is not a term"}, // past the end of the store
    };
    // One solver serves all the cases, so a trace left by one would show in the next. Two cases
    // put a valid Bool literal before the bad entry, so the whole list has to be examined before a
    // frame is opened or a check is counted.
    for (Case const& k : cases) {
        try {
            s.checkAssuming(k.assumptions);
            ADD_FAILURE() << "no exception for " << k.message;
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
        EXPECT_EQ(s.getAssertionLevel(), 0u);
        EXPECT_EQ(s.getCheckCount(), 0);
        EXPECT_EQ(s.getInsertedFormulasCount(), 1u);
    }
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
}

// A check that fails: the assumption frame must be closed all the same.
class ThrowingSolver : public MainSolver {
public:
    using MainSolver::MainSolver;
    // Starts true so that the first check throws; the test then clears it to let the same solver
    // give a real answer.
    bool fail = true;
    sstat check() override {
        if (fail) throw std::runtime_error("check failed");
        return MainSolver::check();
    }
};

TEST(MainSolverAssuming, FrameIsClosedWhenTheCheckThrows) {
    Logic logic(Logic_t::QF_BOOL);
    SMTConfig config;
    PTRef const a = logic.mkBoolVar("a");
    ThrowingSolver s(logic, config, "s");
    s.insertFormula(a);
    // The exception must reach the caller with its own type. If (not a) stayed behind, the level
    // would be 1 and the later plain check would be unsat against the inserted a.
    EXPECT_THROW(s.checkAssuming({logic.mkNot(a)}), std::runtime_error);
    EXPECT_EQ(s.getAssertionLevel(), 0u);
    EXPECT_EQ(s.getCurrentAssertions().size(), 1);
    s.fail = false;
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
}

// ---- random runs against brute force ----

struct AssumingRunParams {
    // Used as the test name suffix by the generator at the end, so it must be unique and made of
    // characters that GoogleTest allows in names.
    const char* name;
    int proofs;      // ":produce-unsat-cores"
    int incremental; // ":incremental", -1 unset
};

class RandomAssumingRunTest : public ::testing::TestWithParam<AssumingRunParams> {};

// Random insertions, pushes, pops, checks and checks under random literals
// over five variables. Every answer is compared with brute force; after a
// check under literals the stack must read as before, and every sat answer's
// model must satisfy the assertions and the literals.
TEST_P(RandomAssumingRunTest, AnswersMatchBruteForceAndAssumptionsAreNotKept) {
    AssumingRunParams const& params = GetParam();
    int assumingChecks = 0;
    int unsats = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        Logic logic(Logic_t::QF_BOOL);
        SMTConfig config;
        // Options are set before the solver is constructed from config.
        if (params.proofs) setIntOption(config, SMTConfig::o_produce_unsat_cores, 1);
        if (params.incremental >= 0) setIntOption(config, SMTConfig::o_incremental, params.incremental);
        RandomBoolFormulas gen(logic, seed, 5);
        MainSolver s(logic, config, "r");
        // Mirror of the solver's stack. Entry 0 is the base level and is never popped.
        std::vector<std::vector<PTRef>> frames(1);
        for (int step = 0; step < 40; step++) {
            std::vector<PTRef> all;
            for (auto const& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
            int const action = gen.pick(12);
            if (action < 4) {
                PTRef const f = gen.formula(2);
                s.insertFormula(f);
                frames.back().push_back(f);
            } else if (action == 4) {
                s.push();
                frames.emplace_back();
            } else if (action == 5) {
                // The expected result is computed before the mirror shrinks: with only the base
                // entry left, pop must return false and both stacks stay as they are.
                EXPECT_EQ(s.pop(), frames.size() > 1);
                if (frames.size() > 1) frames.pop_back();
            } else if (action == 6) {
                ASSERT_EQ(s.check(), bruteForceSat(logic, gen.vars, all) ? s_True : s_False)
                    << "seed " << seed << " step " << step;
                if (s.getStatus() == s_True) {
                    ASSERT_TRUE(test::modelSatisfiesAssertions(s, all));
                }
            } else {
                vec<PTRef> literals;
                // The literals go into a copy, so all and frames keep only what was really
                // inserted.
                std::vector<PTRef> withLiterals = all;
                for (int n = gen.pick(4); n > 0; n--) {
                    PTRef const l = gen.literal();
                    literals.push(l);
                    withLiterals.push_back(l);
                }
                bool const expected = bruteForceSat(logic, gen.vars, withLiterals);
                std::size_t const level = s.getAssertionLevel();
                int const count = s.getCurrentAssertions().size();
                sstat const r = s.checkAssuming(literals);
                assumingChecks++;
                ASSERT_EQ(r, expected ? s_True : s_False) << "seed " << seed << " step " << step;
                ASSERT_EQ(s.getAssertionLevel(), level);
                ASSERT_EQ(s.getCurrentAssertions().size(), count);
                // An unsat answer has no model to test, so the step ends here.
                if (!expected) {
                    unsats++;
                    continue;
                }
                ASSERT_TRUE(test::modelSatisfiesAssertions(s, withLiterals)) << "seed " << seed << " step " << step;
            }
        }
        // The last word: the assertions alone, without any literal.
        std::vector<PTRef> all;
        for (auto const& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
        ASSERT_EQ(s.check(), bruteForceSat(logic, gen.vars, all) ? s_True : s_False) << "seed " << seed;
    }
    // Guards against a run that proves little: there must be more than 20 unsat answers and, by
    // the last line, more than 20 sat ones under literals.
    EXPECT_GT(assumingChecks, 200);
    EXPECT_GT(unsats, 20);
    EXPECT_LT(unsats, assumingChecks - 20);
}

INSTANTIATE_TEST_SUITE_P(Modes, RandomAssumingRunTest,
                         ::testing::Values(AssumingRunParams{"Default", 0, -1},
                                           AssumingRunParams{"NotIncremental", 0, 0},
                                           AssumingRunParams{"WithProof", 1, -1}),
                         [](::testing::TestParamInfo<AssumingRunParams> const& info) { return info.param.name; });

} // namespace
} // namespace tallisk::testing
