// EUF interpolation: the congruence graph the interpolating explainer
// records, its colouring and splitting, its Graphviz text, and interpolants
// of Egraph conflicts checked for their defining properties by a fresh
// solver (hand-made conflicts and random ones, for every algorithm).
#include "EgraphTestSupport.h"

#include "euf/InterpolatingExplainer.h"
#include "euf/UFInterpolator.h"
#include "solver/PartitionManager.h"
#include "support/InterpolantCheck.h"
#include "theory/UFTHandler.h"

#include <random>
#include <sstream>

namespace tallisk::testing {
namespace {

class UFInterpolatorTest : public UFFixture {
protected:
    int relabelled = 0; // conflict literals labelled for both sides
    UFInterpolatorTest() { setOption(":produce-interpolants", 1); }

    void setOption(char const* name, int value) {
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << msg;
    }

    PTRef litTerm(PtAsgn l) { return l.sgn == l_True ? l.tr : logic.mkNot(l.tr); }

    // One partition per literal, in order; A holds the literals marked in inA.
    struct Split {
        std::unique_ptr<PartitionManager> pm;
        PartitionMask mask;
    };
    Split partition(std::vector<PtAsgn> const& lits, std::vector<bool> const& inA) {
        Split s{std::make_unique<PartitionManager>(logic), PartitionMask(0)};
        for (std::size_t i = 0; i < lits.size(); i++) {
            PTRef const t = litTerm(lits[i]);
            s.pm->assignTopLevelPartitionIndex(static_cast<uint32_t>(i), t);
            s.pm->propagatePartitionMask(t);
            if (inA[i]) setbit(s.mask, static_cast<unsigned>(i));
        }
        return s;
    }

    // Whether every proper subterm and every uninterpreted symbol of atom is
    // shared by A and B, so that the atom could stand in both.
    bool allShared(Split const& s, PTRef atom) {
        GlobalTermColorInfo colors(*s.pm, s.mask);
        if (logic.isUP(atom) && maskColor(s.pm->getIPartitions(logic.getSymRef(atom)), s.mask) != I_AB) return false;
        std::vector<PTRef> todo(logic.getPterm(atom).begin(), logic.getPterm(atom).end());
        while (!todo.empty()) {
            PTRef const t = todo.back();
            todo.pop_back();
            if (colors.getColorFor(t) != I_AB) return false;
            if (logic.isUF(t) && maskColor(s.pm->getIPartitions(logic.getSymRef(t)), s.mask) != I_AB) return false;
            for (PTRef x : logic.getPterm(t)) todo.push_back(x);
        }
        return true;
    }

    // Asserts lits in order through a fresh handler until the Egraph fails;
    // the conflict goes to conflict (empty when the literals are consistent).
    std::unique_ptr<UFTHandler> conflictOf(std::vector<PtAsgn> const& lits, vec<PtAsgn>& conflict) {
        auto h = std::make_unique<UFTHandler>(config, logic);
        for (PtAsgn l : lits) h->declareAtom(l.tr);
        conflict.clear();
        for (PtAsgn l : lits) {
            if (!h->assertLit(l)) {
                h->getEgraph()->getConflict(conflict);
                break;
            }
        }
        return h;
    }

    // How the conflict's literals are labelled: by their partition, or, for
    // an atom whose terms are all shared, B (A) as the proof's labelling
    // systems may do, A or B at random, or AB (the atom stands in both).
    enum class Labels { Partition, SharedB, SharedA, SharedRandom, SharedAB };

    // The interpolant of the conflict of lits (A: the literals marked in
    // inA), checked against the conflict's literals split by their labels.
    ::testing::AssertionResult interpolatesConflict(std::vector<PtAsgn> const& lits, std::vector<bool> const& inA,
                                                    PTRef* out = nullptr, Labels mode = Labels::Partition,
                                                    unsigned seed = 0) {
        std::mt19937 rng(seed);
        vec<PtAsgn> conflict;
        auto h = conflictOf(lits, conflict);
        if (conflict.size() == 0) return ::testing::AssertionFailure() << "no conflict";
        Split s = partition(lits, inA);
        std::map<PTRef, icolor_t> labels;
        std::vector<PTRef> A, B, allA, allB;
        for (std::size_t i = 0; i < lits.size(); i++) (inA[i] ? allA : allB).push_back(litTerm(lits[i]));
        // Extra partitions, one on each side, for atoms that stand in both.
        unsigned const extraA = static_cast<unsigned>(lits.size()), extraB = extraA + 1;
        setbit(s.mask, extraA);
        for (PtAsgn l : conflict) {
            std::size_t i = 0;
            while (lits[i].tr != l.tr) i++;
            icolor_t label = inA[i] ? I_A : I_B;
            if (mode != Labels::Partition && allShared(s, l.tr)) {
                if (mode == Labels::SharedB) label = I_B;
                if (mode == Labels::SharedA) label = I_A;
                if (mode == Labels::SharedRandom) label = rng() % 2 == 0 ? I_A : I_B;
                if (mode == Labels::SharedAB) label = I_AB;
                PartitionMask other(0);
                setbit(other, inA[i] ? extraB : extraA);
                s.pm->addIPartitions(l.tr, other);
                (inA[i] ? allB : allA).push_back(litTerm(l));
                relabelled++;
            }
            labels[l.tr] = label;
            if (label & I_A) A.push_back(litTerm(l));
            if (label & I_B) B.push_back(litTerm(l));
        }
        PTRef const itp = h->getInterpolant(s.mask, &labels, *s.pm);
        if (out != nullptr) *out = itp;
        return test::isInterpolant(logic, A, B, itp, &allA, &allB);
    }
};

TEST_F(UFInterpolatorTest, ExplainerRecordsTheExplainedEdges) {
    UFTHandler h(config, logic);
    auto* eg = dynamic_cast<InterpolatingEgraph*>(h.getEgraph());
    ASSERT_NE(eg, nullptr);
    PTRef const ab = eq(a, b), fafb = eq(f(a), f(b));
    for (PTRef t : {ab, fafb}) h.declareAtom(t);
    ASSERT_TRUE(h.assertLit(pos(ab)));
    ASSERT_FALSE(h.assertLit(neg(fafb)));
    CGraph* g = eg->getInterpolatingExplainer().getCGraph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::set<PTRef>({g->conf1, g->conf2}), std::set<PTRef>({f(a), f(b)}));
    std::set<PTRef> terms;
    for (CNode* n : g->getNodes()) terms.insert(n->term);
    EXPECT_EQ(terms, std::set<PTRef>({f(a), f(b), a, b}));
    ASSERT_EQ(g->getEdges().size(), 2u);
    for (CEdge* e : g->getEdges()) {
        bool const congruence = e->reason == PTRef::Undef;
        std::set<PTRef> const ends{e->source->term, e->target->term};
        EXPECT_EQ(ends, congruence ? std::set<PTRef>({f(a), f(b)}) : std::set<PTRef>({a, b}));
        if (!congruence) {
            EXPECT_EQ(e->reason, ab);
        }
        EXPECT_EQ(e->source->next, e);
    }
    std::unique_ptr<CGraph> taken = eg->getInterpolatingExplainer().takeCGraph();
    EXPECT_EQ(taken.get(), g);
    EXPECT_EQ(eg->getInterpolatingExplainer().getCGraph(), nullptr);
    // The plain kind records nothing.
    EXPECT_EQ(dynamic_cast<InterpolatingExplainer*>(&makeEgraph()->getExplainer()), nullptr);
}

TEST_F(UFInterpolatorTest, GraphEditing) {
    CGraph g;
    CNode* na = g.addCNode(a);
    CNode* nb = g.addCNode(b);
    CNode* nc = g.addCNode(c);
    ASSERT_NE(na, nullptr);
    EXPECT_EQ(g.addCNode(a), nullptr);
    EXPECT_EQ(g.getNodes().size(), 3u);
    g.addCEdge(a, b, eq(a, b));
    g.addCEdge(nb, nc, PTRef::Undef);
    g.addCEdge(nc, na, eq(a, c));
    CEdge* middle = g.getEdges()[1];
    EXPECT_EQ(nb->next, middle);
    g.removeCEdge(middle);
    ASSERT_EQ(g.getEdges().size(), 2u);
    EXPECT_EQ(g.getEdges()[0]->reason, eq(a, b));
    EXPECT_EQ(g.getEdges()[1]->reason, eq(a, c));
    g.removeCEdge(nullptr);
    EXPECT_THROW(g.addCEdge(a, d, PTRef::Undef), std::out_of_range);
    g.conf1 = a;
    g.clear();
    EXPECT_TRUE(g.getNodes().empty());
    EXPECT_TRUE(g.getEdges().empty());
    EXPECT_EQ(g.findNode(a), nullptr);
    EXPECT_EQ(g.conf1, a);
}

// The mixed congruence edge g(a, d) (A) -- g(c, d) (B) with a = b (A) and
// b = c (B) gets g(b, d) inserted: the first half A, the second B.
class MixedEdge : public UFInterpolatorTest {
protected:
    PartitionManager pm{logic};
    PartitionMask const mask{1};
    CGraph graph;
    std::map<PTRef, icolor_t> labels;

    MixedEdge() {
        for (PTRef t : {a, g(a, d), eq(a, b)}) pm.addIPartitions(t, PartitionMask(1));
        for (PTRef t : {c, g(c, d), eq(b, c)}) pm.addIPartitions(t, PartitionMask(2));
        for (PTRef t : {b, d}) pm.addIPartitions(t, PartitionMask(3));
        for (PTRef t : {g(a, d), g(c, d), a, b, c, d}) graph.addCNode(t);
        graph.addCEdge(g(a, d), g(c, d), PTRef::Undef);
        graph.addCEdge(a, b, eq(a, b));
        graph.addCEdge(b, c, eq(b, c));
        graph.conf1 = g(a, d);
        graph.conf2 = g(c, d);
        labels = {{eq(a, b), I_A}, {eq(b, c), I_B}, {eq(g(a, d), g(c, d)), I_A}};
    }
};

TEST_F(MixedEdge, IsSplitAtTheSharedTerm) {
    UFInterpolator itp(config, logic, graph);
    PTRef const i = itp.getInterpolant(mask, &labels, pm);
    EXPECT_NE(i, PTRef::Undef);
    CNode* mid = graph.findNode(g(b, d));
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->color, I_AB);
    CNode* left = graph.getNode(g(a, d));
    ASSERT_NE(left->next, nullptr);
    EXPECT_EQ(left->next->target, mid);
    EXPECT_EQ(left->next->color, I_A);
    ASSERT_NE(mid->next, nullptr);
    EXPECT_EQ(mid->next->target, graph.getNode(g(c, d)));
    EXPECT_EQ(mid->next->color, I_B);
    EXPECT_EQ(graph.getNode(a)->next->color, I_A);
    EXPECT_EQ(graph.getNode(b)->next->color, I_B);
    EXPECT_TRUE(itp.checkColors());
    // The split node comes last; the removed edge is gone.
    std::ostringstream dot;
    itp.printAsDotty(dot);
    std::string const text = dot.str();
    auto id = [this](PTRef t) { return std::to_string(logic.getPterm(t).getId()); };
    EXPECT_EQ(text.rfind("digraph cgraph {\n", 0), 0u);
    EXPECT_NE(text.find(id(g(b, d)) + " [label=\"" + logic.pp(g(b, d)) + "\",color=\"green\",style=filled]\n"),
              std::string::npos);
    EXPECT_NE(text.find(id(a) + " [label=\"a\",color=\"red\",style=filled]\n"), std::string::npos);
    EXPECT_NE(text.find(id(c) + " [label=\"c\",color=\"blue\",style=filled]\n"), std::string::npos);
    EXPECT_NE(text.find(id(g(a, d)) + " -> " + id(g(b, d)) + " [color=\"red\",style=\"bold,dashed\"]\n"),
              std::string::npos);
    EXPECT_NE(text.find(id(a) + " -> " + id(b) + " [color=\"red\",style=\"bold\"]\n"), std::string::npos);
    EXPECT_EQ(text.find(id(g(a, d)) + " -> " + id(g(c, d)) + " [color"), std::string::npos);
    std::string const tail = id(g(a, d)) + " -> " + id(g(c, d)) + " [style=bold]\n}\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    std::size_t lastNode = text.find(id(g(b, d)) + " [label");
    for (PTRef t : {g(a, d), g(c, d), a, b, c, d}) EXPECT_LT(text.find(id(t) + " [label"), lastNode);
}

TEST_F(MixedEdge, RebuiltTermEqualToAnEndMakesThatEndShared) {
    // With b = d the middle term g(b, d) is ... built from the AB node b:
    // make the B end g(b, d) itself.
    CGraph g2;
    pm.addIPartitions(g(b, d), PartitionMask(2));
    for (PTRef t : {g(a, d), g(b, d), a, b}) g2.addCNode(t);
    g2.addCEdge(g(a, d), g(b, d), PTRef::Undef);
    g2.addCEdge(a, b, eq(a, b));
    g2.conf1 = g(a, d);
    g2.conf2 = g(b, d);
    std::map<PTRef, icolor_t> l2{{eq(a, b), I_A}, {eq(g(a, d), g(b, d)), I_B}};
    UFInterpolator itp(config, logic, g2);
    itp.getInterpolant(mask, &l2, pm);
    EXPECT_EQ(g2.getNodes().size(), 4u);
    EXPECT_EQ(g2.getNode(g(b, d))->color, I_AB);
    EXPECT_EQ(g2.getNode(g(a, d))->next->color, I_A);
}

TEST_F(MixedEdge, ExistingNodeOfTheRebuiltTermKeepsItsEqualities) {
    // g(b, d) is already in the graph, hanging below g(c, d) by the literal
    // (= g(b, d) e): its edge must keep standing for that literal.
    PTRef const ed = eq(g(b, d), e);
    pm.addIPartitions(g(b, d), PartitionMask(2));
    pm.addIPartitions(e, PartitionMask(2));
    pm.addIPartitions(ed, PartitionMask(2));
    graph.addCNode(g(b, d));
    graph.addCNode(e);
    graph.addCEdge(g(b, d), e, ed);
    graph.addCEdge(e, g(c, d), eq(e, g(c, d)));
    pm.addIPartitions(eq(e, g(c, d)), PartitionMask(2));
    labels[ed] = I_B;
    labels[eq(e, g(c, d))] = I_B;
    UFInterpolator itp(config, logic, graph);
    itp.getInterpolant(mask, &labels, pm);
    EXPECT_TRUE(itp.checkColors());
    // Every literal edge still joins the two sides of its literal.
    for (CEdge* edge : graph.getEdges()) {
        if (edge->reason == PTRef::Undef) continue;
        Pterm const& lit = logic.getPterm(edge->reason);
        EXPECT_EQ(std::set<PTRef>({lit[0], lit[1]}), std::set<PTRef>({edge->source->term, edge->target->term}))
            << logic.pp(edge->reason);
    }
    // And the forest property holds: every walk ends at a root.
    for (CNode* n : graph.getNodes()) {
        std::size_t steps = 0;
        for (CNode* m = n; m->next != nullptr; m = m->next->target) ASSERT_LT(++steps, graph.getNodes().size());
    }
}

TEST_F(UFInterpolatorTest, ABChoiceFollowsTheAlgorithm) {
    CGraph graph;
    UFInterpolator itp(config, logic, graph);
    EXPECT_EQ(itp.resolveABColor(), I_B);
    setOption(":interpolation-euf-algorithm", 2);
    EXPECT_EQ(itp.resolveABColor(), I_A);
    setOption(":interpolation-euf-algorithm", 7);
    EXPECT_EQ(itp.resolveABColor(), I_B);
    setOption(":interpolation-euf-algorithm", 3);
    std::set<icolor_t> seen;
    for (int i = 0; i < 64; i++) seen.insert(itp.resolveABColor());
    EXPECT_EQ(seen, std::set<icolor_t>({I_A, I_B}));
}

TEST_F(UFInterpolatorTest, ConflictColour) {
    CGraph graph;
    UFInterpolator itp(config, logic, graph);
    PTRef const ab = eq(a, b);
    EXPECT_EQ(itp.determineDisequalityColor(a, b, {{ab, I_A}}), I_A);
    EXPECT_EQ(itp.determineDisequalityColor(b, a, {{ab, I_AB}}), I_B);
    PTRef const abc = dist({a, b, c});
    EXPECT_EQ(itp.determineDisequalityColor(a, c, {{abc, I_B}, {eq(d, e), I_A}}), I_B);
    char const* const msg = "Error in UF interpolator, could not determine the color of the conflict equality";
    auto fails = [&](std::map<PTRef, icolor_t> const& labels) {
        try {
            itp.determineDisequalityColor(a, e, labels);
        } catch (InternalException const& ex) {
            return std::string(ex.what()) == msg;
        }
        return false;
    };
    EXPECT_TRUE(fails({{abc, I_B}}));
    EXPECT_TRUE(fails({{eq(d, e), I_A}}));
    // Only the first distinct label is examined.
    PTRef const ade = dist({a, d, e});
    PTRef const first = abc.x < ade.x ? abc : ade;
    if (first == abc) {
        EXPECT_TRUE(fails({{abc, I_B}, {ade, I_A}}));
    }
}

TEST_F(UFInterpolatorTest, EntryPointErrors) {
    PTRef const ab = eq(a, b), bc = eq(b, c), ac = eq(a, c);
    vec<PtAsgn> conflict;
    auto h = conflictOf({pos(ab), pos(bc), neg(ac)}, conflict);
    ASSERT_EQ(conflict.size(), 3);
    PartitionManager pm(logic);
    try {
        h->getInterpolant(PartitionMask(1), nullptr, pm);
        FAIL();
    } catch (InternalException const& ex) {
        EXPECT_STREQ(ex.what(), "Error in UFInterpolator::getInterpolant! No labels passed");
    }
    // The graph was used up.
    std::map<PTRef, icolor_t> labels{{ab, I_A}, {bc, I_A}, {ac, I_B}};
    EXPECT_THROW(h->getInterpolant(PartitionMask(1), &labels, pm), InternalException);
    for (int alg : {1, 4, -1}) {
        setOption(":interpolation-euf-algorithm", alg);
        auto h2 = conflictOf({pos(ab), pos(bc), neg(ac)}, conflict);
        EXPECT_THROW(h2->getInterpolant(PartitionMask(1), &labels, pm), ApiException) << alg;
    }
    // Without the option the plain Egraph cannot interpolate.
    SMTConfig plain;
    UFTHandler h3(plain, logic);
    EXPECT_THROW(h3.getInterpolant(PartitionMask(1), &labels, pm), InternalException);
}

TEST_F(UFInterpolatorTest, HandMadeConflicts) {
    PTRef const ab = eq(a, b), bc = eq(b, c), ac = eq(a, c);
    PTRef const fad = eq(f(a), d), fbd = eq(f(b), d);
    struct Case {
        std::vector<PtAsgn> lits;
        std::vector<bool> inA;
    };
    std::vector<Case> const cases{
        {{pos(ab), pos(bc), neg(ac)}, {true, true, false}},    {{pos(ab), pos(bc), neg(ac)}, {false, false, true}},
        {{pos(ab), pos(fad), neg(fbd)}, {true, false, false}}, {{pos(ab), pos(fad), neg(fbd)}, {false, true, true}},
        {{pos(ab), pos(bc), neg(ac)}, {true, false, true}},    {{pos(ab), pos(bc), neg(ac)}, {false, true, false}},
    };
    for (int alg : {0, 2, 3}) {
        setOption(":interpolation-euf-algorithm", alg);
        for (Case const& k : cases) EXPECT_TRUE(interpolatesConflict(k.lits, k.inA)) << "algorithm " << alg;
    }
    // A literal of both sides (b = c over the shared b and c) counts for
    // one of them: no failure, and an interpolant for both readings.
    for (int alg : {0, 2, 3}) {
        setOption(":interpolation-euf-algorithm", alg);
        int const before = relabelled;
        EXPECT_TRUE(interpolatesConflict({pos(ab), pos(bc), neg(ac)}, {true, false, true}, nullptr, Labels::SharedAB))
            << "algorithm " << alg;
        EXPECT_EQ(relabelled, before + 1);
    }
    // A conflict of colour B over A literals only: the implication itself.
    setOption(":interpolation-euf-algorithm", 0);
    PTRef itp;
    ASSERT_TRUE(interpolatesConflict({pos(ab), pos(bc), neg(ac)}, {true, true, false}, &itp));
    EXPECT_TRUE(test::implies(logic, itp, ac) && test::implies(logic, ac, itp)) << logic.pp(itp);
    // Only B literal edges and a B conflict: true.
    ASSERT_TRUE(interpolatesConflict({pos(ab), pos(bc), neg(ac)}, {false, false, false}, &itp));
    EXPECT_EQ(itp, logic.getTerm_true());
    // The random choices repeat from run to run.
    setOption(":interpolation-euf-algorithm", 3);
    PTRef first, second;
    ASSERT_TRUE(interpolatesConflict({pos(ab), pos(fad), neg(fbd)}, {true, false, false}, &first));
    ASSERT_TRUE(interpolatesConflict({pos(ab), pos(fad), neg(fbd)}, {true, false, false}, &second));
    EXPECT_EQ(first, second);
}

// Random literal sets over a small signature, split at random into A and B;
// every conflict the Egraph finds is interpolated by every algorithm.
TEST_F(UFInterpolatorTest, RandomConflicts) {
    std::mt19937 rng(20240607);
    std::vector<PTRef> const vars{a, b, c, d, e};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto term = [&](int depth, auto&& self) -> PTRef {
        std::size_t const k = depth == 0 ? 0 : pick(5);
        if (k <= 2) return vars[pick(vars.size())];
        if (k == 3) return f(self(depth - 1, self));
        return g(self(depth - 1, self), self(depth - 1, self));
    };
    int interpolated = 0;
    for (int round = 0; round < 1500; round++) {
        std::vector<PtAsgn> lits;
        std::set<PTRef> atoms;
        std::size_t const n = 5 + pick(10);
        while (lits.size() < n) {
            int const depth = 1 + static_cast<int>(pick(3));
            PTRef const x = term(depth, term), y = term(depth, term);
            std::size_t const kind = pick(12);
            PTRef atom = kind == 0 ? P(x) : kind == 1 ? logic.mkDistinct({x, y, term(1, term)}) : eq(x, y);
            bool const isAtom = logic.isEquality(atom) || logic.isDisequality(atom) || logic.isUP(atom);
            if (!isAtom || !atoms.insert(atom).second) continue;
            bool const positive = pick(3) != 0 || logic.isDisequality(atom);
            lits.push_back(positive ? pos(atom) : neg(atom));
        }
        std::vector<bool> inA;
        for (std::size_t i = 0; i < n; i++) inA.push_back(pick(2) == 0);
        vec<PtAsgn> conflict;
        conflictOf(lits, conflict);
        if (conflict.size() == 0) continue;
        auto describe = [&]() {
            std::string text;
            for (std::size_t i = 0; i < n; i++)
                text += std::string(inA[i] ? "A " : "B ") + logic.pp(litTerm(lits[i])) + "\n";
            return text;
        };
        Labels const mode = static_cast<Labels>(round % 5);
        for (int alg : {0, 2, 3}) {
            setOption(":interpolation-euf-algorithm", alg);
            ::testing::AssertionResult r = ::testing::AssertionFailure();
            try {
                r = interpolatesConflict(lits, inA, nullptr, mode, static_cast<unsigned>(round));
            } catch (std::exception const& ex) {
                r = ::testing::AssertionFailure() << ex.what();
            }
            ASSERT_TRUE(r) << "round " << round << " algorithm " << alg << " labels " << round % 5 << "\n"
                           << describe();
        }
        interpolated++;
    }
    EXPECT_GT(interpolated, 300);
    EXPECT_GT(relabelled, 100);
}

} // namespace
} // namespace tallisk::testing
