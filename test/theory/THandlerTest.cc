/*
 * Drives the handler between the search and the theory solvers: trail literals go in through
 * assertLits, and conflicts, deductions, reasons and split clauses come back as literals. Two
 * pair-forbidding solvers sit behind it, and the points they hold show whether pushes and pops
 * stay balanced. A term needs a variable before it can be declared, and must be declared before
 * its literal is handed over if the solvers are to receive it. Where an explanation of a
 * particular shape is needed, scripted solvers take over the answers.
 */
#include "theory/THandler.h"
#include "solver/model/ModelBuilder.h"

#include "TheoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tallisk {
namespace {

using testing::PairSolver;
using testing::TestTheory;

// SetUp numbers the terms in order: true 0, false 1, a 2, b 3, c 4, p 5 and q 6. The solver named
// first is also first in the schedule, which the conflict and deduction tests depend on.
class THandlerTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{QF_UF};
    TermMapper tmap{logic};
    TestTheory theory{config, logic};
    THandler th{theory, tmap};
    PairSolver* first = theory.getHandler().add(new PairSolver(logic, config));
    PairSolver* second = theory.getHandler().add(new PairSolver(logic, config, laSolverDescr));

    PTRef tTrue = logic.getTerm_true();
    PTRef tFalse = logic.getTerm_false();
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");

    void SetUp() override {
        // As in a main solver: true and false take variables 0 and 1.
        for (PTRef t : {tTrue, tFalse, a, b, c, p, q}) tmap.getOrCreateLit(t);
    }
    Lit lit(PTRef t) { return tmap.getLit(t); }
    // Declares a, b and c as theory atoms, a and b forbidden together.
    void declareABC() {
        // Forbidding a pair also makes its atoms valid for that solver, so a and b belong to first
        // and c to both. p and q remain plain Booleans.
        first->forbid(a, b);
        first->addValid(c);
        second->addValid(c);
        for (PTRef t : {a, b, c}) th.declareAtom(t);
    }
    void expectPoints(int n) {
        // A theory literal pushes a point in both solvers, even if just one owns the atom, so a
        // single number describes the two.
        EXPECT_EQ(first->backtrackLevel(), n);
        EXPECT_EQ(second->backtrackLevel(), n);
    }
};

TEST_F(THandlerTest, Access) {
    EXPECT_EQ(&th.getLogic(), &logic);
    EXPECT_EQ(&th.getSolverHandler(), &theory.getTSolverHandler());
    EXPECT_EQ(&th.getTheory(), &theory);
    EXPECT_EQ(&th.getTMap(), &tmap);
    EXPECT_EQ(th.varToTerm(var(lit(p))), p);
    // The negation shares the variable of its atom and differs in the literal's sign alone.
    EXPECT_EQ(th.PTRefToLit(logic.mkNot(p)), ~lit(p));
    EXPECT_EQ(th.ptrefToVar(logic.mkNot(p)), var(lit(p)));
    EXPECT_EQ(th.getVarName(var(lit(q))), "q");
    EXPECT_EQ(th.getSuggestion(), Lit_Undef);
    vec<Lit> trail;
    EXPECT_TRUE(th.checkTrailConsistency(trail));
}

TEST_F(THandlerTest, BooleanLiteralsAreRecordedButNotAsserted) {
    declareABC();
    vec<Lit> trail{lit(tTrue), ~lit(p), lit(q), ~lit(tFalse)};
    EXPECT_TRUE(th.assertLits(trail));
    ASSERT_EQ(th.getAssertedTerms().size(), 4);
    // The recorded term has no sign: p is listed although the trail holds its negation.
    EXPECT_EQ(th.getAssertedTerms()[1], p);
    EXPECT_EQ(th.getTrailHandedOver(), 4);
    EXPECT_EQ(first->assertCalls + second->assertCalls, 0);
    expectPoints(0);
}

TEST_F(THandlerTest, DeclaredConstantsAreNeverAsserted) {
    // Declaring true marks it as an atom, yet no point may be pushed for it: its value is fixed,
    // so it carries no information for a solver.
    th.declareAtom(tTrue);
    vec<Lit> trail{lit(tTrue)};
    EXPECT_TRUE(th.assertLits(trail));
    expectPoints(0);
}

TEST_F(THandlerTest, AssertLitsHandsOverOnlyTheNewPart) {
    declareABC();
    vec<Lit> trail{lit(a), ~lit(c)};
    EXPECT_TRUE(th.assertLits(trail));
    expectPoints(2);
    // The caller passes the whole trail each time and the handler resumes at getTrailHandedOver.
    // Asserting a and c again would push two more points.
    EXPECT_TRUE(th.assertLits(trail)); // nothing new
    expectPoints(2);
    trail.push(lit(p));
    EXPECT_TRUE(th.assertLits(trail));
    EXPECT_EQ(th.getTrailHandedOver(), 3);
    expectPoints(2);
}

TEST_F(THandlerTest, AssertLitsStopsAtTheFirstRejectedLiteral) {
    declareABC();
    // b at index 2 is rejected because of a, so three literals count as handed over while c and q
    // stay untouched. The first solver sees two of them, a and b, as p is Boolean.
    vec<Lit> trail{lit(a), lit(p), lit(b), lit(c), lit(q)};
    EXPECT_FALSE(th.assertLits(trail));
    EXPECT_EQ(th.getTrailHandedOver(), 3); // the rejected literal counts as handed over
    EXPECT_EQ(th.getAssertedTerms().size(), 3);
    EXPECT_EQ(first->assertCalls, 2);
    // The rejected literal has a point too, so backtracking can treat it like an accepted one.
    expectPoints(2);
    // Backtracking over the rejected literal clears the conflict.
    th.backtrack(2);
    expectPoints(1);
    EXPECT_FALSE(first->explanationAvailable());
}

TEST_F(THandlerTest, BacktrackPopsOnePointPerTheoryLiteral) {
    declareABC();
    vec<Lit> trail{lit(a), ~lit(p), ~lit(b), lit(q), lit(c)};
    ASSERT_TRUE(th.assertLits(trail));
    expectPoints(3);
    // Keeps a and not p. Of the three entries removed, not b and c each pop a point while q pops
    // none, which takes the count from 3 to 1.
    th.backtrack(2);
    EXPECT_EQ(th.getAssertedTerms().size(), 2);
    EXPECT_EQ(th.getTrailHandedOver(), 2);
    expectPoints(1);
    th.backtrack(2); // nothing to take back
    expectPoints(1);
    // A negative length is treated like 0.
    th.backtrack(-5);
    EXPECT_EQ(th.getTrailHandedOver(), 0);
    expectPoints(0);
}

TEST_F(THandlerTest, AtomDeclaredAfterItsHandOverPopsNoPoint) {
    // A split clause may declare an atom whose literal the search handed over
    // as a Boolean one: no point was pushed for it, so none may be popped.
    vec<Lit> trail{lit(p)};
    ASSERT_TRUE(th.assertLits(trail));
    first->addValid(p);
    th.declareAtom(p);
    EXPECT_TRUE(th.isTheoryAtom(var(lit(p))));
    th.backtrack(0);
    expectPoints(0);
}

TEST_F(THandlerTest, ClearForgetsAtomsAndThePointsOfTheHandedOverTrail) {
    declareABC();
    vec<Lit> trail{lit(a), lit(c)};
    ASSERT_TRUE(th.assertLits(trail));
    th.clear();
    EXPECT_FALSE(th.isTheoryAtom(var(lit(a))));
    EXPECT_FALSE(first->isInformed(a));
    // The trail entries remain recorded although their points are gone. The handler must therefore
    // forget that they carried points, or the later backtrack would pop from solvers that hold
    // none.
    EXPECT_EQ(th.getTrailHandedOver(), 2);
    expectPoints(0);
    for (PTRef t : {a, b, c}) th.declareAtom(t);
    th.backtrack(0); // the cleared solvers hold no points to pop
    expectPoints(0);
}

TEST_F(THandlerTest, DeclareAtomGrowsTheFlags) {
    vec<PTRef> vars;
    for (int i = 0; i < 5; i++) {
        PTRef const v = logic.mkBoolVar(("v" + std::to_string(i)).c_str());
        tmap.getOrCreateLit(v);
        vars.push(v);
    }
    int const v10 = tmap.getVar(vars.last());
    // Seven variables from SetUp plus five new ones, so the last has number 11.
    ASSERT_EQ(v10, 11);
    th.declareAtom(tFalse); // variable 1: two entries
    th.declareAtom(vars.last());
    // Going from variable 1 to 11 extends the flags by ten entries, and those in between must
    // start out false.
    for (int v = 0; v < 11; v++) EXPECT_EQ(th.isTheoryAtom(v), v == 1) << v;
    EXPECT_TRUE(th.isTheoryAtom(v10));
    // A variable beyond the flags is simply no theory atom; asking for it must not read out of
    // range.
    EXPECT_FALSE(th.isTheoryAtom(v10 + 1));
}

TEST_F(THandlerTest, DeclareAtomWithoutAVariableThrows) {
    PTRef const fresh = logic.mkBoolVar("fresh");
    EXPECT_THROW(th.declareAtom(fresh), InternalException);
}

TEST_F(THandlerTest, ConflictWithoutExplanation) {
    // The output starts with a literal and the level with 99 to show that the clause is left as it
    // was while the level is overwritten.
    vec<Lit> out{lit(p)};
    vec<VarData> varInfo(tmap.nVars());
    int maxLevel = 99;
    th.getConflict(out, varInfo, maxLevel);
    EXPECT_EQ(maxLevel, 0);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0], lit(p));
}

TEST_F(THandlerTest, ConflictNegatesTheExplanationOfTheFirstExplainingSolver) {
    second->setExplanation(vec<PtAsgn>{PtAsgn(a, l_True), PtAsgn(b, l_False)});
    vec<VarData> varInfo(tmap.nVars());
    varInfo[var(lit(a))].level = 3;
    varInfo[var(lit(b))].level = 5;
    vec<Lit> out;
    int maxLevel = -7;
    // The explanation says a is true and b is false, so the conflict clause takes the opposites,
    // not a and b. The maximum of their levels 3 and 5 is reported.
    th.getConflict(out, varInfo, maxLevel);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], ~lit(a));
    EXPECT_EQ(out[1], lit(b));
    EXPECT_EQ(maxLevel, 5);

    // The second solver still has its explanation, but the first comes earlier in the schedule and
    // wins. c has level 0 in varInfo, so the 5 from the previous call must not linger.
    first->setExplanation(vec<PtAsgn>{PtAsgn(c, l_True)});
    vec<Lit> out2;
    th.getConflict(out2, varInfo, maxLevel);
    ASSERT_EQ(out2.size(), 1);
    EXPECT_EQ(out2[0], ~lit(c));
    EXPECT_EQ(maxLevel, 0);
}

TEST_F(THandlerTest, DeductionsInScheduleOrderSkippingAtomsWithoutVariables) {
    PTRef const unbound = logic.mkBoolVar("unbound");
    // Pushed first but delivered last: the schedule is followed before the order in which
    // deductions arrived. The term without a variable cannot be written as a literal and is passed
    // over.
    second->pushDeduction(c, l_True);
    first->pushDeduction(unbound, l_True);
    first->pushDeduction(b, l_False);
    first->pushDeduction(logic.mkNot(a), l_True);
    EXPECT_EQ(th.getDeduction(), ~lit(b));
    EXPECT_EQ(th.getDeduction(), ~lit(a)); // a deduced `not`-term keeps its sign
    EXPECT_EQ(th.getDeduction(), lit(c));
    EXPECT_EQ(th.getDeduction(), Lit_Undef);
}

TEST_F(THandlerTest, ReasonStartsWithTheLiteralAndNegatesTheRestBackwards) {
    first->forbid(a, b);
    first->forbid(c, b);
    for (PTRef t : {a, b, c}) th.declareAtom(t);
    vec<Lit> trail{lit(a)};
    ASSERT_TRUE(th.assertLits(trail));
    ASSERT_EQ(th.getDeduction(), ~lit(b));
    vec<Lit> reason;
    // The handler asserts the opposite, b, and uses the explanation of the rejection. That trial
    // point is popped again, leaving the one for a. The pair of c and b plays no part because c is
    // not asserted.
    th.getReason(~lit(b), reason);
    ASSERT_EQ(reason.size(), 2);
    EXPECT_EQ(reason[0], ~lit(b));
    EXPECT_EQ(reason[1], ~lit(a));
    expectPoints(1);
}

// Rejects every literal with a scripted explanation followed by the literal.
struct ScriptedSolver : PairSolver {
    vec<PtAsgn> script;
    using PairSolver::PairSolver;
    // The script is copied and not consumed, so the same solver can explain several literals in a
    // row.
    bool assertLit(PtAsgn l) override {
        script.copyTo(explanation);
        explanation.push(l);
        hasExplanation = true;
        return false;
    }
};

TEST_F(THandlerTest, ReasonMapsFalseExplanationLiteralsToPositiveOnes) {
    auto* scripted = new ScriptedSolver(logic, config);
    theory.getHandler().add(scripted);
    scripted->addValid(p);
    scripted->script.push(PtAsgn(a, l_False));
    scripted->script.push(PtAsgn(c, l_True));
    vec<Lit> reason;
    // Asserting not p yields the explanation a false, c true, p false. Read from the back with
    // signs reversed, it gives p, not c, a.
    th.getReason(lit(p), reason);
    ASSERT_EQ(reason.size(), 3);
    EXPECT_EQ(reason[0], lit(p));
    EXPECT_EQ(reason[1], ~lit(c));
    EXPECT_EQ(reason[2], lit(a));
    EXPECT_EQ(scripted->backtrackLevel(), 0);
}

TEST_F(THandlerTest, ReasonPutsTheLiteralFirstEvenWhenTheExplanationOmitsIt) {
    struct Omitting : ScriptedSolver {
        using ScriptedSolver::ScriptedSolver;
        // Leaves the asserted literal out of the explanation. The handler must still put the
        // implied literal first, since the search expects it there in a reason.
        bool assertLit(PtAsgn) override {
            script.copyTo(explanation);
            hasExplanation = true;
            return false;
        }
    };
    auto* omitting = new Omitting(logic, config);
    theory.getHandler().add(omitting);
    omitting->addValid(p);
    omitting->script.push(PtAsgn(a, l_True));
    vec<Lit> reason;
    th.getReason(~lit(p), reason);
    ASSERT_EQ(reason.size(), 2);
    EXPECT_EQ(reason[0], ~lit(p));
    EXPECT_EQ(reason[1], ~lit(a));
}

TEST_F(THandlerTest, ReasonOfALiteralTheSolverDoesNotImplyKeepsPointsBalanced) {
    declareABC();
    first->acceptEverything = true;
    vec<Lit> trail{lit(a)};
    ASSERT_TRUE(th.assertLits(trail));
    vec<Lit> reason;
    // b is accepted beside a, so there is no rejection to explain. The trial point has to be
    // popped before the exception leaves, or the next backtrack would be off by one.
    EXPECT_THROW(th.getReason(~lit(b), reason), InternalException);
    expectPoints(1);
    th.backtrack(0);
    expectPoints(0);
}

TEST_F(THandlerTest, ReasonComesFromAnInformedSolverWhenTheOwnerCannotGiveIt) {
    // A solver may deduce an atom it was informed of without owning it (a
    // Bool argument of a function in the equality solver): the owner, asked
    // first, accepts the opposite value, so the informed one explains.
    struct InformedOnly : ScriptedSolver {
        using ScriptedSolver::ScriptedSolver;
        bool isValid(PTRef) override { return false; }
        void inform(PTRef t) { informedAtoms.insert(t, true); }
    };
    auto* informed = new InformedOnly(logic, config);
    theory.getHandler().add(informed);
    informed->inform(p);
    informed->script.push(PtAsgn(a, l_True));
    second->addValid(p);
    second->acceptEverything = true;
    vec<Lit> reason;
    th.getReason(lit(p), reason);
    ASSERT_EQ(reason.size(), 2);
    EXPECT_EQ(reason[0], lit(p));
    EXPECT_EQ(reason[1], ~lit(a));
    // Both solvers were tried, and each must have its trial point taken back, including the owner
    // that gave no explanation.
    EXPECT_EQ(informed->backtrackLevel(), 0);
    EXPECT_EQ(second->backtrackLevel(), 0);

    // Informed but owned by nobody: the informed solver alone is asked.
    informed->inform(q);
    vec<Lit> reasonQ;
    th.getReason(~lit(q), reasonQ);
    ASSERT_EQ(reasonQ.size(), 2);
    EXPECT_EQ(reasonQ[0], ~lit(q));
}

TEST_F(THandlerTest, ReasonForAnAtomNoSolverAcceptsThrows) {
    vec<Lit> reason;
    // p was neither claimed by a solver nor made known to one, so there is nobody to ask.
    EXPECT_THROW(th.getReason(lit(p), reason), InternalException);
}

TEST_F(THandlerTest, SplitTermsBecomeLiteralClauses) {
    first->addValid(p);
    PTRef const fresh = logic.mkBoolVar("fresh");
    int const varsBefore = tmap.nVars();
    second->addSplit(logic.mkOr(p, logic.mkNot(q)));
    second->addSplit(fresh);
    second->addSplit(logic.mkNot(c));
    std::vector<vec<Lit>> clauses = th.getNewSplits();
    ASSERT_EQ(clauses.size(), 3u);

    ASSERT_EQ(clauses[0].size(), 2);
    // The order of arguments inside a disjunction is up to the term builder, so both sides are
    // sorted before comparing.
    std::vector<Lit> got(clauses[0].begin(), clauses[0].end());
    std::sort(got.begin(), got.end());
    std::vector<Lit> want{lit(p), ~lit(q)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    ASSERT_EQ(clauses[1].size(), 1);
    EXPECT_EQ(tmap.nVars(), varsBefore + 1); // the fresh atom got a variable
    EXPECT_EQ(clauses[1][0], lit(fresh));

    ASSERT_EQ(clauses[2].size(), 1); // a bare negated atom is the unit of its negation
    EXPECT_EQ(clauses[2][0], ~lit(c));

    // Atoms in splits become theory atoms even when no solver claims them, as with q, fresh and c.
    for (PTRef t : {p, q, fresh, c}) EXPECT_TRUE(th.isTheoryAtom(tmap.getVar(t)));
    EXPECT_TRUE(first->isInformed(p));
    EXPECT_EQ(first->informedSplits, 1); // only p is valid for a solver
    // Fetching the splits also empties the solver's queue, so the same clause is not delivered
    // twice.
    EXPECT_FALSE(second->hasNewSplits());
}

TEST_F(THandlerTest, SplitTermsThatAreNoClauseAreRefused) {
    // A conjunction is neither a literal nor a disjunction of literals, so it has no single clause
    // form here.
    second->addSplit(logic.mkAnd(p, q));
    EXPECT_THROW(th.getNewSplits(), InternalException);
}

TEST_F(THandlerTest, ModelCallsPassThroughToTheSolvers) {
    th.computeModel();
    th.clearModel();
    ModelBuilder mb(logic);
    // The exception shows that the call got through to a solver and that the handler does not
    // swallow the failure.
    EXPECT_THROW(th.fillTheoryFunctions(mb), std::logic_error); // the test solvers keep no model
}

TEST_F(THandlerTest, NoSplitsGiveNoClauses) { EXPECT_TRUE(th.getNewSplits().empty()); }

TEST_F(THandlerTest, PrintsClausesWithTheirTerms) {
    vec<Lit> clause{lit(p), ~lit(q)};
    // Each literal is followed by a space, including the last, so an empty clause prints as an
    // empty string.
    EXPECT_EQ(th.printAsrtClause(clause), "p not q ");
    vec<Lit> empty;
    EXPECT_EQ(th.printAsrtClause(empty), "");
}

} // namespace
} // namespace tallisk
