/*
 * Drives MainSolver through its public interface and pins down its answers, frame bookkeeping,
 * term values, models, query dumps and error texts. Many tests share a fixture that owns the
 * logic, the configuration and the solver: a test sets options first, then builds the solver,
 * inserts formulas, pushes and pops frames, and calls check before it reads values. The dump tests
 * work with captured output streams and scratch directories. One test plugs in a theory that
 * throws on demand, and the closing parameterized run compares random sequences of calls with a
 * brute-force answer. Messages are compared literally, so rewording one in the solver breaks a
 * test here.
 */
#include "MainSolverTestSupport.h"

#include "foundation/Exceptions.h"
#include "solver/MainSolver.h"
#include "solver/model/Model.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tallisk::testing {
namespace {

// A QF_BOOL solver with variables a, b, c; options are set before the
// solver is made.
class BoolSolverTest : public ::testing::Test {
protected:
    // The order of declaration matters: the variables are made from logic, and solver, declared
    // last, is destroyed first, while the logic and configuration it was given still exist.
    Logic logic{Logic_t::QF_BOOL};
    SMTConfig config;
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    std::unique_ptr<MainSolver> solver;

    // Replaces the solver of an earlier call, so a reference returned by that call dangles
    // afterwards. The name shows up in the time-queries output.
    MainSolver& make(std::string const& name = "s") {
        solver = std::make_unique<MainSolver>(logic, config, name);
        return *solver;
    }
};

// ---- construction ----

TEST(MainSolverConstruction, LogicCodesWithoutTheoryAreRefused) {
    {
        // UNDEF is told apart from the codes in the loop below: it raises an ApiException with a
        // text of its own, they raise a std::logic_error.
        Logic logic(Logic_t::UNDEF);
        SMTConfig config;
        try {
            MainSolver s(logic, config, "s");
            FAIL() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Error in creating reasoning engine: Engine type not specified");
        }
    }
    for (Logic_t code : {Logic_t::EMPTY, Logic_t::QF_BV, Logic_t::QF_NIA, Logic_t::QF_UFBV, Logic_t::QF_AXDIFF}) {
        Logic logic(code);
        SMTConfig config;
        try {
            MainSolver s(logic, config, "s");
            // FAIL returns from the test, so the first code that is accepted ends the loop; the
            // code is printed to tell which one it was.
            FAIL() << "no exception for code " << static_cast<int>(code);
        } catch (std::logic_error const& e) {
            EXPECT_STREQ(e.what(), "Unreachable code - error in logic selection");
        }
    }
}

TEST_F(BoolSolverTest, ConstructionFreezesStructuralOptions) {
    const char* msg = nullptr;
    // Setting the option to 1 and back to 0 first shows that it can be changed before
    // construction. The refusal after make() therefore comes from the freeze, not from the option
    // or the value.
    EXPECT_TRUE(config.setOption(SMTConfig::o_produce_proofs, SMTOption(1), msg));
    config.setOption(SMTConfig::o_produce_proofs, SMTOption(0), msg);
    make();
    EXPECT_TRUE(config.options_frozen);
    EXPECT_FALSE(config.setOption(SMTConfig::o_produce_proofs, SMTOption(1), msg));
    EXPECT_STREQ(msg, "Option cannot be changed at this point");
}

// ---- frames ----

TEST_F(BoolSolverTest, FreshSolverIsSatAndAtLevelZero) {
    MainSolver& s = make();
    EXPECT_EQ(s.getAssertionLevel(), 0u);
    EXPECT_EQ(s.getStatus(), s_Undef);
    // Frame 0 cannot be popped: pop answers false and the level stays at 0 instead of wrapping
    // around.
    EXPECT_FALSE(s.pop());
    EXPECT_EQ(s.getAssertionLevel(), 0u);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // The numeric form of s_True is 1; the overflow test further down expects 2 for s_Error.
    EXPECT_EQ(s.check().getValue(), 1);
    EXPECT_EQ(s.getStatus(), s_True);
}

TEST_F(BoolSolverTest, FrameIdsAndVariablesAreNeverReused) {
    MainSolver& s = make();
    s.push();
    EXPECT_EQ(s.getAssertionLevel(), 1u);
    // getFrameId takes a level, getFrameTerm takes an id. The two agree only until a frame is
    // popped: after push, pop, push the level is 1 again, but its frame has id 2.
    EXPECT_EQ(s.getFrameId(1), 1u);
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.getAssertionLevel(), 0u);
    s.push();
    EXPECT_EQ(s.getFrameId(1), 2u);
    // The term of the closed frame 1 can still be asked for, and it differs from the one of the
    // open frame 2.
    EXPECT_EQ(logic.pp(s.getFrameTerm(1)), ".frame1");
    EXPECT_EQ(logic.pp(s.getFrameTerm(2)), ".frame2");
    // Frame 0 has no variable of its own; its term is the constant true.
    EXPECT_EQ(s.getFrameTerm(0), logic.getTerm_true());
    int v = -1;
    // The frame's variable is known to the SAT side and frozen from the push on, before any check
    // has run.
    EXPECT_TRUE(s.getTermMapper().peekVar(s.getFrameTerm(2), v));
    EXPECT_TRUE(s.getTermMapper().isFrozen(v));
}

TEST_F(BoolSolverTest, CallerSymbolNamedLikeAFrameVariableIsNotTheFrameVariable) {
    // Made before the solver, so the name .frame1 is already taken when the first push needs a
    // frame variable.
    PTRef const user = logic.mkBoolVar(".frame1");
    MainSolver& s = make();
    s.insertFormula(user);
    s.push();
    EXPECT_NE(s.getFrameTerm(1), user);
    s.insertFormula(a);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(user), l_True);
    EXPECT_TRUE(s.pop());
    s.push();
    // The caller's symbol stays asserted in frame 0 throughout. Closing frame 1 must still drop
    // its assertion a, so the opposite literal is satisfiable in the next frame.
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // A second solver over the same logic gets frame variables of its own.
    MainSolver other(logic, config, "other");
    other.push();
    EXPECT_NE(other.getFrameTerm(1), s.getFrameTerm(1));
    EXPECT_NE(other.getFrameTerm(1), user);
}

TEST_F(BoolSolverTest, NamesGivenInAFrameAreForgottenAtItsPop) {
    for (int global : {0, 1}) {
        Logic lg(Logic_t::QF_BOOL);
        SMTConfig cfg;
        if (global) setIntOption(cfg, SMTConfig::o_global_declarations, 1);
        PTRef const x = lg.mkBoolVar("x");
        MainSolver s(lg, cfg, "s");
        s.getTermNames().insert("base", x);
        s.push();
        // Both names label the same term x. The pop thus has to forget by the frame in which a
        // name was given, not by the term; with global declarations it forgets neither.
        s.getTermNames().insert("inner", x);
        EXPECT_TRUE(s.pop());
        EXPECT_TRUE(s.getTermNames().contains("base"));
        EXPECT_EQ(s.getTermNames().contains("inner"), global == 1) << "global " << global;
    }
}

TEST_F(BoolSolverTest, StoppedSolverAnswersUndefined) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    // The disjunction is satisfiable, so the undefined answer can come only from this request. It
    // is made before check starts, hence check must not clear it on entry, and an undefined answer
    // must not mark frame 0 unsat.
    s.stop();
    EXPECT_EQ(s.check(), s_Undef);
    EXPECT_EQ(s.getStatus(), s_Undef);
    EXPECT_FALSE(s.isFrameUnsat(0));
}

TEST_F(BoolSolverTest, InsertRecordsFormulasPerFrame) {
    MainSolver& s = make();
    s.insertFormula(a);
    s.insertFormula(logic.mkOr(b, c));
    s.push();
    s.insertFormula(logic.mkNot(c));
    EXPECT_EQ(s.getInsertedFormulasCount(), 3u);
    ASSERT_EQ(s.getAssertionsAtLevel(0).size(), 2);
    EXPECT_EQ(s.getAssertionsAtLevel(0)[0], a);
    EXPECT_EQ(s.getAssertionsAtLevel(1)[0], logic.mkNot(c));
    // Levels and frame ids beyond the stack are refused, not read.
    for (auto const& ask : std::vector<std::function<void()>>{[&] { s.getAssertionsAtLevel(2); },
                                                              [&] { s.isFrameUnsat(2); }, [&] { s.getFrameId(5); }}) {
        try {
            ask();
            // ADD_FAILURE does not leave the test as FAIL would, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Assertion level out of range");
        }
    }
    // One push on a fresh solver makes the ids 0 and 1, so 2 is the first one out of range. Ids
    // have a message of their own, apart from the one for levels.
    try {
        s.getFrameTerm(2);
        ADD_FAILURE() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Frame id out of range");
    }
    // The assertions are listed from frame 0 upwards, so the formula of the pushed frame comes
    // last.
    vec<PTRef> const all = s.getCurrentAssertions();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[2], logic.mkNot(c));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_True);
    EXPECT_EQ(s.getTermValue(c), l_False);
    EXPECT_EQ(s.getTermValue(logic.mkNot(c)), l_True);
    // The value of b is forced: c is false, and (or b c) then needs b. Only forced values are
    // compared, since the solver is free to choose the others.
    EXPECT_EQ(s.getTermValue(b), l_True);
}

TEST(MainSolverInsert, NonBooleanAssertionIsRefused) {
    Logic logic(Logic_t::QF_UF);
    SMTConfig config;
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const x = logic.mkVar(u, "x");
    MainSolver s(logic, config, "s");
    try {
        s.insertFormula(x);
        FAIL() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Top-level assertion sort must be Bool, got U");
    }
    for (PTRef bad : {PTRef::Undef, PTRef{0x10000000}}) { // undefined, past the end of the store
        try {
            s.insertFormula(bad);
            FAIL() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Top-level assertion is not a term");
        }
    }
    // The two bad references differ for value queries: the undefined one simply has no value, the
    // one past the end of the store throws.
    EXPECT_EQ(s.getTermValue(PTRef::Undef), l_Undef);
    EXPECT_THROW(s.getTermValue(PTRef{0x10000000}), ApiException);
    // The refused insertions leave no trace: neither the count nor frame 0 has grown, and the
    // solver still answers sat.
    EXPECT_EQ(s.getInsertedFormulasCount(), 0u);
    EXPECT_EQ(s.getAssertionsAtLevel(0).size(), 0);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
}

TEST_F(BoolSolverTest, ContradictionInBaseFrameIsInheritedByPushedFrames) {
    MainSolver& s = make();
    s.insertFormula(a);
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_EQ(s.getStatus(), s_False);
    EXPECT_TRUE(s.isFrameUnsat(0));
    s.push();
    // The new frame counts as unsat at once, without a check, because it contains everything below
    // it.
    EXPECT_TRUE(s.isFrameUnsat(1));
    s.insertFormula(b);
    // A check whose answer is already known from a lower frame still counts as a check.
    int const checks = s.getCheckCount();
    EXPECT_EQ(s.check(), s_False);
    EXPECT_EQ(s.getCheckCount(), checks + 1);
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_False);
}

TEST_F(BoolSolverTest, PoppingTheConflictingFrameRestoresSat) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    s.push();
    s.insertFormula(logic.mkNot(a));
    s.insertFormula(logic.mkNot(b));
    EXPECT_EQ(s.check(), s_False);
    // Frame 0 holds only (or a b), which is satisfiable alone. The mark therefore starts at level
    // 1, and a frame pushed on top inherits it.
    EXPECT_FALSE(s.isFrameUnsat(0));
    EXPECT_TRUE(s.isFrameUnsat(1));
    s.push();
    EXPECT_TRUE(s.isFrameUnsat(2));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    EXPECT_TRUE(s.pop());
    // Two pops remove the empty frame and the one with the conflict; the unsat mark must go with
    // them.
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_TRUE(s.getTermValue(a) == l_True || s.getTermValue(b) == l_True);
    // The closed frame's clauses are inert: the same literals again in a
    // new frame are decided afresh.
    s.push();
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // With a false, (or a b) from frame 0 forces b, so both values are determined.
    EXPECT_EQ(s.getTermValue(a), l_False);
    EXPECT_EQ(s.getTermValue(b), l_True);
}

TEST_F(BoolSolverTest, ConflictFromSearchMarksOnlyTheFramesInvolved) {
    MainSolver& s = make();
    // Unsat only through search (no top-level fact decides it).
    s.insertFormula(logic.mkOr(a, b));
    s.push();
    s.insertFormula(logic.mkOr(c, a));
    s.push();
    // The first two clauses rule out a, the third then rules out b, and (or a b) in frame 0
    // rejects what is left. The conflict uses frames 0 and 2 but not (or c a) in frame 1. Only
    // level 2 is marked, because the frames below it are satisfiable together.
    s.insertFormula(logic.mkOr(logic.mkNot(a), b));
    s.insertFormula(logic.mkOr(logic.mkNot(a), logic.mkNot(b)));
    s.insertFormula(logic.mkOr(a, logic.mkNot(b)));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_FALSE(s.isFrameUnsat(0));
    EXPECT_FALSE(s.isFrameUnsat(1));
    EXPECT_TRUE(s.isFrameUnsat(2));
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
}

TEST_F(BoolSolverTest, EmptyFramesBetweenDoNotShiftTheFramesMarkedUnsat) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    s.push(); // 1, empty
    s.push(); // 2
    s.insertFormula(logic.mkOr(c, a));
    s.push(); // 3, empty
    s.push(); // 4
    s.insertFormula(logic.mkOr(logic.mkNot(a), b));
    s.insertFormula(logic.mkOr(logic.mkNot(a), logic.mkNot(b)));
    s.insertFormula(logic.mkOr(a, logic.mkNot(b)));
    s.push(); // 5, empty
    EXPECT_EQ(s.check(), s_False);
    // Formulas sit in frames 0, 2 and 4 only. Counting just the frames with formulas would place
    // the conflict at number 2; it has to be reported at level 4, and the empty frame 5 inherits
    // it.
    for (std::size_t level = 0; level <= 3; level++) EXPECT_FALSE(s.isFrameUnsat(level)) << level;
    EXPECT_TRUE(s.isFrameUnsat(4));
    EXPECT_TRUE(s.isFrameUnsat(5));
    EXPECT_TRUE(s.pop());
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // A closed frame with clauses stays inert under many empty frames.
    s.push();
    // These two literals contradict (or c a), which is still asserted in frame 2.
    s.insertFormula(logic.mkNot(c));
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    for (int i = 0; i < 1000; i++) s.push();
    // Here (or c a) forces a. If the (not a) of the closed frame were still in force anywhere
    // below the thousand empty frames, the answer would be unsat.
    s.insertFormula(logic.mkNot(c));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_True);
}

TEST_F(BoolSolverTest, SubstitutionsOfAClosedOrRedoneFrameAreForgotten) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, c));
    EXPECT_EQ(s.check(), s_True);
    s.push();
    s.insertFormula(logic.mkEq(b, c));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(s.pop());
    // b = c is gone: b and not c hold together.
    s.push();
    s.insertFormula(b);
    // Were b still replaced by c, the two assertions would read c and (not c) and the answer would
    // be unsat. With c false, (or a c) from frame 0 then forces a.
    s.insertFormula(logic.mkNot(c));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_True);
    // A key learnt below wins over the same key learnt above.
    s.push();
    s.insertFormula(logic.mkEq(b, a));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    s.push();
    // From two frames below, b is true and c is false, so this clause cannot hold. The equation
    // learnt in between must not hide the value of b.
    s.insertFormula(logic.mkOr(logic.mkNot(b), c));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    EXPECT_TRUE(s.pop());
    EXPECT_TRUE(s.pop());
    // The top frame preprocessed again replaces what it learnt before.
    s.push();
    s.insertFormula(logic.mkEq(a, b));
    EXPECT_EQ(s.check(), s_True);
    // Frame 0 has only (or a c) left to offer. The check above has already processed this frame
    // with a = b; adding (not b) now makes a false as well, and (or a c) then forces c.
    s.insertFormula(logic.mkNot(b));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_False);
    EXPECT_EQ(s.getTermValue(c), l_True);
}

TEST_F(BoolSolverTest, FalseAfterPreprocessingIsAnsweredWithoutSearch) {
    MainSolver& s = make();
    s.insertFormula(b);
    s.push();
    // The conjunction contradicts itself: a = b with a true makes b true, against (not b). It
    // needs nothing from frame 0, which must stay unmarked, while the empty frame pushed on top
    // inherits the mark.
    s.insertFormula(logic.mkAnd(vec<PTRef>{logic.mkEq(a, b), a, logic.mkNot(b)}));
    s.push();
    EXPECT_EQ(s.check(), s_False);
    EXPECT_FALSE(s.isFrameUnsat(0));
    EXPECT_TRUE(s.isFrameUnsat(1));
    EXPECT_TRUE(s.isFrameUnsat(2));
}

TEST_F(BoolSolverTest, ContradictionIsFoundWithAndWithoutSubstitutions) {
    for (int subst : {-1, 0, 1}) {
        Logic lg(Logic_t::QF_BOOL);
        SMTConfig cfg;
        // A value of -1 leaves the option unset, so the default is tried as well as both explicit
        // settings.
        if (subst >= 0) setIntOption(cfg, SMTConfig::o_do_substitutions, subst);
        PTRef const x = lg.mkBoolVar("x");
        PTRef const y = lg.mkBoolVar("y");
        MainSolver s(lg, cfg, "s");
        s.insertFormula(lg.mkAnd(vec<PTRef>{lg.mkEq(x, y), x, lg.mkNot(y)}));
        EXPECT_EQ(s.check(), s_False) << "do-substitutions " << subst;
    }
}

TEST_F(BoolSolverTest, SubstitutionsLearntBelowRewriteLaterFrames) {
    MainSolver& s = make();
    s.insertFormula(a);
    s.insertFormula(logic.mkEq(b, c));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // The fact a and the equation b = c give frame 0 substitutions of its own, found at index 0.
    ASSERT_GE(s.getPreprocessor().getSubstitutions().size(), 1u);
    EXPECT_GT(s.getPreprocessor().getSubstitutions()[0].getSize(), 0);
    s.push();
    // With a true, this clause forces b to be false, and b = c carries that over to c. Values must
    // come out right also for variables that a substitution has replaced.
    s.insertFormula(logic.mkOr(logic.mkNot(a), logic.mkNot(b)));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_True);
    EXPECT_EQ(s.getTermValue(b), l_False);
    EXPECT_EQ(s.getTermValue(c), l_False);
    // The frame has been checked already; the added c contradicts the value just forced, so its
    // earlier sat answer must not be reused.
    s.insertFormula(c);
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // The pop has also closed the preprocessor's frame for the popped level, leaving the one of
    // frame 0.
    EXPECT_EQ(s.getPreprocessor().getInternalFrameCount(), 1u);
}

TEST_F(BoolSolverTest, FormulaInsertedIntoPreprocessedFrameIsPreprocessedAgain) {
    MainSolver& s = make();
    s.insertFormula(logic.mkOr(a, b));
    s.push();
    s.insertFormula(logic.mkOr(logic.mkNot(a), c));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    s.pop();
    // Frame 0 was preprocessed by the check above, when a frame lay on top of it. The next check
    // has to take this new formula into account: (or a b) with b false forces a, and adding (not
    // a) afterwards leaves no solution.
    s.insertFormula(logic.mkNot(b));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_True);
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_False);
}

TEST_F(BoolSolverTest, PushesWithoutCheckOpenNoInternalFrame) {
    MainSolver& s = make();
    s.push();
    s.push();
    // The solver's frames are counted at the push, giving 3 for two pushes on the base frame. The
    // preprocessor's internal frames lag behind until a check needs them, so that count is still
    // 1.
    EXPECT_EQ(s.getPreprocessor().getSolverFrameCount(), 3u);
    EXPECT_EQ(s.getPreprocessor().getInternalFrameCount(), 1u);
    s.pop();
    s.pop();
    EXPECT_EQ(s.getPreprocessor().getSolverFrameCount(), 1u);
    s.push();
    s.insertFormula(a);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // The check has preprocessed the pushed frame, which now has an internal frame beside that of
    // frame 0. Popping it must close both.
    EXPECT_EQ(s.getPreprocessor().getInternalFrameCount(), 2u);
    s.pop();
    EXPECT_EQ(s.getPreprocessor().getInternalFrameCount(), 1u);
}

TEST_F(BoolSolverTest, IncrementalOptionValuesAllAnswerCorrectly) {
    for (int inc : {-1, 0, 1, 2}) {
        Logic lg(Logic_t::QF_BOOL);
        SMTConfig cfg;
        if (inc >= 0) setIntOption(cfg, SMTConfig::o_incremental, inc);
        PTRef const x = lg.mkBoolVar("x");
        PTRef const y = lg.mkBoolVar("y");
        MainSolver s(lg, cfg, "s");
        // These two clauses force y whatever x is. The next two demand both x and (not x) once y
        // is true, so the second check is unsat. It follows a sat answer without any pop and must
        // be right for each value of the option.
        s.insertFormula(lg.mkOr(x, y));
        s.insertFormula(lg.mkOr(lg.mkNot(x), y));
        EXPECT_EQ(s.check(), s_True) << "incremental " << inc;
        EXPECT_TRUE(test::modelSatisfiesAssertions(s)) << "incremental " << inc;
        EXPECT_EQ(s.getTermValue(y), l_True);
        s.insertFormula(lg.mkOr(lg.mkNot(y), x));
        s.insertFormula(lg.mkOr(lg.mkNot(y), lg.mkNot(x)));
        EXPECT_EQ(s.check(), s_False) << "incremental " << inc;
    }
}

// ---- results ----

TEST_F(BoolSolverTest, TermValueOfUnknownTermsIsUndefined) {
    MainSolver& s = make();
    s.insertFormula(a);
    EXPECT_EQ(s.getTermValue(b), l_Undef); // no SAT variable
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(a), l_True);
    // b occurs in no assertion, so even a sat answer gives it no value; callers have to expect
    // l_Undef after sat too.
    EXPECT_EQ(s.getTermValue(b), l_Undef);
    // A variable created after the last satisfiable search has no value yet.
    s.insertFormula(logic.mkOr(b, c));
    // Brings the new formula in without searching, so nothing is decided yet. The values at hand
    // still stem from the earlier sat answer, which knew nothing of c.
    ASSERT_EQ(s.simplifyFormulas(), s_Undef);
    EXPECT_EQ(s.getTermValue(c), l_Undef);
}

TEST(MainSolverResults, TermValueOfNonBooleanTermIsUndefined) {
    Logic logic(Logic_t::QF_UF);
    SMTConfig config;
    SRef const u = logic.declareUninterpretedSort("U");
    PTRef const x = logic.mkVar(u, "x");
    MainSolver s(logic, config, "s");
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getTermValue(x), l_Undef);
}

TEST_F(BoolSolverTest, ModelNeedsOptionAndSatState) {
    {
        MainSolver& s = make();
        try {
            s.getModel();
            FAIL() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Model cannot be created if solver is not in SAT state");
        }
        s.insertFormula(logic.mkAnd(a, logic.mkNot(b)));
        EXPECT_EQ(s.check(), s_True);
        std::unique_ptr<Model> model = s.getModel();
        // The formula leaves just one choice for each variable, so both evaluations are
        // determined.
        EXPECT_EQ(model->evaluate(a), logic.getTerm_true());
        EXPECT_EQ(model->evaluate(b), logic.getTerm_false());
        EXPECT_TRUE(test::modelSatisfiesAssertions(s));
        s.insertFormula(b);
        EXPECT_EQ(s.check(), s_False);
        // After the unsat answer no new model is given, although an earlier check was sat.
        EXPECT_THROW(s.getModel(), ApiException);
    }
    {
        Logic lg(Logic_t::QF_BOOL);
        SMTConfig cfg;
        setIntOption(cfg, SMTConfig::o_produce_models, 0);
        MainSolver s(lg, cfg, "s");
        // The last answer is sat, which is the state the first block asks for, so the exception
        // can be due only to the option.
        EXPECT_EQ(s.check(), s_True);
        try {
            s.getModel();
            FAIL() << "no exception";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Producing models is not enabled");
        }
    }
}

// The shared model check must fail, naming the formula, whenever a formula
// is not true in the model, and without a sat answer.
TEST_F(BoolSolverTest, ModelCheckReportsTheViolatedFormula) {
    MainSolver& s = make();
    s.insertFormula(a);
    ::testing::AssertionResult const before = test::modelSatisfiesAssertions(s);
    EXPECT_FALSE(before);
    // No check has run yet, so the helper must refuse before it looks at any formula.
    EXPECT_STREQ(before.message(), "the last answer is not sat");
    ASSERT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, {a, logic.mkOr(a, b)}));
    ::testing::AssertionResult const r = test::modelSatisfiesAssertions(s, {a, logic.mkNot(a), b});
    EXPECT_FALSE(r);
    // The formula a holds and passes, so the message names the second one of the list, together
    // with the value it has in the model. The b behind it is not mentioned.
    EXPECT_EQ(std::string(r.message()), "model violates asserted formula " + logic.pp(logic.mkNot(a)) + " (value " +
                                            logic.pp(logic.getTerm_false()) + ")");
    s.insertFormula(logic.mkNot(a));
    ASSERT_EQ(s.check(), s_False);
    EXPECT_FALSE(test::modelSatisfiesAssertions(s));
}

TEST_F(BoolSolverTest, ProofPrintingNeedsAProof) {
    MainSolver& s = make();
    s.insertFormula(a);
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_False);
    try {
        // The answer is unsat, but nothing asked for proofs before the solver was made, so there
        // is none to print.
        s.printResolutionProofSMT2();
        FAIL() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Proofs are not tracked");
    }
}

TEST_F(BoolSolverTest, TimeQueriesPrintsAccumulatedTime) {
    setIntOption(config, SMTConfig::o_time_queries, 1);
    MainSolver& s = make("s");
    ::testing::internal::CaptureStdout();
    s.check();
    s.check();
    std::string const out = ::testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The first line shows a time of zero. The search from position 1 then finds the line
    // of the second check, whose time is not compared since it depends on the machine.
    EXPECT_EQ(out.rfind("; s query time so far: 0.000000\n", 0), 0u) << out;
    std::size_t const second = out.find("; s query time so far: ", 1);
    EXPECT_NE(second, std::string::npos) << out;
}

TEST_F(BoolSolverTest, QueryDumpListsFramesWithPush) {
    MainSolver& s = make();
    s.insertFormula(a);
    s.push();
    s.insertFormula(logic.mkOr(b, c));
    std::ostringstream out;
    s.printCurrentAssertionsAsQuery(out);
    std::string const text = out.str();
    std::ostringstream header;
    logic.dumpHeaderToFile(header);
    std::ostringstream f0;
    // The expected text is put together from the logic's own dump functions. The test thus fixes
    // the order of the parts and the (push 1) between the frames, not how a single formula is laid
    // out.
    logic.dumpFormulaToFile(f0, a, false, true);
    std::ostringstream f1;
    logic.dumpFormulaToFile(f1, logic.mkOr(b, c), false, true);
    std::ostringstream trailer;
    logic.dumpChecksatToFile(trailer);
    EXPECT_EQ(text, header.str() + f0.str() + "(push 1)\n" + f1.str() + trailer.str());
    EXPECT_NE(trailer.str().find("(check-sat)"), std::string::npos);
}

struct DumpNameCase {
    const char* name;      // ":dump-query-name", null when unset
    const char* outputDir; // ":output-dir", null when unset
    const char* expected;  // after three checks
};

class QueryDumpNameTest : public ::testing::TestWithParam<DumpNameCase> {};

TEST_P(QueryDumpNameTest, NameFollowsOptions) {
    DumpNameCase const& tc = GetParam();
    Logic logic(Logic_t::QF_BOOL);
    SMTConfig config;
    if (tc.name != nullptr) setTextOption(config, SMTConfig::o_dump_query_name, tc.name);
    if (tc.outputDir != nullptr) setTextOption(config, SMTConfig::o_output_dir, tc.outputDir);
    MainSolver s(logic, config, "s");
    // The number in the file name follows the checks, so three of them give the suffix -3. The
    // name is asked for directly; this test does not switch dumping on.
    for (int i = 0; i < 3; i++) s.check();
    EXPECT_EQ(s.queryDumpFileName(), tc.expected);
}

// With an output directory only the last component of the name is kept: q/a and out give
// out/a-3.smt2. With none, or an empty one, the name keeps its own directory. Without a name the
// result is empty, even if a directory is set.
INSTANTIATE_TEST_SUITE_P(Cases, QueryDumpNameTest,
                         ::testing::Values(DumpNameCase{"q/a", "out", "out/a-3.smt2"},
                                           DumpNameCase{"q/a", nullptr, "q/a-3.smt2"},
                                           DumpNameCase{"q/a", "", "q/a-3.smt2"},
                                           DumpNameCase{"a", "out", "out/a-3.smt2"}, DumpNameCase{nullptr, "out", ""}));

// A scratch directory removed with its files at the end of the test.
class ScratchDir {
    std::string path;
    std::vector<std::string> files;

public:
    ScratchDir() {
        // mkdtemp overwrites the X characters in place, hence a writable array and not a pointer
        // to a literal. On failure the path stays empty, which the tests check through dir()
        // before they use it.
        char templ[] = "/tmp/tallisk-dumpXXXXXX";
        char* p = mkdtemp(templ);
        if (p != nullptr) path = p;
    }
    ~ScratchDir() {
        // The files go first, since rmdir removes only an empty directory. A file that was not
        // registered through file() would keep the directory alive. Registered names that were
        // never written do no harm, because the result of remove is ignored.
        for (auto const& f : files) std::remove(f.c_str());
        if (!path.empty()) rmdir(path.c_str());
    }
    std::string const& dir() const { return path; }
    // Registers the name for removal and gives its full path; it does not create the file.
    std::string file(std::string const& name) {
        files.push_back(path + "/" + name);
        return files.back();
    }
};

TEST_F(BoolSolverTest, DumpQueryWritesTheNamedFileAtEachCheck) {
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir().empty());
    std::string const first = scratch.file("q-1.smt2");
    std::string const second = scratch.file("q-2.smt2");
    setIntOption(config, SMTConfig::o_dump_query, 1);
    // The directory part of this name must give way to the output directory: nothing creates a
    // directory called elsewhere.
    setTextOption(config, SMTConfig::o_dump_query_name, "elsewhere/q");
    setTextOption(config, SMTConfig::o_output_dir, scratch.dir().c_str());
    MainSolver& s = make();
    s.insertFormula(a);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    s.insertFormula(logic.mkNot(a));
    EXPECT_EQ(s.check(), s_False);
    std::ifstream in1(first);
    ASSERT_TRUE(in1.good());
    std::stringstream t1;
    t1 << in1.rdbuf();
    std::ifstream in2(second);
    ASSERT_TRUE(in2.good());
    std::stringstream t2;
    t2 << in2.rdbuf();
    std::ostringstream expected;
    s.printCurrentAssertionsAsQuery(expected);
    // The second file must match the assertions at the time of the second check, which are
    // unchanged since. The first was written when only a was asserted, so the two texts have to
    // differ.
    EXPECT_EQ(t2.str(), expected.str());
    EXPECT_NE(t1.str(), t2.str());
}

TEST_F(BoolSolverTest, DumpQueryInsideOutputDirUsesOnlyTheLastComponent) {
    ScratchDir scratch;
    ASSERT_FALSE(scratch.dir().empty());
    std::string const file = scratch.file("q-1.smt2");
    setIntOption(config, SMTConfig::o_dump_query, 1);
    // As a name on its own this would be refused for being absolute. With an output directory only
    // the last component q is used, so the file is written and nothing is reported.
    setTextOption(config, SMTConfig::o_dump_query_name, "/elsewhere/../q");
    setTextOption(config, SMTConfig::o_output_dir, scratch.dir().c_str());
    MainSolver& s = make();
    s.insertFormula(a);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.check(), s_True);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    std::ifstream in(file);
    EXPECT_TRUE(in.good());
}

TEST_F(BoolSolverTest, DumpQueryToUnwritablePlaceIsReported) {
    setIntOption(config, SMTConfig::o_dump_query, 1);
    // The name stays within the working directory, but its directory does not exist. A dump that
    // fails must not change the answer of check; it is only reported on standard error.
    setTextOption(config, SMTConfig::o_dump_query_name, "nonexistent-dir-of-tallisk/q");
    MainSolver& s = make();
    s.insertFormula(a);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(s.check(), s_True);
    std::string const err = ::testing::internal::GetCapturedStderr();
    // Only the start of the line is compared; what follows the file name is left open.
    EXPECT_EQ(err.rfind("; Could not open the query dump file nonexistent-dir-of-tallisk/q-1.smt2", 0), 0u) << err;
}

struct RefusedDumpCase {
    const char* name;   // ":dump-query-name"
    const char* reason; // expected end of the diagnostic
};

class RefusedDumpNameTest : public ::testing::TestWithParam<RefusedDumpCase> {};

// Script options must not reach files outside the working directory.
TEST_P(RefusedDumpNameTest, NameLeavingTheWorkingDirectoryIsRefused) {
    RefusedDumpCase const& tc = GetParam();
    Logic logic(Logic_t::QF_BOOL);
    SMTConfig config;
    setIntOption(config, SMTConfig::o_dump_query, 1);
    setTextOption(config, SMTConfig::o_dump_query_name, tc.name);
    MainSolver s(logic, config, "s");
    s.insertFormula(logic.mkBoolVar("a"));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(s.check(), s_True);
    std::string const out = ::testing::internal::GetCapturedStdout();
    std::string const err = ::testing::internal::GetCapturedStderr();
    // A refused file must not fall back to standard output, which is where a dump without any name
    // goes.
    EXPECT_TRUE(out.empty()) << out;
    std::string const expected =
        std::string("; Refusing to write the query dump file ") + tc.name + "-1.smt2: " + tc.reason + "\n";
    EXPECT_EQ(err, expected);
    // Opening the very path that was asked for shows that the message was not followed by a write.
    std::ifstream written(std::string(tc.name) + "-1.smt2");
    EXPECT_FALSE(written.good());
}

// The last case does not begin with two dots: it goes down one level into q and then up two,
// ending one level above the working directory. The path must be followed to its end, not just
// tested at its start.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDumpNameTest,
    ::testing::Values(RefusedDumpCase{"/tmp/tallisk-refused-dump",
                                      "it is an absolute path (use :output-dir for another directory)"},
                      RefusedDumpCase{"../tallisk-refused-dump", "it leaves the working directory"},
                      RefusedDumpCase{"q/../../tallisk-refused-dump", "it leaves the working directory"}));

// Runs the dump of one check with the working directory inside a scratch
// tree, and gives what went to standard error.
class DumpLinkTest : public BoolSolverTest {
protected:
    // The tree has the working directory root/work and, beside it, root/outside with the file
    // victim. A write that escapes the working directory shows up there.
    std::filesystem::path root, work, outside, victim;
    // Initialized when the fixture is constructed, so it holds the directory that was current
    // before SetUp changes it.
    std::filesystem::path const before = std::filesystem::current_path();

    void SetUp() override {
        char templ[] = "/tmp/tallisk-linksXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
        work = root / "work";
        outside = root / "outside";
        victim = outside / "victim";
        std::filesystem::create_directories(work / "sub");
        std::filesystem::create_directories(outside);
        std::ofstream(victim) << "keep";
        // The working directory belongs to the whole process; relative dump names in the tests
        // below are resolved against it.
        std::filesystem::current_path(work);
    }
    void TearDown() override {
        // Leaves the tree before deleting it. remove_all deletes symbolic links themselves and
        // does not follow them.
        std::filesystem::current_path(before);
        std::filesystem::remove_all(root);
    }
    // Sets the options before it makes the solver, asserts a and checks once, so the file carries
    // the number 1. The answer has to be sat even where the dump is refused. An empty result means
    // that nothing was reported.
    std::string dump(char const* name, char const* outputDir = nullptr) {
        setIntOption(config, SMTConfig::o_dump_query, 1);
        setTextOption(config, SMTConfig::o_dump_query_name, name);
        if (outputDir != nullptr) setTextOption(config, SMTConfig::o_output_dir, outputDir);
        MainSolver& s = make();
        s.insertFormula(a);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(s.check(), s_True);
        return ::testing::internal::GetCapturedStderr();
    }
    // Gives "keep" as long as nothing was written through a link to the victim.
    std::string victimText() const {
        std::ifstream in(victim);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
};

TEST_F(DumpLinkTest, DirectoryLinkOutOfTheWorkingDirectoryIsRefused) {
    // The name link/q is relative and has no dots in it. Only resolving the link shows that it
    // leads to root/outside.
    std::filesystem::create_directory_symlink(outside, work / "link");
    EXPECT_EQ(dump("link/q"), "; Refusing to write the query dump file link/q-1.smt2: a symbolic link leads it out "
                              "of the working directory\n");
    EXPECT_FALSE(std::filesystem::exists(outside / "q-1.smt2"));
}

TEST_F(DumpLinkTest, DirectoryLinkWithinTheWorkingDirectoryIsFollowed) {
    // The link's target is an absolute path, but it ends up in work/sub. What counts is where the
    // link leads, not how its target is written.
    std::filesystem::create_directory_symlink(work / "sub", work / "inside");
    EXPECT_EQ(dump("inside/q"), "");
    EXPECT_TRUE(std::filesystem::exists(work / "sub" / "q-1.smt2"));
}

TEST_F(DumpLinkTest, FileThatIsALinkIsNotWrittenThrough) {
    // Here the file itself is the link. Opening it for writing in the usual way would follow it
    // and overwrite the victim.
    std::filesystem::create_symlink(victim, work / "q-1.smt2");
    EXPECT_EQ(dump("q"), "; Refusing to write the query dump file q-1.smt2: it is a symbolic link\n");
    EXPECT_EQ(victimText(), "keep");
}

TEST_F(DumpLinkTest, LinkInTheOutputDirectoryIsNotWrittenThrough) {
    // The output directory may lie outside the working directory, but that does not extend to a
    // link standing in the place of the file.
    std::filesystem::create_directory(root / "out");
    std::filesystem::create_symlink(victim, root / "out" / "q-1.smt2");
    std::string const out = (root / "out").string();
    EXPECT_EQ(dump("q", out.c_str()),
              "; Refusing to write the query dump file " + out + "/q-1.smt2: it is a symbolic link\n");
    EXPECT_EQ(victimText(), "keep");
}

TEST_F(DumpLinkTest, OutputDirectoryNamedThroughALinkIsUsed) {
    std::filesystem::create_directory(root / "out");
    // This link leaves the working directory, which is refused when it is part of the query name.
    // Given as the output directory it is accepted.
    std::filesystem::create_directory_symlink(root / "out", work / "out-link");
    EXPECT_EQ(dump("q", "out-link"), "");
    EXPECT_TRUE(std::filesystem::exists(root / "out" / "q-1.smt2"));
}

TEST_F(BoolSolverTest, DumpQueryWithoutNameGoesToStandardOutput) {
    setIntOption(config, SMTConfig::o_dump_query, 1);
    MainSolver& s = make();
    s.insertFormula(a);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(s.check(), s_True);
    std::string const out = ::testing::internal::GetCapturedStdout();
    std::ostringstream expected;
    // Nothing is inserted between the check and this call, so both print the same assertions.
    // Standard output has to hold the dump and nothing else.
    s.printCurrentAssertionsAsQuery(expected);
    EXPECT_EQ(out, expected.str());
}

// A theory whose handler raises the overflow of the integer difference-logic
// solver at every check once armed.
class OverflowHandler : public TSolverHandler {
    Logic& logic;

public:
    // Switched by the test while the solver is in use; as long as it is false, checks go to the
    // base class unchanged.
    bool armed = false;
    OverflowHandler(SMTConfig& c, Logic& l) : TSolverHandler(c), logic(l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    // Present for the interface; the test asks for no interpolant.
    PTRef getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) override {
        return PTRef::Undef;
    }
    TheoryCheckResult check(bool complete) override {
        if (armed) throw std::overflow_error("difference overflow");
        return TSolverHandler::check(complete);
    }
};

// Leaves formulas as they are in preprocessing and hands out the one handler it contains. A
// reference to that handler is valid for as long as the theory lives.
class OverflowTheory : public Theory {
    Logic& logic;

public:
    OverflowHandler handler;
    OverflowTheory(SMTConfig& c, Logic& l) : Theory(c), logic(l), handler(c, l) {}
    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return handler; }
    PTRef preprocessAfterSubstitutions(PTRef f, PreprocessingContext const&) override { return f; }
};

TEST_F(BoolSolverTest, OverflowDuringSearchAnswersErrorAndMarksNothing) {
    auto theory = std::make_unique<OverflowTheory>(config, logic);
    // Taken before the theory is handed over. Moving the unique_ptr does not move the object it
    // owns, so the reference still reaches the handler inside the solver.
    OverflowHandler& handler = theory->handler;
    auto tmap = std::make_unique<TermMapper>(logic);
    // Each part refers to the ones made before it, which fixes the order of these lines. The
    // references survive the moves below for the same reason as the handler's.
    auto thandler = std::make_unique<THandler>(*theory, *tmap);
    auto engine = std::make_unique<SimpSMTSolver>(config, *thandler);
    MainSolver s(std::move(theory), std::move(tmap), std::move(thandler), std::move(engine), logic, config, "o");
    s.insertFormula(logic.mkOr(a, b));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_EQ(s.getStatus(), s_True);
    handler.armed = true;
    s.insertFormula(logic.mkOr(logic.mkNot(a), c));
    // The exception must not leave check but become an error answer. While the handler is armed a
    // repeated check fails again, with the numeric value 2. The status is undefined and frame 0 is
    // not marked, so the disarmed check can answer sat.
    EXPECT_EQ(s.check(), s_Error);
    EXPECT_EQ(s.check().getValue(), 2);
    EXPECT_EQ(s.getStatus(), s_Undef);
    EXPECT_FALSE(s.isFrameUnsat(0));
    handler.armed = false;
    EXPECT_EQ(s.check(), s_True);
}

TEST_F(BoolSolverTest, MovedSolverKeepsWorking) {
    MainSolver& s = make();
    s.insertFormula(a);
    s.push();
    s.insertFormula(logic.mkNot(b));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // From here on only the new object is used. The fixture still owns the object that was moved
    // from and destroys it after the test.
    MainSolver moved(std::move(s));
    // Contradicts (not b), asserted before the move, so the unsat answer shows that the frames
    // came along. The pop removes both formulas at once, leaving a in frame 0.
    moved.insertFormula(b);
    EXPECT_EQ(moved.check(), s_False);
    EXPECT_TRUE(moved.pop());
    EXPECT_EQ(moved.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(moved));
    EXPECT_EQ(moved.getTermValue(a), l_True);
}

// ---- random Boolean problems against brute force ----

struct RandomRunParams {
    const char* name;
    int proofs;      // ":produce-unsat-cores"
    int incremental; // ":incremental", -1 unset
    int substitute;  // ":do-substitutions", -1 unset
};

class RandomBoolRunTest : public ::testing::TestWithParam<RandomRunParams> {};

// Random sequences of insertions, pushes, pops and checks over five
// variables. Every answer is compared with brute force over the formulas of
// the frames on the stack; every sat answer's values are checked against
// every asserted formula.
TEST_P(RandomBoolRunTest, AnswersMatchBruteForceAndModelsSatisfyAssertions) {
    RandomRunParams const& params = GetParam();
    int checks = 0;
    int unsats = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        Logic logic(Logic_t::QF_BOOL);
        SMTConfig config;
        if (params.proofs) setIntOption(config, SMTConfig::o_produce_unsat_cores, 1);
        if (params.incremental >= 0) setIntOption(config, SMTConfig::o_incremental, params.incremental);
        if (params.substitute >= 0) setIntOption(config, SMTConfig::o_do_substitutions, params.substitute);
        // Five variables have 32 assignments, which keeps the brute-force comparison cheap.
        RandomBoolFormulas gen(logic, seed, 5);
        MainSolver s(logic, config, "r");
        // Mirrors the solver's stack, starting with frame 0. Every step below must change both
        // alike, or the expected answers no longer fit.
        std::vector<std::vector<PTRef>> frames(1);
        for (int step = 0; step < 40; step++) {
            // The values 0 to 4 insert a formula, 5 pushes, 6 pops and the rest check, so several
            // formulas usually gather between two checks.
            int const action = gen.pick(10);
            if (action < 5) {
                PTRef const f = gen.formula(3);
                s.insertFormula(f);
                frames.back().push_back(f);
            } else if (action == 5) {
                s.push();
                frames.emplace_back();
            } else if (action == 6) {
                bool const popped = s.pop();
                // The pop may fail only at frame 0, and then the mirror keeps its frame too.
                EXPECT_EQ(popped, frames.size() > 1);
                if (frames.size() > 1) frames.pop_back();
            } else {
                std::vector<PTRef> all;
                for (auto const& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
                bool const expected = bruteForceSat(logic, gen.vars, all);
                sstat const r = s.check();
                checks++;
                // Stops at the first wrong answer; the seed and the step are enough to repeat the
                // sequence.
                ASSERT_EQ(r, expected ? s_True : s_False) << "seed " << seed << " step " << step;
                // Levels count from 0 while the mirror counts its frames, hence the 1 added.
                ASSERT_EQ(s.getAssertionLevel() + 1, frames.size());
                if (!expected) {
                    unsats++;
                    // The run goes on from the unsat state without a reset, so later insertions,
                    // pushes and pops are tried on top of a contradiction as well.
                    continue;
                }
                // A variable without a value is read as false. The assertions must then still
                // hold, so a value may be missing only where false will do.
                auto value = [&](PTRef v) -> bool { return s.getTermValue(v) == l_True; };
                for (PTRef f : all) {
                    ASSERT_TRUE(evalBool(logic, f, value))
                        << "seed " << seed << " step " << step << ": SAT values violate " << logic.pp(f);
                }
                // The model is tested beside the term values, as a second way to the same
                // assignment.
                ASSERT_TRUE(test::modelSatisfiesAssertions(s, all)) << "seed " << seed << " step " << step;
            }
        }
    }
    // Agreement would say little if nearly all answers were the same. These bounds require more
    // than 100 checks, with more than 10 unsat and more than 10 sat answers among them.
    EXPECT_GT(checks, 100);
    EXPECT_GT(unsats, 10);
    EXPECT_LT(unsats, checks - 10);
}

// An option given as -1 is left unset, so each mode departs from Default in a single setting.
INSTANTIATE_TEST_SUITE_P(Modes, RandomBoolRunTest,
                         ::testing::Values(RandomRunParams{"Default", 0, -1, -1},
                                           RandomRunParams{"NoSubstitutions", 0, -1, 0},
                                           RandomRunParams{"NotIncremental", 0, 0, -1},
                                           RandomRunParams{"WithProof", 1, -1, -1}),
                         [](::testing::TestParamInfo<RandomRunParams> const& info) { return info.param.name; });

} // namespace
} // namespace tallisk::testing
