/*
 * Checks how an EnodeStore turns terms of the logic into enodes: which terms get one, what a new
 * record holds, and how class numbers, distinct indices and signatures are kept. The tests build
 * their own stores over the fixture's logic, with no Egraph driving them. Where an enode is to
 * have children, the arguments are therefore constructed by hand first. Marking a term with
 * setAppearsInUF changes which enodes a store asks for.
 */
#include "EgraphTestSupport.h"

#include "euf/EnodeStore.h"

namespace tallisk::testing {
namespace {

class EnodeStoreTest : public UFFixture {};

TEST_F(EnodeStoreTest, FreshStoreHoldsTrueThenFalse) {
    EnodeStore st(logic);
    ASSERT_EQ(st.getTermEnodes().size(), 2);
    EXPECT_EQ(st.getTermEnodes()[0], st.getEnode_true());
    EXPECT_EQ(st.getTermEnodes()[1], st.getEnode_false());
    EXPECT_EQ(st.getEnode_true().x, 0u); // the first record of the region
    // Both enodes start as singletons: root and next point back to the enode itself, and there is
    // no forbid list or explanation edge yet.
    for (ERef e : st.getTermEnodes()) {
        EXPECT_EQ(st[e].getSize(), 1u);
        EXPECT_EQ(st[e].getDistClasses(), 0u);
        EXPECT_EQ(st[e].getRoot(), e);
        EXPECT_EQ(st[e].getNext(), e);
        EXPECT_EQ(st[e].getForbid(), ELRef_Undef);
        EXPECT_EQ(st[e].getExpParent(), ERef_Undef);
        EXPECT_EQ(st[e].getArgCount(), 0u);
    }
    EXPECT_EQ(st[st.getEnode_true()].getTerm(), logic.getTerm_true());
    // References count words from the start of the region. True has no arguments and sits at 0, so
    // false begins wordsFor(0) words later.
    EXPECT_EQ(st.getEnode_false().x, Enode::wordsFor(0));
}

TEST_F(EnodeStoreTest, NeedsEnode) {
    EnodeStore st(logic);
    PTRef const p = logic.mkBoolVar("p");
    PTRef const q = logic.mkBoolVar("q");
    struct Row {
        PTRef t;
        bool needs;
    };
    // Constants, predicates, and equalities or distincts over U get enodes; connectives, p = q
    // included, and a plain Bool variable don't. The index streamed below names the failing row.
    std::vector<Row> rows = {
        {logic.getTerm_true(), true},
        {a, true},
        {f(a), true},
        {P(a), true},
        {eq(a, b), true},
        {dist(vec<PTRef>{a, b, c}), true},
        {p, false},
        {logic.mkAnd(p, q), false},
        {logic.mkEq(p, q), false},
        {logic.mkNot(P(a)), false},
    };
    for (std::size_t i = 0; i < rows.size(); i++) EXPECT_EQ(st.needsEnode(rows[i].t), rows[i].needs) << i;
    // A Bool variable needs one as an argument of a function.
    logic.setAppearsInUF(p);
    EXPECT_TRUE(st.needsEnode(p));
}

TEST_F(EnodeStoreTest, ConstructTermOfAPredicate) {
    EnodeStore st(logic);
    PTRef const pa = P(a);
    st.constructTerm(a);
    vec<PTRefERefPair> r = st.constructTerm(pa);
    ASSERT_EQ(r.size(), 1); // not P(a) needs no enode here
    EXPECT_EQ(r[0].tr, pa);
    EXPECT_EQ(st.getERef(pa), r[0].er);
    EXPECT_EQ(st[r[0].er].getArgCount(), 1u);
    EXPECT_EQ(st[r[0].er][0], st.getERef(a));
    EXPECT_EQ(st.constructTerm(pa).size(), 0);

    // With P(b) an argument of a function, not P(b) gets its own enode.
    PTRef const pb = P(b);
    logic.setAppearsInUF(pb);
    st.constructTerm(b);
    vec<PTRefERefPair> r2 = st.constructTerm(pb);
    ASSERT_EQ(r2.size(), 2);
    EXPECT_EQ(r2[1].tr, logic.mkNot(pb));
    EXPECT_EQ(st[r2[1].er][0], r2[0].er);
}

TEST_F(EnodeStoreTest, NegationThatSimplifiesToAnExistingTerm) {
    EnodeStore st(logic);
    PTRef const pa = P(a);
    PTRef const npa = logic.mkNot(pa);
    logic.setAppearsInUF(pa); // both P(a) and not P(a) need enodes
    st.constructTerm(a);
    st.constructTerm(pa); // creates both
    ASSERT_TRUE(st.has(npa));
    // A fresh store meeting not P(a) after P(a): the negation of not P(a) is
    // P(a), whose existing enode is named.
    EnodeStore st2(logic);
    st2.constructTerm(a);
    // addTerm creates P(a)'s enode alone. constructTerm would add not P(a) as well, since P(a) is
    // marked, and the call for npa would then find it present.
    st2.addTerm(pa, false);
    vec<PTRefERefPair> r = st2.constructTerm(npa);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1].tr, pa);
    EXPECT_EQ(r[1].er, st2.getERef(pa));
}

TEST_F(EnodeStoreTest, ArgumentsWithoutEnodesGiveAChildlessEnode) {
    EnodeStore st(logic);
    SymRef const h = logic.declareFun("h", u, vec<SRef>{u, logic.getSort_bool()});
    PTRef const p = logic.mkBoolVar("p");
    PTRef const q = logic.mkBoolVar("q");
    PTRef const conn = logic.mkAnd(p, q);
    logic.setAppearsInUF(conn);
    EXPECT_TRUE(st.needsEnode(conn));
    EXPECT_FALSE(st.needsRecursiveDefinition(conn));
    st.constructTerm(a);
    vec<PTRefERefPair> r = st.constructTerm(conn);
    ASSERT_GE(r.size(), 1);
    // p and q have no enodes, so the conjunction gets one without children.
    EXPECT_EQ(st[r[0].er].getArgCount(), 0u);
    PTRef const ha = logic.mkFun(h, vec<PTRef>{a, conn});
    EXPECT_TRUE(st.needsRecursiveDefinition(ha));
    vec<PTRefERefPair> r2 = st.constructTerm(ha);
    EXPECT_EQ(st[r2[0].er].getArgCount(), 2u);
}

TEST_F(EnodeStoreTest, AddTermNeedsItsArguments) {
    EnodeStore st(logic);
    // a has no enode, so f(a) can't refer to its argument. With false as second argument that is
    // an error which leaves nothing registered; with true the enode is made without children.
    EXPECT_THROW(st.addTerm(f(a), false), InternalException);
    EXPECT_FALSE(st.has(f(a)));
    ERef const e = st.addTerm(f(a), true);
    EXPECT_EQ(st[e].getArgCount(), 0u);
}

TEST_F(EnodeStoreTest, ThirtyThirdDistinctTermIsRefused) {
    EnodeStore st(logic);
    std::vector<PTRef> vars;
    for (int i = 0; i < 40; i++) {
        vars.push_back(logic.mkVar(u, ("v" + std::to_string(i)).c_str()));
        st.constructTerm(vars.back());
    }
    SymRef const ds = logic.getSymRef(dist(vec<PTRef>{a, b, c}));
    // Each window of three neighbouring variables gives a new term: i = 0 takes v0 to v2, i = 31
    // takes v31 to v33. They fill the indices 0 to 31 in order of construction.
    for (int i = 0; i < 32; i++) {
        PTRef const t = logic.mkFun(ds, vec<PTRef>{vars[i], vars[i + 1], vars[i + 2]});
        st.constructTerm(t);
        EXPECT_EQ(st.getDistinctIndex(t), i);
        EXPECT_EQ(st.getDistinctTerm(i), t);
    }
    PTRef const extra = logic.mkFun(ds, vec<PTRef>{vars[35], vars[36], vars[37]});
    // Taken before the refused call, to show that the failure adds no enode.
    int const before = st.getTermEnodes().size();
    try {
        st.constructTerm(extra);
        FAIL() << "no exception";
    } catch (InternalException const& ex) {
        EXPECT_STREQ(ex.what(), "Unknown internal error");
    }
    EXPECT_FALSE(st.has(extra));
    EXPECT_EQ(st.getTermEnodes().size(), before);
}

TEST_F(EnodeStoreTest, SignaturesFollowRoots) {
    EnodeStore st(logic);
    for (PTRef t : {a, b, f(a), f(b)}) st.constructTerm(t);
    ERef const fa = st.getERef(f(a)), fb = st.getERef(f(b));
    // Only f(a) is inserted. A signature depends on the roots of the arguments, so f(b) misses
    // while b is its own root.
    st.insertSig(fa);
    EXPECT_EQ(st.lookupSig(fa), fa);
    EXPECT_EQ(st.lookupSig(fb), ERef_Undef);
    // Once b's root is a, f(b) has f(a)'s signature.
    st[st.getERef(b)].setRoot(st.getERef(a), st[st.getERef(a)].getCid());
    EXPECT_EQ(st.lookupSig(fb), fa);
    st[st.getERef(b)].setRoot(st.getERef(b), st[st.getERef(b)].getCid());
    EXPECT_TRUE(st.removeSig(fa));
    EXPECT_FALSE(st.removeSig(fa));
}

TEST_F(EnodeStoreTest, ClassIdentifiersArePerStore) {
    // With a counter shared between stores, s1 would use up 1 and 2, and s2's true would get 3.
    EnodeStore s1(logic);
    EnodeStore s2(logic);
    // Both stores number their own enodes from 1.
    EXPECT_EQ(s1[s1.getEnode_true()].getCid(), 1u);
    EXPECT_EQ(s2[s2.getEnode_true()].getCid(), 1u);
    EXPECT_EQ(s2[s2.getEnode_false()].getCid(), 2u);
    EXPECT_EQ(s2.getMaxCgid(), 2u);
}

} // namespace
} // namespace tallisk::testing
