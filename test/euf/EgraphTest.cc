#include "EgraphTestSupport.h"

#include <random>

namespace tallisk::testing {
namespace {

using Lits = std::vector<PtAsgn>;

class EgraphTest : public UFFixture {};

// ---- decided at the theory-solver level ----

TEST_F(EgraphTest, SmallProblemsAreDecided) {
    // Each problem: the literals and the index of the first literal that must
    // fail (-1: all consistent). Every conflict must be unsatisfiable alone and
    // made of asserted literals.
    std::vector<std::pair<Lits, int>> problems = {
        {{pos(eq(a, b)), pos(eq(b, c)), neg(eq(a, c))}, 2},
        {{neg(eq(a, c)), pos(eq(a, b)), pos(eq(b, c))}, 2},
        {{pos(eq(a, b)), neg(eq(f(a), f(b)))}, 1},
        {{neg(eq(f(a), f(b))), pos(eq(a, b))}, 1},
        {{pos(eq(f(a), f(b))), neg(eq(a, b))}, -1},
        {{pos(eq(a, b)), pos(P(a)), neg(P(b))}, 2},
        {{neg(P(b)), pos(P(a)), pos(eq(a, b))}, 2},
        {{pos(eq(a, b)), pos(eq(c, d)), neg(eq(g(a, c), g(b, d)))}, 2},
        {{pos(eq(a, b)), neg(eq(g(a, c), g(b, d)))}, -1},
        {{pos(eq(f(a), a)), neg(eq(f(f(f(a))), a))}, 1},
        {{pos(eq(f(f(f(a))), a)), pos(eq(f(f(f(f(f(a))))), a)), neg(eq(f(a), a))}, 2},
        {{pos(dist(vec<PTRef>{a, b, c})), pos(eq(a, c))}, 1},
        {{pos(eq(a, c)), pos(dist(vec<PTRef>{a, b, c}))}, 1},
        {{pos(dist(vec<PTRef>{a, b, c}))}, -1},
        {{pos(dist(vec<PTRef>{a, b, c})), pos(eq(a, d)), pos(eq(d, e)), pos(eq(e, b))}, 3},
        {{pos(dist(vec<PTRef>{f(a), f(b), c})), pos(eq(a, b))}, 1},
        {{pos(dist(vec<PTRef>{a, b})), pos(eq(a, d)), pos(eq(b, d))}, 2},
        {{neg(dist(vec<PTRef>{a, b})), neg(eq(a, b))}, 1},
        {{pos(eq(a, b)), pos(dist(vec<PTRef>{b, a}))}, 1},
    };
    for (std::size_t k = 0; k < problems.size(); k++) {
        Lits const& lits = problems[k].first;
        auto eg = makeEgraph();
        declareAll(*eg, lits);
        vec<PtAsgn> conflict;
        int const failed = assertSeq(*eg, lits, &conflict);
        EXPECT_EQ(failed, problems[k].second) << "problem " << k;
        if (failed >= 0) {
            EXPECT_TRUE(eg->explanationAvailable()) << "problem " << k;
            EXPECT_GT(conflict.size(), 0) << "problem " << k;
            EXPECT_TRUE(subsetOf(conflict, lits)) << "problem " << k;
            EXPECT_TRUE(isUnsatAlone(conflict)) << "problem " << k;
        }
        EXPECT_EQ(eg->check(true), TheoryCheckResult::Consistent);
    }
}

TEST_F(EgraphTest, TransitivityExplanationIsExact) {
    Lits const lits{pos(eq(a, b)), pos(eq(b, c)), neg(eq(a, c))};
    auto eg = makeEgraph();
    declareAll(*eg, lits);
    vec<PtAsgn> conflict;
    ASSERT_EQ(assertSeq(*eg, lits, &conflict), 2);
    EXPECT_EQ(asSet(conflict), asSet(lits));
    EXPECT_EQ(conflict.size(), 3);
    EXPECT_EQ(conflict.last(), neg(eq(a, c))); // the disequality comes last
}

TEST_F(EgraphTest, CongruenceExplanationNamesTheArgumentEquality) {
    Lits const lits{pos(eq(a, b)), pos(eq(c, e)), neg(eq(f(a), f(b)))};
    auto eg = makeEgraph();
    declareAll(*eg, lits);
    vec<PtAsgn> conflict;
    ASSERT_EQ(assertSeq(*eg, lits, &conflict), 2);
    // The unrelated c = e is left out.
    EXPECT_EQ(asSet(conflict), asSet(Lits{pos(eq(a, b)), neg(eq(f(a), f(b)))}));
}

TEST_F(EgraphTest, RepeatedAssertionIsANoOp) {
    auto eg = makeEgraph();
    eg->declareAtom(eq(a, b));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    int const undo = eg->getUndoStack().size();
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    EXPECT_EQ(eg->getUndoStack().size(), undo);
    EXPECT_EQ(eg->getStats().satCalls, 2);
}

TEST_F(EgraphTest, EqualityOfOneClassStillJoinsTrue) {
    auto eg = makeEgraph();
    eg->declareAtom(eq(a, b));
    eg->declareAtom(eq(b, c));
    eg->declareAtom(eq(a, c));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    ASSERT_TRUE(push(*eg, pos(eq(b, c))));
    ASSERT_TRUE(push(*eg, pos(eq(a, c))));
    EXPECT_TRUE(eg->areEqual(eq(a, c), logic.getTerm_true()));
}

TEST_F(EgraphTest, NegatedNaryDistinctThrowsAndIsUndone) {
    auto eg = makeEgraph();
    PTRef const t = dist(vec<PTRef>{a, b, c});
    eg->declareAtom(t);
    eg->pushBacktrackPoint();
    try {
        eg->assertLit(neg(t));
        FAIL() << "no exception";
    } catch (InternalException const& ex) {
        EXPECT_STREQ(ex.what(), "Internal error: Negated distinct asserted to Egraph");
    }
    EXPECT_EQ(eg->getPolarity(t), l_False);
    eg->popBacktrackPoint();
    EXPECT_TRUE(eg->getPolarity(t).isUndef());
}

TEST_F(EgraphTest, FailedDistinctClearsItsBits) {
    auto eg = makeEgraph();
    PTRef const t = dist(vec<PTRef>{a, b, c});
    eg->declareAtom(t);
    eg->declareAtom(eq(a, c));
    ASSERT_TRUE(push(*eg, pos(eq(a, c))));
    EXPECT_FALSE(push(*eg, pos(t)));
    EnodeStore const& st = eg->getEnodeStore();
    for (PTRef x : {a, b, c}) EXPECT_EQ(st[st[x].getRoot()].getDistClasses(), 0u);
}

TEST_F(EgraphTest, DistinctIsUndoneOnNonRootArguments) {
    auto eg = makeEgraph();
    PTRef const t = dist(vec<PTRef>{a, b, c});
    eg->declareAtom(t);
    eg->declareAtom(eq(a, d));
    ASSERT_TRUE(push(*eg, pos(eq(a, d))));
    ASSERT_TRUE(push(*eg, pos(t)));
    eg->popBacktrackPoint();
    EnodeStore const& st = eg->getEnodeStore();
    for (ERef x : st.getTermEnodes()) EXPECT_EQ(st[x].getDistClasses(), 0u);
}

TEST_F(EgraphTest, ConstantsStayRootsAndClash) {
    PTRef const k1 = logic.mkConst(u, "k1");
    PTRef const k2 = logic.mkConst(u, "k2");
    auto eg = makeEgraph();
    // a has more parents than k1, yet k1 survives.
    Lits const lits{pos(eq(f(a), g(a, a))), pos(eq(a, k1)), pos(eq(b, k2)), pos(eq(a, b))};
    declareAll(*eg, lits);
    vec<PtAsgn> conflict;
    EXPECT_EQ(assertSeq(*eg, Lits(lits.begin(), lits.begin() + 2)), -1);
    EnodeStore const& st = eg->getEnodeStore();
    EXPECT_EQ(st[a].getRoot(), st.getERef(k1));
    eg->popBacktrackPoint();
    eg->popBacktrackPoint();
    ASSERT_EQ(assertSeq(*eg, lits, &conflict), 3);
    EXPECT_EQ(asSet(conflict), asSet(Lits{lits[1], lits[2], lits[3]}));
    EXPECT_TRUE(isUnsatAlone(conflict));
}

TEST_F(EgraphTest, EqualParentCountsKeepTheFirstRoot) {
    auto eg = makeEgraph();
    eg->declareAtom(eq(a, b));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    EnodeStore const& st = eg->getEnodeStore();
    EXPECT_EQ(st[b].getRoot(), st.getERef(a));
}

TEST_F(EgraphTest, PredicateNegationJoinsTheOtherConstant) {
    // not P(a) gets an enode when P(a) is an argument of a function.
    PTRef const pa = P(a);
    PTRef const npa = logic.mkNot(pa);
    logic.setAppearsInUF(pa);
    auto eg = makeEgraph();
    eg->declareAtom(pa);
    EnodeStore const& st = eg->getEnodeStore();
    ASSERT_TRUE(st.has(npa));
    ASSERT_TRUE(push(*eg, pos(pa)));
    EXPECT_EQ(st[pa].getRoot(), st.getEnode_true());
    EXPECT_EQ(st[npa].getRoot(), st.getEnode_false());
    // Negations are never deduced: their atoms carry the value.
    for (PtAsgn_reason r = eg->getDeduction(); r.tr != PTRef::Undef; r = eg->getDeduction()) EXPECT_NE(r.tr, npa);
    EXPECT_TRUE(eg->getPolarity(npa).isUndef());
    eg->popBacktrackPoint();
    ASSERT_TRUE(push(*eg, neg(pa)));
    EXPECT_EQ(st[pa].getRoot(), st.getEnode_false());
    EXPECT_EQ(st[npa].getRoot(), st.getEnode_true());
}

TEST_F(EgraphTest, OpaqueBoolArgumentsAreNotCongruent) {
    // (or p q) and (or r s) are Bool arguments of a function whose own
    // arguments take no part in equality reasoning: each gets an enode of its
    // own without arguments, and two such terms of one symbol must not be
    // taken as congruent.
    PTRef const p = logic.mkBoolVar("p");
    PTRef const q = logic.mkBoolVar("q");
    PTRef const r = logic.mkBoolVar("r");
    PTRef const s = logic.mkBoolVar("s");
    PTRef const x = logic.mkOr(p, q);
    PTRef const y = logic.mkOr(r, s);
    SymRef const h = logic.declareFun("h", u, vec<SRef>{logic.getSort_bool()});
    PTRef const hx = logic.mkFun(h, vec<PTRef>{x});
    PTRef const hy = logic.mkFun(h, vec<PTRef>{y});
    logic.setAppearsInUF(x);
    logic.setAppearsInUF(y);
    auto eg = makeEgraph();
    for (PTRef t : {x, y, eq(hx, hy)}) eg->declareAtom(t);
    EnodeStore const& st = eg->getEnodeStore();
    ASSERT_EQ(st[x].getArgCount(), 0u);
    EXPECT_FALSE(eg->areEqual(x, y));
    // Opposite values, and h(x) = h(y) still possible.
    Lits const lits{pos(x), neg(y), pos(eq(hx, hy))};
    EXPECT_EQ(assertSeq(*eg, lits), -1);
    EXPECT_FALSE(eg->areEqual(x, y));
    EXPECT_TRUE(eg->getPolarity(y) == l_False);
    // Equal values make h(x) and h(y) congruent.
    auto eg2 = makeEgraph();
    for (PTRef t : {x, y, eq(hx, hy)}) eg2->declareAtom(t);
    vec<PtAsgn> conflict;
    EXPECT_EQ(assertSeq(*eg2, Lits{pos(x), pos(y), neg(eq(hx, hy))}, &conflict), 2);
    EXPECT_EQ(asSet(conflict), asSet(Lits{pos(x), pos(y), neg(eq(hx, hy))}));
}

TEST_F(EgraphTest, EqualityJoiningTrueThroughItsBoolClassStillMergesItsArguments) {
    // q = (a = b) over Bool arguments of functions: with q and the Bool
    // equality true, the class of a = b joins true while a and b are still
    // apart. Deducing a = b then would make its later assertion a no-op and
    // leave a and b apart.
    PTRef const q = logic.mkBoolVar("q");
    PTRef const ab = eq(a, b);
    PTRef const qab = logic.mkEq(q, ab);
    for (PTRef t : {q, ab, qab}) logic.setAppearsInUF(t);
    auto eg = makeEgraph();
    for (PTRef t : {q, ab, qab, eq(a, c), eq(c, b)}) eg->declareAtom(t);
    ASSERT_TRUE(eg->isEffectivelyEquality(qab));
    ASSERT_TRUE(push(*eg, pos(q)));
    ASSERT_TRUE(push(*eg, pos(qab)));
    EXPECT_EQ(eg->getEnodeStore()[ab].getRoot(), eg->getEnodeStore().getEnode_true());
    for (PtAsgn_reason r = eg->getDeduction(); r.tr != PTRef::Undef; r = eg->getDeduction()) EXPECT_NE(r.tr, ab);
    EXPECT_TRUE(eg->getPolarity(ab).isUndef());
    ASSERT_TRUE(push(*eg, pos(ab)));
    EXPECT_TRUE(eg->areEqual(a, b));
    eg->popBacktrackPoint();
    eg->popBacktrackPoint();
    eg->popBacktrackPoint();

    // With a and b already equal the deduction is made.
    ASSERT_TRUE(push(*eg, pos(eq(a, c))));
    ASSERT_TRUE(push(*eg, pos(eq(c, b))));
    ASSERT_TRUE(push(*eg, pos(q)));
    ASSERT_TRUE(push(*eg, pos(qab)));
    EXPECT_EQ(eg->getPolarity(ab), l_True);
    vec<PtAsgn> reason = eg->getReasonFor(pos(ab));
    EXPECT_GT(reason.size(), 0);
}

TEST_F(EgraphTest, DeducedPredicateStillMovesItsNegationWhenAsserted) {
    // P(a) is a Bool argument of a function, so not P(a) has an enode.
    // P(a) joins false by congruence with P(b) and is deduced; asserting
    // not P(a) afterwards must still put not P(a) with true, or h(not P(a))
    // and h(true) would miss their congruence.
    PTRef const pa = P(a);
    PTRef const npa = logic.mkNot(pa);
    logic.setAppearsInUF(pa);
    SymRef const h = logic.declareFun("h", u, vec<SRef>{logic.getSort_bool()});
    PTRef const hn = logic.mkFun(h, vec<PTRef>{npa});
    PTRef const ht = logic.mkFun(h, vec<PTRef>{logic.getTerm_true()});
    auto eg = makeEgraph();
    for (PTRef t : {pa, P(b), eq(a, b), eq(hn, ht)}) eg->declareAtom(t);
    ASSERT_TRUE(push(*eg, neg(P(b))));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    ASSERT_EQ(eg->getPolarity(pa), l_False);
    EXPECT_FALSE(eg->areEqual(hn, ht));
    ASSERT_TRUE(push(*eg, neg(pa)));
    EXPECT_EQ(eg->getEnodeStore()[npa].getRoot(), eg->getEnodeStore().getEnode_true());
    EXPECT_TRUE(eg->areEqual(hn, ht));
    vec<PtAsgn> conflict;
    EXPECT_FALSE(push(*eg, neg(eq(hn, ht)), &conflict));
    EXPECT_TRUE(isUnsatAlone(conflict));
}

TEST_F(EgraphTest, DeductionsAndTheirReasons) {
    auto eg = makeEgraph();
    PTRef const pa = P(a);
    PTRef const pb = P(b);
    PTRef const fab = eq(f(a), f(b));
    for (PTRef t : {pa, pb, eq(a, b), fab}) eg->declareAtom(t);
    ASSERT_TRUE(push(*eg, pos(pa)));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    // P(b) joins true by congruence and is deduced with the literal that
    // started the merge as reason term.
    std::vector<std::pair<PTRef, lbool>> got;
    for (PtAsgn_reason r = eg->getDeduction(); r.tr != PTRef::Undef; r = eg->getDeduction()) {
        got.emplace_back(r.tr, r.sgn);
        EXPECT_EQ(r.reason, eq(a, b));
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, pb);
    EXPECT_EQ(got[0].second, l_True);
    EXPECT_EQ(eg->getPolarity(pb), l_True);
    vec<PtAsgn> reason = eg->getReasonFor(pos(pb));
    EXPECT_EQ(asSet(reason), asSet(Lits{pos(pa), pos(eq(a, b)), neg(pb)}));
    EXPECT_TRUE(isUnsatAlone(reason));
    // Popping the point of a = b drops the deduction.
    eg->popBacktrackPoint();
    EXPECT_TRUE(eg->getPolarity(pb).isUndef());
}

TEST_F(EgraphTest, BacktrackRestoresSingletonsAndSignatures) {
    auto eg = makeEgraph();
    PTRef const fa = f(a), fb = f(b);
    eg->declareAtom(eq(fa, c));
    eg->declareAtom(eq(fb, c));
    eg->declareAtom(eq(a, b));
    EnodeStore const& st = eg->getEnodeStore();
    std::size_t const sigs = st.sigTabSize();
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    EXPECT_EQ(st[fa].getRoot(), st[fb].getRoot());
    eg->popBacktrackPoint();
    for (PTRef t : {a, b, fa, fb, c}) {
        EXPECT_EQ(st[t].getRoot(), st.getERef(t));
        EXPECT_EQ(st[t].getSize(), 1u);
        UseVector const& uv = eg->getUseVector(st.getERef(t));
        for (int s = 0; s < uv.size(); s++) EXPECT_FALSE(UseVector::isMarked(uv[s]));
    }
    EXPECT_EQ(st.sigTabSize(), sigs);
    EXPECT_EQ(st.lookupSig(st.getERef(fa)), st.getERef(fa));
    EXPECT_EQ(st.lookupSig(st.getERef(fb)), st.getERef(fb));
    EXPECT_TRUE(eg->getPolarity(eq(a, b)).isUndef());
}

TEST_F(EgraphTest, PopMakesFailedAssertionUndefined) {
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b)), neg(eq(a, b))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), 1);
    EXPECT_EQ(eg->getPolarity(eq(a, b)), l_False);
    eg->popBacktrackPoint();
    EXPECT_FALSE(eg->explanationAvailable());
    // The entry of the failed assertion is reset, not restored; the class
    // still holds the outer assertion.
    EXPECT_TRUE(eg->getPolarity(eq(a, b)).isUndef());
    EXPECT_TRUE(eg->areEqual(a, b));
    EXPECT_TRUE(push(*eg, pos(eq(a, b))));
}

TEST_F(EgraphTest, BacktrackClearsTheExplanationEvenWithoutUndo) {
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b)), pos(eq(b, c)), neg(eq(a, c))};
    declareAll(*eg, lits);
    ASSERT_EQ(assertSeq(*eg, lits), 2);
    ASSERT_TRUE(eg->explanationAvailable());
    eg->popBacktrackPoint();
    EXPECT_FALSE(eg->explanationAvailable());
    vec<PtAsgn> none;
    eg->getConflict(none);
    EXPECT_EQ(none.size(), 0);
}

TEST_F(EgraphTest, UseVectorOfRepeatedArgument) {
    auto eg = makeEgraph();
    PTRef const gaa = g(a, a);
    eg->declareAtom(eq(gaa, b));
    EnodeStore const& st = eg->getEnodeStore();
    UseVector const& ua = eg->getUseVector(st.getERef(a));
    EXPECT_EQ(ua.getCount(), 1u);
    EXPECT_NE(st[gaa].getUseVectorIndex(0), UseVectorIndex::NotValidIndex);
    EXPECT_EQ(st[gaa].getUseVectorIndex(1), UseVectorIndex::NotValidIndex);
}

// The tie between the signature table and the use vectors, checked after
// every step of random merges and backtracks over functions of one to nine
// arguments with repeated arguments: an entry sits in one live unmarked slot
// of each of its distinct argument classes (the slot its enode records), and
// every live slot of a root's use vector is such a slot.
TEST_F(EgraphTest, UseVectorsFollowTheSignatureTableThroughMergesAndUndo) {
    SymRef const hSym = logic.declareFun("h", u, vec<SRef>{u, u, u});
    SymRef const wSym = logic.declareFun("w", u, vec<SRef>(std::vector<SRef>(9, u)));
    auto h = [&](PTRef x, PTRef y, PTRef z) { return logic.mkFun(hSym, vec<PTRef>{x, y, z}); };
    auto w = [&](std::vector<PTRef> const& xs) { return logic.mkFun(wSym, vec<PTRef>(xs)); };
    std::vector<PTRef> const terms{a,
                                   b,
                                   c,
                                   d,
                                   f(a),
                                   f(b),
                                   g(a, a),
                                   g(a, b),
                                   g(b, c),
                                   f(g(a, b)),
                                   h(a, b, a),
                                   h(b, a, c),
                                   h(c, c, c),
                                   h(f(a), b, d),
                                   w({a, b, c, d, a, b, c, d, a}),
                                   w({b, a, d, c, b, a, d, c, b}),
                                   w({a, a, a, a, a, a, a, a, c})};
    std::vector<PTRef> atoms;
    for (std::size_t i = 0; i < terms.size(); i++)
        for (std::size_t j = i + 1; j < terms.size(); j++) atoms.push_back(eq(terms[i], terms[j]));
    auto eg = makeEgraph();
    for (PTRef t : atoms) eg->declareAtom(t);
    EnodeStore const& st = eg->getEnodeStore();
    auto check = [&](int step) {
        for (ERef p : st.getTermEnodes()) {
            Enode const& n = st[p];
            if (n.getArgCount() == 0 || !st.hasSigEntry(p)) continue;
            std::set<uint32_t> seen;
            for (uint32_t i = 0; i < n.getArgCount(); i++) {
                ERef const r = st[n[i]].getRoot();
                int const slot = n.getUseVectorIndex(i);
                if (!seen.insert(r.x).second) {
                    ASSERT_EQ(slot, UseVectorIndex::NotValidIndex) << "step " << step;
                    continue;
                }
                UseVector const& uv = eg->getUseVector(r);
                ASSERT_TRUE(slot >= 0 && slot < uv.size()) << "step " << step;
                ASSERT_EQ(uv[slot], p.x << 2) << "step " << step;
            }
        }
        for (ERef r : st.getTermEnodes()) {
            if (st[r].getRoot() != r) continue;
            UseVector const& uv = eg->getUseVector(r);
            uint32_t live = 0;
            for (int s = 0; s < uv.size(); s++) {
                if (UseVector::isFree(uv[s])) continue;
                live++;
                ASSERT_FALSE(UseVector::isMarked(uv[s])) << "step " << step;
                ERef const p = UseVector::parentOf(uv[s]);
                ASSERT_TRUE(st.hasSigEntry(p)) << "step " << step;
                bool listed = false;
                for (uint32_t i = 0; i < st[p].getArgCount(); i++)
                    listed = listed || (st[st[p][i]].getRoot() == r && st[p].getUseVectorIndex(i) == s);
                ASSERT_TRUE(listed) << "step " << step;
            }
            ASSERT_EQ(live, uv.getCount()) << "step " << step;
        }
    };
    std::mt19937 rng(20261227);
    int depth = 0;
    for (int step = 0; step < 3000; step++) {
        if (depth > 0 && (rng() % 3 == 0 || depth > 12)) {
            unsigned const n = 1 + rng() % static_cast<unsigned>(depth);
            eg->popBacktrackPoints(n);
            depth -= static_cast<int>(n);
        } else {
            PTRef const t = atoms[rng() % atoms.size()];
            bool const sign = rng() % 4 != 0;
            eg->pushBacktrackPoint();
            depth++;
            if (!eg->assertLit(PtAsgn(t, sign ? l_True : l_False))) {
                eg->popBacktrackPoint();
                depth--;
            }
        }
        check(step);
        if (HasFatalFailure()) return;
    }
}

TEST_F(EgraphTest, DeclaringTwiceHasNoSecondEffect) {
    auto eg = makeEgraph();
    eg->declareAtom(P(a));
    int const n = eg->getInformedAtoms().size();
    int const enodes = eg->getEnodeStore().getTermEnodes().size();
    eg->declareAtom(P(a));
    EXPECT_EQ(eg->getInformedAtoms().size(), n);
    EXPECT_EQ(eg->getEnodeStore().getTermEnodes().size(), enodes);
    EXPECT_EQ(n, 1);
}

TEST_F(EgraphTest, DeclarationAtALevelIsResignedOnBacktrack) {
    auto eg = makeEgraph();
    eg->declareAtom(eq(a, b));
    eg->declareAtom(eq(f(a), c));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    // f(b) arrives while a = b holds: congruent to f(a), it stays out of the
    // table and joins f(a)'s class at once.
    eg->declareAtom(eq(f(b), d));
    EnodeStore const& st = eg->getEnodeStore();
    EXPECT_EQ(st.lookupSig(st.getERef(f(b))), st.getERef(f(a)));
    EXPECT_TRUE(eg->areEqual(f(a), f(b)));
    eg->declareAtom(eq(c, d));
    vec<PtAsgn> conflict;
    ASSERT_TRUE(push(*eg, pos(eq(f(a), c))));
    EXPECT_FALSE(push(*eg, neg(eq(f(b), c)), &conflict));
    EXPECT_TRUE(isUnsatAlone(conflict));
    eg->popBacktrackPoint();
    eg->popBacktrackPoint();
    EXPECT_TRUE(eg->areEqual(f(a), f(b)));
    eg->popBacktrackPoint();
    EXPECT_FALSE(eg->areEqual(f(a), f(b)));
    // Back at level 0 f(b) has a signature of its own and takes part in
    // congruence again.
    EXPECT_EQ(st.lookupSig(st.getERef(f(b))), st.getERef(f(b)));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    EXPECT_TRUE(eg->areEqual(f(a), f(b)));
}

TEST_F(EgraphTest, PointsPoppedTogetherResignDeclarationsOnce) {
    auto eg = makeEgraph();
    eg->declareAtom(eq(a, b));
    eg->declareAtom(eq(c, d));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    eg->declareAtom(eq(f(b), c)); // congruent to nothing yet: f(a) is unknown
    eg->declareAtom(eq(f(a), d)); // arrives congruent to f(b)
    EXPECT_TRUE(eg->areEqual(f(a), f(b)));
    ASSERT_TRUE(push(*eg, pos(eq(c, d))));
    ASSERT_TRUE(push(*eg, pos(eq(f(b), c))));
    eg->popBacktrackPoints(3);
    EXPECT_FALSE(eg->areEqual(f(a), f(b)));
    EXPECT_FALSE(eg->areEqual(c, d));
    EnodeStore const& st = eg->getEnodeStore();
    EXPECT_EQ(st.lookupSig(st.getERef(f(a))), st.getERef(f(a)));
    EXPECT_EQ(st.lookupSig(st.getERef(f(b))), st.getERef(f(b)));
    ASSERT_TRUE(push(*eg, pos(eq(a, b))));
    EXPECT_TRUE(eg->areEqual(f(a), f(b)));
    eg->popBacktrackPoints(0);
    EXPECT_TRUE(eg->areEqual(f(a), f(b)));
}

TEST_F(EgraphTest, AcceptedAtoms) {
    auto eg = makeEgraph();
    PTRef const p = logic.mkBoolVar("p");
    PTRef const q = logic.mkBoolVar("q");
    EXPECT_TRUE(eg->isValid(eq(a, b)));
    EXPECT_TRUE(eg->isValid(P(a)));
    EXPECT_TRUE(eg->isValid(dist(vec<PTRef>{a, b, c})));
    EXPECT_FALSE(eg->isValid(logic.mkEq(p, q)));
    EXPECT_FALSE(eg->isValid(p));
    EXPECT_FALSE(eg->isValid(logic.mkAnd(p, q)));
    // Bool arguments of functions are atoms too, so that their values reach
    // the classes; a negation never is (its atom carries the value).
    PTRef const pq = logic.mkAnd(p, q);
    logic.setAppearsInUF(p);
    logic.setAppearsInUF(pq);
    EXPECT_TRUE(eg->isValid(p));
    EXPECT_TRUE(eg->isValid(pq));
    EXPECT_FALSE(eg->isValid(logic.mkNot(p)));
    EXPECT_FALSE(eg->isValid(q));
}

// ---- Bool terms as arguments ----

class EgraphBoolArgumentTest : public UFFixture {
protected:
    SymRef hSym = logic.declareFun("h", u, vec<SRef>{logic.getSort_bool()});
    PTRef h(PTRef x) { return logic.mkFun(hSym, vec<PTRef>{x}); }
    PTRef tt() { return logic.getTerm_true(); }
    PTRef ff() { return logic.getTerm_false(); }
    // Marks the Bool arguments of t, as preprocessing does.
    void mark(PTRef t) {
        for (PTRef x : logic.getPterm(t))
            if (logic.hasSortBool(x)) logic.setAppearsInUF(logic.isNot(x) ? logic.getPterm(x)[0] : x);
    }
};

TEST_F(EgraphBoolArgumentTest, NegationMadeAtALaterCheckStillTakesTheOtherValue) {
    // a = b is declared before it is an argument, so its negation has no
    // enode yet; a later check makes h(not (a = b)) an atom. Asserting a = b
    // false must put not (a = b) with true, and h of it with h(true).
    PTRef const ab = eq(a, b);
    PTRef const hn = h(logic.mkNot(ab));
    PTRef const goal = eq(hn, h(tt()));
    auto eg = makeEgraph();
    eg->declareAtom(ab);
    ASSERT_FALSE(eg->getEnodeStore().has(logic.mkNot(ab)));
    mark(hn);
    mark(h(tt()));
    eg->declareAtom(goal);
    vec<PtAsgn> conflict;
    EXPECT_EQ(assertSeq(*eg, Lits{neg(ab), neg(goal)}, &conflict), 1);
    EXPECT_EQ(asSet(conflict), asSet(Lits{neg(ab), neg(goal)}));
    // And the other way round: a = b true puts h(not (a = b)) with h(false).
    auto eg2 = makeEgraph();
    eg2->declareAtom(ab);
    PTRef const other = eq(hn, h(ff()));
    mark(h(ff()));
    eg2->declareAtom(other);
    EXPECT_EQ(assertSeq(*eg2, Lits{pos(ab), neg(other)}), 1);
}

TEST_F(EgraphBoolArgumentTest, NaryDistinctAssertedTrueIsCongruentWithTrue) {
    PTRef const d = dist(vec<PTRef>{a, b, c});
    PTRef const goal = eq(h(d), h(tt()));
    mark(h(d));
    mark(h(tt()));
    auto eg = makeEgraph();
    eg->declareAtom(d);
    eg->declareAtom(goal);
    vec<PtAsgn> conflict;
    EXPECT_EQ(assertSeq(*eg, Lits{pos(d), neg(goal)}, &conflict), 1);
    EXPECT_EQ(asSet(conflict), asSet(Lits{pos(d), neg(goal)}));
    EXPECT_TRUE(isUnsatAlone(conflict));
    // Asserted in the other order, the congruence follows the assertion.
    auto eg2 = makeEgraph();
    eg2->declareAtom(d);
    eg2->declareAtom(goal);
    EXPECT_EQ(assertSeq(*eg2, Lits{neg(goal), pos(d)}), 1);
}

TEST_F(EgraphBoolArgumentTest, AtomKeepsTheShapeItWasDeclaredWith) {
    // e = (q = not (a = b)) is an argument while a = b is not: its enode has
    // no arguments. A later check makes a = b an argument too; e must still
    // be taken as an opaque Bool term, not as an equality of q and a
    // negation that has no enode.
    PTRef const q = logic.mkBoolVar("q");
    PTRef const ab = eq(a, b);
    PTRef const e = logic.mkEq(q, logic.mkNot(ab));
    PTRef const he = h(e);
    mark(he);
    logic.setAppearsInUF(q);
    auto eg = makeEgraph();
    eg->declareAtom(eq(he, h(q)));
    ASSERT_EQ(eg->getEnodeStore()[e].getArgCount(), 0u);
    PTRef const hab = h(ab);
    mark(hab);
    eg->declareAtom(eq(hab, he));
    EXPECT_FALSE(eg->isEffectivelyEquality(e));
    EXPECT_TRUE(eg->isEffectivelyUP(e));
    EXPECT_EQ(assertSeq(*eg, Lits{neg(e), pos(q), pos(ab)}), -1);
    EXPECT_EQ(eg->getEnodeStore()[e].getRoot(), eg->getEnodeStore().getEnode_false());
}

TEST_F(EgraphTest, PolaritySuggestions) {
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b)), neg(eq(b, c))};
    declareAll(*eg, lits);
    eg->declareAtom(eq(a, c));
    eg->declareAtom(eq(a, d));
    PTRef const dac = dist(vec<PTRef>{a, c});
    eg->declareAtom(dac);
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    EXPECT_EQ(eg->getPolaritySuggestion(eq(a, b)), l_True);
    EXPECT_EQ(eg->getPolaritySuggestion(eq(a, c)), l_False);
    EXPECT_EQ(eg->getPolaritySuggestion(dac), l_True);
    EXPECT_TRUE(eg->getPolaritySuggestion(eq(a, d)).isUndef());
    // Never declared: undefined even though both sides are in one class.
    PTRef const undeclared = eq(f(a), f(b));
    EXPECT_TRUE(eg->getPolaritySuggestion(undeclared).isUndef());
}

TEST_F(EgraphTest, CollectEqualitiesFor) {
    auto eg = makeEgraph();
    Lits const lits{pos(eq(a, b)), pos(eq(b, c))};
    declareAll(*eg, lits);
    eg->declareAtom(eq(d, e));
    ASSERT_EQ(assertSeq(*eg, lits), -1);
    PTRef const unknown = logic.mkVar(u, "nobody");
    vec<PTRef> terms{a, b, unknown, c, d};
    std::unordered_set<PTRef, PTRefHash> known{eq(a, b)};
    vec<PTRef> got = eg->collectEqualitiesFor(terms, known);
    std::set<uint32_t> gotSet;
    for (PTRef t : got) gotSet.insert(t.x);
    EXPECT_EQ(gotSet, (std::set<uint32_t>{eq(a, c).x, eq(b, c).x}));
}

TEST_F(EgraphTest, StatisticsBlock) {
    auto eg = makeEgraph();
    std::ostringstream os;
    eg->printStatistics(os);
    std::string const s = os.str();
    EXPECT_NE(s.find("; STATISTICS FOR UF Solver"), std::string::npos);
    EXPECT_NE(s.find("; egraph time..............: 0 s\n"), std::string::npos);
    EXPECT_NE(s.find("; # eq classes at the end..: 0\n"), std::string::npos);
}

} // namespace
} // namespace tallisk::testing
