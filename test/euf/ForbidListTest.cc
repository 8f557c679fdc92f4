/*
 * Checks the circular lists in which the Egraph records asserted disequalities. A disequality adds
 * one element to the list of each side's root, naming the other side; merging two classes joins
 * their lists, and popping the point undoes the step. Removed elements stay in the allocator as
 * waste until a later assertion compacts the region. The tests read the lists through listOf and
 * compare them before and after such steps.
 */
#include "EgraphTestSupport.h"

#include <cstdio>

namespace tallisk::testing {
namespace {

using Lits = std::vector<PtAsgn>;

class ForbidListTest : public UFFixture {
protected:
    std::unique_ptr<Egraph> eg = makeEgraph();
    EnodeStore const& st() { return eg->getEnodeStore(); }
    ELAllocator const& fa() { return eg->getForbidAllocator(); }

    // The enodes named by the elements of t's root's list, head first.
    std::vector<ERef> listOf(PTRef t) {
        std::vector<ERef> out;
        // Starting at the root gives the same list for each member of a class.
        ELRef const h = st()[st()[t].getRoot()].getForbid();
        if (h == ELRef_Undef) return out;
        ELRef cur = h;
        // The size bound ends the walk if a damaged circle never returns to h.
        do {
            out.push_back(fa()[cur].other);
            cur = fa()[cur].link;
        } while (cur != h && out.size() < 1000);
        return out;
    }
    ERef en(PTRef t) { return st().getERef(t); }
};

TEST_F(ForbidListTest, NewestElementFollowsTheHead) {
    Lits const lits{neg(eq(a, b)), neg(eq(a, c))};
    declareAll(*eg, lits);
    ASSERT_TRUE(push(*eg, lits[0]));
    EXPECT_EQ(listOf(a), (std::vector<ERef>{en(b)}));
    EXPECT_EQ(listOf(b), (std::vector<ERef>{en(a)}));
    ELRef const h = st()[a].getForbid();
    EXPECT_EQ(fa()[h].link, h); // a one-element circle
    ASSERT_TRUE(push(*eg, lits[1]));
    EXPECT_EQ(listOf(a), (std::vector<ERef>{en(b), en(c)}));
    eg->popBacktrackPoint();
    EXPECT_EQ(listOf(a), (std::vector<ERef>{en(b)}));
    eg->popBacktrackPoint();
    for (PTRef t : {a, b, c}) EXPECT_EQ(st()[t].getForbid(), ELRef_Undef);
    // Two disequalities with an element on each side make four, and the pops removed them all.
    EXPECT_EQ(fa().wasted(), 4 * ELAllocator::elementWords);
}

TEST_F(ForbidListTest, SpliceAndSplitRestoreBothCircles) {
    Lits const lits{neg(eq(a, b)), neg(eq(a, e)), neg(eq(c, d)), pos(eq(a, c))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    // a brings b and e, c brings d: 2 + 1 = 3. Both calls read the list of the common root.
    EXPECT_EQ(listOf(a).size(), 3u);
    EXPECT_EQ(listOf(c).size(), 3u);
    // The merged class refuses both partners.
    vec<PtAsgn> conflict;
    eg->declareAtom(eq(c, b));
    EXPECT_FALSE(push(*eg, pos(eq(c, b)), &conflict));
    EXPECT_TRUE(isUnsatAlone(conflict));
    // A failed push leaves its point in place, so c = b has to be popped before a = c.
    eg->popBacktrackPoint();
    eg->popBacktrackPoint(); // a = c
    EXPECT_EQ(listOf(a), (std::vector<ERef>{en(b), en(e)}));
    EXPECT_EQ(listOf(c), (std::vector<ERef>{en(d)}));
}

TEST_F(ForbidListTest, AdoptedListIsGivenBack) {
    // a = b joins b into a (equal parent counts keep the first root); a has no
    // list of its own and takes b's.
    Lits const lits{neg(eq(b, d)), pos(eq(a, b))};
    declareAll(*eg, lits);
    // Gives a a second parent to match b, which has b = d and a = b. Without it b would have more
    // parents and become the root.
    eg->declareAtom(eq(a, e));
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    ASSERT_EQ(st()[b].getRoot(), en(a));
    ELRef const h = st()[a].getForbid();
    ASSERT_NE(h, ELRef_Undef);
    EXPECT_EQ(h, st()[b].getForbid());
    eg->popBacktrackPoint();
    EXPECT_EQ(st()[a].getForbid(), ELRef_Undef);
    // b remains a referrer of the element. The slot next to it is cleared on undo, not removed, so
    // the size stays 2.
    auto const& refs = fa().referrers[fa()[h].getId()];
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0], en(b));
    EXPECT_EQ(refs[1], ERef_Undef);
}

TEST_F(ForbidListTest, CompactionKeepsListsAndPrintsAtHighVerbosity) {
    char const* msg = nullptr;
    ASSERT_TRUE(config.setOption(":verbosity", SMTOption(10), msg));
    eg = makeEgraph();
    std::vector<PTRef> vars;
    for (int i = 0; i < 12; i++) vars.push_back(logic.mkVar(u, ("w" + std::to_string(i)).c_str()));
    Lits keep{neg(eq(a, b)), neg(eq(a, c)), neg(eq(c, d))};
    Lits garbage;
    for (int i = 0; i + 1 < 12; i++) garbage.push_back(neg(eq(vars[i], vars[i + 1])));
    PtAsgn const trigger = neg(eq(d, e));
    declareAll(*eg, keep);
    declareAll(*eg, garbage);
    eg->declareAtom(trigger.tr);
    ASSERT_EQ(assertSeq(*eg, keep), -1);
    ASSERT_EQ(assertSeq(*eg, garbage), -1);
    for (std::size_t i = 0; i < garbage.size(); i++) eg->popBacktrackPoint();
    uint32_t const before = fa().size();
    // The 3 kept disequalities hold 6 elements and the 11 popped ones held 22, so 22 of 28
    // elements are waste, above half.
    ASSERT_GT(fa().wasted(), before / 2);
    std::vector<ERef> const listA = listOf(a), listC = listOf(c);

    ::testing::internal::CaptureStdout();
    // Compaction runs before the trigger's own elements are added: the printed line reports 6
    // elements left, while the region ends up with 8.
    ASSERT_TRUE(push(*eg, trigger));
    std::fflush(stdout);
    std::string const out = ::testing::internal::GetCapturedStdout();

    char expected[128];
    std::snprintf(expected, sizeof expected, "Garbage collection:   %12u bytes => %12u bytes|\n", before * 4,
                  3u * 2u * ELAllocator::elementWords * 4u);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(fa().wasted(), 0u);
    EXPECT_EQ(fa().size(), 4u * 2u * ELAllocator::elementWords); // the kept ones and the trigger
    EXPECT_EQ(listOf(a), listA);
    EXPECT_EQ(listOf(c), listC);
    EXPECT_EQ(listOf(d), (std::vector<ERef>{en(c), en(e)}));
    for (PTRef t : {a, b, c, d, e}) {
        ELRef const h = st()[t].getForbid();
        if (h != ELRef_Undef) {
            EXPECT_LT(h.x, fa().size());
        }
    }
    // The compacted lists still refuse merges and undo cleanly.
    vec<PtAsgn> conflict;
    eg->declareAtom(eq(b, a));
    EXPECT_FALSE(push(*eg, pos(eq(b, a)), &conflict));
    EXPECT_TRUE(isUnsatAlone(conflict));
    // The first pop removes the failed b = a, the second the trigger, which takes e out of d's
    // list.
    eg->popBacktrackPoint();
    eg->popBacktrackPoint();
    EXPECT_EQ(listOf(d), (std::vector<ERef>{en(c)}));
    for (std::size_t i = 0; i < keep.size(); i++) eg->popBacktrackPoint();
    for (PTRef t : {a, b, c, d, e}) EXPECT_EQ(st()[t].getForbid(), ELRef_Undef);
}

TEST_F(ForbidListTest, NoCompactionLineBelowVerbosityTen) {
    char const* msg = nullptr;
    ASSERT_TRUE(config.setOption(":verbosity", SMTOption(9), msg));
    eg = makeEgraph();
    Lits const lits{neg(eq(a, b)), neg(eq(c, d))};
    declareAll(*eg, lits);
    ASSERT_TRUE(push(*eg, lits[0]));
    // The popped disequality leaves nothing but waste in the region, so the next assertion
    // compacts it, this time without printing.
    eg->popBacktrackPoint();
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(push(*eg, lits[1]));
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fa().wasted(), 0u); // it did compact
}

} // namespace
} // namespace tallisk::testing
