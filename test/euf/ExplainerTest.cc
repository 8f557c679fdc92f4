/*
 * Checks that the Explainer names the asserted literals behind an equality the Egraph has derived.
 * A test declares its atoms, asserts literals on one backtrack point each, then asks for an
 * explanation and mostly compares it as a set, so order doesn't matter. An explanation exists only
 * while both enodes share a class, so popping a point can take it away.
 */
#include "EgraphTestSupport.h"

namespace tallisk::testing {
namespace {

using Lits = std::vector<PtAsgn>;

class ExplainerTest : public UFFixture {
protected:
    std::unique_ptr<Egraph> eg = makeEgraph();
    ERef en(PTRef t) { return eg->getEnodeStore().getERef(t); }
};

TEST_F(ExplainerTest, ChainHoldsEachLiteralOnce) {
    Lits const lits{pos(eq(a, b)), pos(eq(b, c))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    vec<PtAsgn> ex = eg->getExplainer().explain(en(a), en(c));
    // asSet would hide a repeated literal, so the size is checked too.
    EXPECT_EQ(ex.size(), 2);
    EXPECT_EQ(asSet(ex), asSet(lits));
    EXPECT_EQ(eg->getExplainer().explain(en(c), en(c)).size(), 0);
}

TEST_F(ExplainerTest, CongruenceIsExplainedByTheArguments) {
    Lits const lits{pos(eq(a, b))};
    declareAll(*eg, lits);
    // Neither atom is asserted; they put f(a) and f(b) in the graph so that a = b can merge them
    // by congruence.
    eg->declareAtom(eq(f(a), c));
    eg->declareAtom(eq(f(b), c));
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    vec<PtAsgn> ex = eg->getExplainer().explain(en(f(a)), en(f(b)));
    EXPECT_EQ(asSet(ex), asSet(lits));
}

TEST_F(ExplainerTest, SharedLiteralAppearsOnce) {
    // a = b labels the edge a-b; the equality term's merge with true carries
    // the same literal. Explaining g(a, a) = g(b, b) walks a-b twice.
    Lits const lits{pos(eq(a, b))};
    declareAll(*eg, lits);
    eg->declareAtom(eq(g(a, a), c));
    eg->declareAtom(eq(g(b, b), c));
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    vec<PtAsgn> ex = eg->getExplainer().explain(en(g(a, a)), en(g(b, b)));
    EXPECT_EQ(ex.size(), 1);
}

TEST_F(ExplainerTest, LongCongruenceChain) {
    // f^5(a) = a and f^3(a) = a give f(a) = a; the explanation needs both.
    PTRef f3 = f(f(f(a)));
    PTRef f5 = f(f(f3));
    Lits const lits{pos(eq(f3, a)), pos(eq(f5, a))};
    declareAll(*eg, lits);
    eg->declareAtom(eq(f(a), a));
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    // f^3(a) = a gives f^5(a) = f(f(a)) by congruence. With f^5(a) = a this makes f(f(a)) = a,
    // hence f^3(a) = f(a), and f^3(a) = a then yields f(a) = a.
    ASSERT_TRUE(eg->areEqual(f(a), a));
    vec<PtAsgn> ex = eg->getExplainer().explain(en(f(a)), en(a));
    EXPECT_EQ(asSet(ex), asSet(lits));
}

TEST_F(ExplainerTest, DifferentClassesAreRefused) {
    declareAll(*eg, {pos(eq(a, b)), pos(eq(c, d))});
    try {
        eg->getExplainer().explain(en(a), en(c));
        FAIL() << "no exception";
    } catch (InternalException const& ex) {
        EXPECT_STREQ(ex.what(), "Equality explanation queried for terms not in same equivalence class");
    }
    // The failed explanation left no marks behind: the next one works.
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    EXPECT_EQ(eg->getExplainer().explain(en(a), en(b)).size(), 1);
    // Outside a running explanation each enode is its own expRoot, and a refused call must not
    // break that for later ones.
    for (ERef e : eg->getEnodeStore().getTermEnodes()) EXPECT_EQ(eg->getEnodeStore()[e].getExpRoot(), e);
}

TEST_F(ExplainerTest, StoringAKnownEqualityIsRefused) {
    declareAll(*eg, {pos(eq(a, b))});
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    try {
        eg->getExplainer().storeExplanation(en(a), en(b), pos(eq(a, b)));
        FAIL() << "no exception";
    } catch (InternalException const& ex) {
        EXPECT_STREQ(ex.what(), "Attempting to store explanation for already known equality");
    }
}

TEST_F(ExplainerTest, NestedExplanationIsRefused) {
    declareAll(*eg, {pos(eq(a, b))});
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    // While this object lives it counts as an explanation in progress, so explain throws instead
    // of starting a second one.
    Explainer::DupChecker running(eg->getExplainer());
    EXPECT_THROW(eg->getExplainer().explain(en(a), en(b)), InternalException);
}

TEST_F(ExplainerTest, RemovalUndoesReRootedEdges) {
    // The third merge re-roots the tree of a and b; undoing all three leaves
    // every enode without parent.
    Lits const lits{pos(eq(a, b)), pos(eq(c, d)), pos(eq(d, e)), pos(eq(b, e))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    EnodeStore const& st = eg->getEnodeStore();
    int withParent = 0;
    for (PTRef t : {a, b, c, d, e}) withParent += st[t].getExpParent() != ERef_Undef;
    // The five variables form one tree, and only its root has no parent: 5 - 1 = 4.
    EXPECT_EQ(withParent, 4);
    eg->popBacktrackPoint();
    // Only b = e is undone, which splits the tree into {a, b} and {c, d, e}. a and e no longer
    // share a class, while c and e still do through c = d and d = e.
    EXPECT_THROW(eg->getExplainer().explain(en(a), en(e)), InternalException);
    EXPECT_EQ(asSet(eg->getExplainer().explain(en(c), en(e))), asSet(Lits{lits[1], lits[2]}));
    for (int i = 0; i < 3; i++) eg->popBacktrackPoint();
    for (ERef x : st.getTermEnodes()) {
        EXPECT_EQ(st[x].getExpParent(), ERef_Undef);
        EXPECT_EQ(st[x].getExpReason(), PtAsgn_Undef);
    }
    EXPECT_EQ(eg->getExplainer().edgeCount(), 0);
}

TEST_F(ExplainerTest, ALiteralAndItsOppositeAreBothKept) {
    // P(a) asserted true, then false: the conflict needs both literals.
    eg->declareAtom(P(a));
    ASSERT_TRUE(push(*eg, pos(P(a))));
    vec<PtAsgn> conflict;
    ASSERT_FALSE(push(*eg, neg(P(a)), &conflict));
    // asSet pairs the term with its sign, so the two literals over P(a) stay distinct.
    EXPECT_EQ(asSet(conflict), asSet(Lits{pos(P(a)), neg(P(a))}));
}

} // namespace
} // namespace tallisk::testing
