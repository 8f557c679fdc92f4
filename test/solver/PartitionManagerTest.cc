/*
 * Checks how asserted formulas get partition numbers and how masks over those numbers reach terms,
 * symbols and clauses. One group of tests drives a partition manager directly: a formula first
 * gets its index, its mask is then propagated down to its subterms, and invalidation later takes
 * bits away. The other group builds main solvers with unsat cores on and reads their manager after
 * inserting, checking and popping. Expected masks are written as lists of bit numbers, where bit i
 * stands for partition i.
 */
#include "MainSolverTestSupport.h"

#include "foundation/Exceptions.h"
#include "solver/MainSolver.h"
#include "solver/PartitionManager.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tallisk::testing {
namespace {

// Builds a mask from partition numbers: {0, 2} gives 5, and an empty list gives 0.
PartitionMask bits(std::initializer_list<unsigned> is) {
    PartitionMask m;
    for (unsigned i : is) setbit(m, i);
    return m;
}

// A QF_UF logic with a sort U, variables x, y, z of sort U, a function f and
// Boolean variables p, q.
class PartitionManagerTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef z = logic.mkVar(u, "z");
    SymRef fSym = logic.declareFun("f", u, vec<SRef>{u});
    PTRef fx = logic.mkUninterpFun(fSym, vec<PTRef>{x});
    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");
    // Declared last because it is built on the logic, which must exist first.
    PartitionManager pm{logic};
};

TEST_F(PartitionManagerTest, TrueAndFalseBelongToEveryPartition) {
    // In GMP's two's complement view, -1 has infinitely many one bits, so it contains every
    // partition, including numbers not assigned yet.
    EXPECT_EQ(pm.getIPartitions(logic.getTerm_true()), PartitionMask(-1));
    EXPECT_EQ(pm.getIPartitions(logic.getTerm_false()), PartitionMask(-1));
    // Partition 1000 was never assigned, yet its bit is set.
    EXPECT_TRUE(mpz_tstbit(pm.getIPartitions(logic.getTerm_true()).get_mpz_t(), 1000));
}

TEST_F(PartitionManagerTest, SidesOfAMask) {
    PTRef const f0 = logic.mkEq(x, y);
    PTRef const f1 = logic.mkOr(p, q);
    PTRef const f2 = logic.mkEq(fx, z);
    pm.assignTopLevelPartitionIndex(0, f0);
    pm.assignTopLevelPartitionIndex(1, f1);
    pm.assignTopLevelPartitionIndex(2, f2);
    // The mask selects the A side and the rest is the B side. An empty mask leaves A with the
    // empty conjunction, which is true, and gives all three formulas to B.
    EXPECT_EQ(pm.getPartition(PartitionMask(0), PartitionManager::part::A), logic.getTerm_true());
    EXPECT_EQ(pm.getPartition(PartitionMask(0), PartitionManager::part::B), logic.mkAnd(vec<PTRef>{f0, f1, f2}));
    EXPECT_EQ(pm.getPartition(bits({1}), PartitionManager::part::A), f1);
    EXPECT_EQ(pm.getPartition(bits({1}), PartitionManager::part::B), logic.mkAnd(f0, f2));
    // Gives the selected formulas one by one instead of their conjunction.
    vec<PTRef> const ps = pm.getPartitions(bits({0, 2}));
    ASSERT_EQ(ps.size(), 2);
    // Ascending handle order.
    EXPECT_TRUE(ps[0] < ps[1]);
    // Which of the two has the smaller handle is left open; only the order and the contents
    // matter.
    EXPECT_TRUE((ps[0] == f0 && ps[1] == f2) || (ps[0] == f2 && ps[1] == f0));
    EXPECT_EQ(pm.getIPartitions(f1), bits({1}));
    vec<PTRef> const tops = pm.getFlaPartitionMap().get_top_level_flas();
    ASSERT_EQ(tops.size(), 3);
    EXPECT_TRUE(tops[0] < tops[1] && tops[1] < tops[2]);
}

TEST_F(PartitionManagerTest, MembershipFollowsDerivations) {
    PTRef const f = logic.mkEq(x, y);
    PTRef const g = logic.mkEq(y, z);
    PTRef const h = logic.mkEq(x, z);
    FlaPartitionMap& fmap = pm.getFlaPartitionMap();
    // Index 4 is given with 0 to 3 unused, so indices need not be dense.
    pm.assignTopLevelPartitionIndex(4, f);
    fmap.transferPartitionMembership(f, g);
    // Works only after the previous transfer: g must have received its index from f before it can
    // hand it on to h.
    fmap.transferPartitionMembership(g, h);
    EXPECT_EQ(fmap.getPartitionIndex(f), 4);
    EXPECT_EQ(fmap.getPartitionIndex(g), 4);
    EXPECT_EQ(fmap.getPartitionIndex(h), 4);
    EXPECT_EQ(fmap.getPartitionIndex(p), -1);
    fmap.transferPartitionMembership(p, q); // p has no index: nothing happens
    EXPECT_EQ(fmap.getPartitionIndex(q), -1);
    // Derived formulas are not top-level.
    EXPECT_EQ(fmap.get_top_level_flas().size(), 1);
}

TEST_F(PartitionManagerTest, PropagationReachesSubtermsAndSymbols) {
    PTRef const f = logic.mkAnd(logic.mkEq(fx, y), p);
    pm.assignTopLevelPartitionIndex(3, f);
    // Assigning an index marks the top formula; this call carries the bit down to the equality, to
    // f(x), x, y and p, and to the symbol f.
    pm.propagatePartitionMask(f);
    for (PTRef t : {logic.mkEq(fx, y), fx, x, y, p}) EXPECT_EQ(pm.getIPartitions(t), bits({3})) << logic.pp(t);
    EXPECT_EQ(pm.getIPartitions(fSym), bits({3}));
    // Asks whether an entry exists without making one. z does not occur in the formula, so nothing
    // may have been recorded for it.
    EXPECT_FALSE(pm.getPartitionInfo().hasIPartitions(z));
    // A second formula sharing x adds its bit.
    PTRef const g = logic.mkEq(x, z);
    pm.assignTopLevelPartitionIndex(5, g);
    pm.propagatePartitionMask(g);
    EXPECT_EQ(pm.getIPartitions(x), bits({3, 5}));
    EXPECT_EQ(pm.getIPartitions(z), bits({5}));
    // The allowed partitions are those the variables have in common: x is in 3 and 5, z only in 5.
    EXPECT_EQ(pm.computeAllowedPartitions(logic.mkEq(x, z)), bits({5}));
    EXPECT_EQ(pm.computeAllowedPartitions(x), bits({3, 5}));
    // f(x) itself occurs only in partition 3, but its variable x is also in 5. The answer is 5, so
    // it comes from the variables and not from the mask of f(x).
    EXPECT_EQ(pm.computeAllowedPartitions(logic.mkEq(fx, z)), bits({5}));
}

TEST_F(PartitionManagerTest, AllowedPartitionsOfVariableFreeTermIsEmpty) {
    SRef const w = logic.declareUninterpretedSort("W");
    PTRef const k = logic.mkConst(w, "k");
    // With no variables there is nothing to take partitions from, so the result is empty. This
    // holds even for true, whose own mask contains every partition.
    EXPECT_EQ(pm.computeAllowedPartitions(k), PartitionMask(0));
    EXPECT_EQ(pm.computeAllowedPartitions(logic.getTerm_true()), PartitionMask(0));
}

// Before the invalidation f(x) and x have only bit 0, z has only bit 1, and y, which occurs in
// both formulas, has both. Terms left without a bit lose their entry; y keeps bit 1.
TEST_F(PartitionManagerTest, InvalidationDropsTermEntriesButKeepsSymbols) {
    PTRef const f = logic.mkEq(fx, y);
    PTRef const g = logic.mkEq(y, z);
    pm.assignTopLevelPartitionIndex(0, f);
    pm.assignTopLevelPartitionIndex(1, g);
    pm.propagatePartitionMask(f);
    pm.propagatePartitionMask(g);
    pm.addClauseClassMask(7, bits({0}));
    pm.invalidatePartitions(bits({0}));
    PartitionInfo& info = pm.getPartitionInfo();
    // These questions must come before getIPartitions(x) below, because reading a missing term
    // leaves an empty entry behind.
    EXPECT_FALSE(info.hasIPartitions(fx));
    EXPECT_FALSE(info.hasIPartitions(x));
    EXPECT_TRUE(info.hasIPartitions(y));
    EXPECT_EQ(pm.getIPartitions(y), bits({1}));
    EXPECT_EQ(pm.getIPartitions(x), PartitionMask(0)); // a fresh empty entry
    EXPECT_EQ(pm.getIPartitions(fSym), PartitionMask(0));
    // Clause masks and the formula map are untouched; true keeps every other bit.
    EXPECT_EQ(pm.getClausePartitions(7), bits({0}));
    EXPECT_EQ(pm.getFlaPartitionMap().getPartitionIndex(f), 0);
    // The complement of bit 0 still has infinitely many ones, so later partitions remain covered.
    EXPECT_EQ(pm.getIPartitions(logic.getTerm_true()), ~bits({0}));
}

TEST_F(PartitionManagerTest, ClauseMasksAccumulate) {
    // An unknown clause throws, unlike an unknown term, which reads as an empty mask.
    EXPECT_THROW(pm.getClausePartitions(3), std::out_of_range);
    pm.addClauseClassMask(3, bits({1}));
    // A second mask for the same clause is joined to the first, not put in its place.
    pm.addClauseClassMask(3, bits({4}));
    EXPECT_EQ(pm.getClausePartitions(3), bits({1, 4}));
}

// ---- the partitions of a main solver that records a proof ----

class ProofSolverTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_BOOL};
    SMTConfig config;
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");

    // Has to happen before a test builds its solver from config.
    void SetUp() override { setIntOption(config, SMTConfig::o_produce_unsat_cores, 1); }
};

TEST_F(ProofSolverTest, FormulasGetIndicesInInsertionOrder) {
    MainSolver s(logic, config, "s");
    PTRef const f0 = logic.mkOr(a, b);
    PTRef const f1 = logic.mkOr(logic.mkNot(a), c);
    s.insertFormula(f0);
    s.insertFormula(f1);
    // A reference to the solver's own manager, so the masks read after check() are the ones the
    // check produced.
    PartitionManager& pm = s.getPartitionManager();
    EXPECT_EQ(pm.getFlaPartitionMap().getPartitionIndex(f0), 0);
    EXPECT_EQ(pm.getFlaPartitionMap().getPartitionIndex(f1), 1);
    EXPECT_EQ(pm.getPartition(PartitionMask(0), PartitionManager::part::B), logic.mkAnd(f0, f1));
    vec<PTRef> const second = pm.getPartitions(bits({1}));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0], f1);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // Subterms carry their formula's bit after preprocessing.
    EXPECT_EQ(pm.getIPartitions(c), bits({1}));
    EXPECT_EQ(pm.getIPartitions(a), bits({0, 1}));
}

TEST_F(ProofSolverTest, EveryClauseCarriesTheBitOfItsFormula) {
    MainSolver s(logic, config, "s");
    // The three formulas hold together, for instance with a true and b and c false.
    std::vector<PTRef> const formulas{logic.mkOr(a, logic.mkAnd(b, c)), logic.mkImpl(b, logic.mkXor(a, c)),
                                      logic.mkEq(a, logic.mkOr(b, logic.mkNot(c)))};
    s.insertFormula(formulas[0]);
    // Puts the formulas in two frames; their indices still count on from 0 to 2.
    s.push();
    s.insertFormula(formulas[1]);
    s.insertFormula(formulas[2]);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    auto const& masks = s.getPartitionManager().getPartitionInfo().getClauseMasks();
    // The two units of true and not false, and at least one clause per formula.
    EXPECT_GE(masks.size(), 5u);
    std::vector<int> perFormula(formulas.size(), 0);
    for (auto const& entry : masks) {
        // Each clause belongs to exactly one formula. A mask of -1, as true has, would fail here,
        // because GMP gives the largest possible count for negative numbers.
        ASSERT_EQ(mpz_popcount(entry.second.get_mpz_t()), 1u) << "clause " << entry.first;
        // With a single bit set, the lowest one is the index of the formula.
        mp_bitcnt_t const bit = mpz_scan1(entry.second.get_mpz_t(), 0);
        ASSERT_LT(bit, formulas.size());
        perFormula[bit]++;
    }
    for (std::size_t i = 0; i < formulas.size(); i++) EXPECT_GT(perFormula[i], 0) << "formula " << i;
}

TEST_F(ProofSolverTest, PopInvalidatesThePoppedFormulasBits) {
    MainSolver s(logic, config, "s");
    s.insertFormula(logic.mkOr(a, b));
    s.push();
    PTRef const f1 = logic.mkOr(logic.mkNot(b), c);
    s.insertFormula(f1);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    PartitionManager& pm = s.getPartitionManager();
    EXPECT_EQ(pm.getIPartitions(c), bits({1}));
    EXPECT_TRUE(s.pop());
    // c occurred only in the popped formula, so its entry must be gone. b is shared with the base
    // formula and keeps bit 0.
    EXPECT_FALSE(pm.getPartitionInfo().hasIPartitions(c));
    EXPECT_EQ(pm.getIPartitions(b), bits({0}));
    // The popped formula stays in the formula map.
    EXPECT_EQ(pm.getFlaPartitionMap().getPartitionIndex(f1), 1);
}

TEST_F(ProofSolverTest, AssertedFalseAndContradictionsAreUnsat) {
    {
        MainSolver s(logic, config, "s");
        s.insertFormula(logic.getTerm_false());
        EXPECT_EQ(s.check(), s_False);
    }
    {
        MainSolver s(logic, config, "s");
        s.insertFormula(a);
        s.push();
        s.insertFormula(logic.mkNot(a));
        EXPECT_EQ(s.check(), s_False);
        // a alone is consistent and the conflict comes from not a in frame 1, so popping that
        // frame must make the problem satisfiable again.
        EXPECT_FALSE(s.isFrameUnsat(0));
        EXPECT_TRUE(s.isFrameUnsat(1));
        EXPECT_TRUE(s.pop());
        EXPECT_EQ(s.check(), s_True);
        EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    }
}

TEST_F(ProofSolverTest, FrameOfTrueFormulasGivesNothing) {
    MainSolver s(logic, config, "s");
    s.insertFormula(logic.getTerm_true());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    EXPECT_EQ(s.getPreprocessor().getPreprocessedFormulas().size(), 1u);
}

TEST_F(ProofSolverTest, ProofPrintingFollowsStatus) {
    MainSolver s(logic, config, "s");
    s.insertFormula(a);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // Written out instead of EXPECT_THROW so that the message can be compared. If nothing is
    // thrown, FAIL reports it, and an exception of an unrelated type is not caught here and fails
    // the test.
    try {
        s.printResolutionProofSMT2();
        FAIL() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Proof cannot be created if solver is not in UNSAT state");
    }
}

} // namespace
} // namespace tallisk::testing
