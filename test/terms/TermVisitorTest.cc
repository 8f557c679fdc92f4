// The term visitor: exact visiting order on small DAGs, previsit counts,
// shared subterms, several roots, nested walks, the collectors, random DAGs
// against a recursive reference walk, and a term too deep for recursion.
#include "terms/TermVisitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tallisk {
namespace {

std::vector<PTRef> toStd(vec<PTRef> const& v) { return std::vector<PTRef>(v.begin(), v.end()); }

// Records every previsit and visit call; refuses to descend into the terms
// of `stop`.
struct RecordingConfig : public DefaultVisitorConfig {
    std::vector<PTRef> visits;
    std::map<uint32_t, int> previsits; // by handle value
    std::set<uint32_t> stop;
    std::function<void(PTRef)> onVisit; // extra action, run before recording

    bool previsit(PTRef t) override {
        previsits[t.x]++;
        return stop.count(t.x) == 0;
    }
    void visit(PTRef t) override {
        if (onVisit) onVisit(t);
        visits.push_back(t);
    }
};

class TermVisitorTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");
    PTRef r = logic.mkBoolVar("r");
    SymRef f = logic.declareFun("f", u, vec<SRef>{u, u, u});
    SymRef g = logic.declareFun("g", u, vec<SRef>{u, u});
    SymRef h = logic.declareFun("h", u, vec<SRef>{u});
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef z = logic.mkVar(u, "z");

    PTRef app(SymRef s, std::initializer_list<PTRef> args) { return logic.mkFun(s, vec<PTRef>(args)); }
    // An and-term with exactly these arguments, in this order.
    PTRef rawAnd(std::initializer_list<PTRef> args) { return app(logic.getSym_and(), args); }

    std::vector<PTRef> walk(RecordingConfig& cfg, std::vector<PTRef> const& roots) {
        TermVisitor<RecordingConfig>(logic, cfg).visit(span<PTRef const>(roots.data(), uint32_t(roots.size())));
        return cfg.visits;
    }
};

TEST_F(TermVisitorTest, SharedSubtermVisitedOnceInPostOrder) {
    PTRef const o = logic.mkOr(p, q);
    PTRef const xo = logic.mkXor(o, r);
    PTRef const root = logic.mkAnd(o, xo);
    RecordingConfig cfg;
    TermVisitor<RecordingConfig>(logic, cfg).visit(root);
    EXPECT_EQ(cfg.visits, (std::vector<PTRef>{p, q, o, r, xo, root}));
    // An entered term with k arguments is asked k + 1 times; a shared term
    // skipped as visited is not asked again.
    std::map<uint32_t, int> const expected{{p.x, 1}, {q.x, 1}, {r.x, 1}, {o.x, 3}, {xo.x, 3}, {root.x, 3}};
    EXPECT_EQ(cfg.previsits, expected);
}

TEST_F(TermVisitorTest, ArgumentsFirstToLast) {
    // f(g(y, x), h(z), x): the stored argument order decides, not the handles.
    PTRef const gyx = app(g, {y, x});
    PTRef const hz = app(h, {z});
    PTRef const root = app(f, {gyx, hz, x});
    RecordingConfig cfg;
    EXPECT_EQ(walk(cfg, {root}), (std::vector<PTRef>{y, x, gyx, z, hz, root}));
}

TEST_F(TermVisitorTest, SeveralRoots) {
    PTRef const a = app(h, {x});
    PTRef const b = app(g, {y, x});
    {
        // The last root is walked first.
        RecordingConfig cfg;
        EXPECT_EQ(walk(cfg, {a, b}), (std::vector<PTRef>{y, x, b, a}));
    }
    {
        // A root given twice is walked twice; its subterms only once.
        RecordingConfig cfg;
        EXPECT_EQ(walk(cfg, {b, b}), (std::vector<PTRef>{y, x, b, b}));
    }
    {
        // A root below a later root is visited inside it and again as a root.
        RecordingConfig cfg;
        PTRef const top = app(h, {b});
        EXPECT_EQ(walk(cfg, {b, top}), (std::vector<PTRef>{y, x, b, top, b}));
    }
    {
        RecordingConfig cfg;
        EXPECT_TRUE(walk(cfg, {}).empty());
        EXPECT_TRUE(cfg.previsits.empty());
    }
}

TEST_F(TermVisitorTest, PrevisitFalseCutsOnlyThatPath) {
    // and(or(p, q), xor(or(p, q), r)) without descending into the or: the or
    // is neither visited nor entered, and not asked again through the xor.
    PTRef const o = logic.mkOr(p, q);
    PTRef const xo = logic.mkXor(o, r);
    PTRef const root = logic.mkAnd(o, xo);
    RecordingConfig cfg;
    cfg.stop = {o.x};
    EXPECT_EQ(walk(cfg, {root}), (std::vector<PTRef>{r, xo, root}));
    EXPECT_EQ(cfg.previsits[o.x], 1);
    EXPECT_EQ(cfg.previsits.count(p.x), 0u);

    // A refused root gets one previsit and nothing else.
    RecordingConfig cfg2;
    cfg2.stop = {root.x};
    EXPECT_TRUE(walk(cfg2, {root}).empty());
    EXPECT_EQ(cfg2.previsits, (std::map<uint32_t, int>{{root.x, 1}}));
}

TEST_F(TermVisitorTest, VariableRootBypassesTheVisitedSet) {
    // A variable root inside a walk in progress: previsit and visit once
    // each, and the outer walk still sees its finished terms as visited.
    PTRef const o = logic.mkOr(p, q);
    PTRef const xo = logic.mkXor(o, r);
    PTRef const root = logic.mkAnd(o, xo);
    RecordingConfig inner;
    RecordingConfig outer;
    outer.onVisit = [&](PTRef t) {
        if (t == o) TermVisitor<RecordingConfig>(logic, inner).visit(x);
    };
    EXPECT_EQ(walk(outer, {root}), (std::vector<PTRef>{p, q, o, r, xo, root}));
    EXPECT_EQ(inner.visits, (std::vector<PTRef>{x}));
    EXPECT_EQ(inner.previsits, (std::map<uint32_t, int>{{x.x, 1}}));

    RecordingConfig refusing;
    refusing.stop = {x.x};
    TermVisitor<RecordingConfig>(logic, refusing).visit(x);
    EXPECT_TRUE(refusing.visits.empty());
    EXPECT_EQ(refusing.previsits[x.x], 1);
}

TEST_F(TermVisitorTest, NestedWalkMakesTheOuterWalkRepeatFinishedTerms) {
    // A walk started from inside another opens a new generation: the outer
    // walk walks the terms it had finished again when it meets them. An
    // empty walk opens one as well, and does nothing else.
    PTRef const o = logic.mkOr(p, q);
    PTRef const xo = logic.mkXor(o, r);
    PTRef const root = logic.mkAnd(o, xo);
    PTRef const other = app(h, {x});
    // xor stores its arguments as (r, or): the or finished before the inner
    // walk is walked again below the xor.
    ASSERT_EQ(logic.getPterm(xo)[0], r);
    for (bool empty : {false, true}) {
        RecordingConfig inner;
        RecordingConfig outer;
        int innerWalks = 0;
        outer.onVisit = [&](PTRef t) {
            if (t != r || innerWalks++ > 0) return;
            TermVisitor<RecordingConfig> v(logic, inner);
            if (empty)
                v.visit(span<PTRef const>());
            else
                v.visit(other);
        };
        EXPECT_EQ(walk(outer, {root}), (std::vector<PTRef>{p, q, o, r, p, q, o, xo, root})) << empty;
        EXPECT_EQ(inner.visits, empty ? std::vector<PTRef>{} : (std::vector<PTRef>{x, other}));
    }
}

TEST_F(TermVisitorTest, Variables) {
    PTRef const t = app(f, {x, app(g, {y, x}), z});
    EXPECT_EQ(toStd(variables(logic, t)), (std::vector<PTRef>{x, y, z}));
    EXPECT_TRUE(toStd(variables(logic, logic.getTerm_true())).empty());
    EXPECT_EQ(toStd(variables(logic, x)), (std::vector<PTRef>{x}));
    // Constants are not variables.
    PTRef const c = logic.mkConst(u, "c");
    EXPECT_EQ(toStd(variables(logic, app(g, {c, y}))), (std::vector<PTRef>{y}));
    EXPECT_TRUE(toStd(variables(logic, c)).empty());
    // Bool variables under connectives.
    EXPECT_EQ(toStd(variables(logic, logic.mkAnd(logic.mkOr(p, q), logic.mkXor(logic.mkOr(p, q), r)))),
              (std::vector<PTRef>{p, q, r}));
}

TEST_F(TermVisitorTest, TermCollectorWithOwnPredicate) {
    PTRef const hx = app(h, {x});
    PTRef const t = app(g, {hx, app(h, {hx})});
    TermCollectorConfig cfg([this](PTRef s) { return logic.getSymRef(s) == h; });
    TermVisitor<decltype(cfg)>(logic, cfg).visit(t);
    EXPECT_EQ(toStd(cfg.getCollected()), (std::vector<PTRef>{hx, app(h, {hx})}));
    vec<PTRef> out = cfg.extractCollectedTerms();
    EXPECT_EQ(out.size(), 2);
    EXPECT_EQ(cfg.getCollected().size(), 0);
}

TEST_F(TermVisitorTest, TopLevelConjuncts) {
    PTRef const a = logic.mkBoolVar("a");
    PTRef const b = logic.mkBoolVar("b");
    PTRef const c = logic.mkBoolVar("c");
    PTRef const d = logic.mkBoolVar("d");
    PTRef const e = logic.mkBoolVar("e");
    PTRef const de = logic.mkOr(d, e);
    auto conjuncts = [this](PTRef formula) {
        vec<PTRef> out;
        TopLevelConjunctsConfig cfg(logic, out);
        TermVisitor<TopLevelConjunctsConfig>(logic, cfg).visit(formula);
        return toStd(out);
    };
    // Stored argument order, nested ands flattened, the or kept whole.
    EXPECT_EQ(conjuncts(rawAnd({de, rawAnd({c, b}), a})), (std::vector<PTRef>{de, c, b, a}));
    EXPECT_EQ(conjuncts(rawAnd({a, rawAnd({b, c}), de})), (std::vector<PTRef>{a, b, c, de}));
    // A conjunct reached along two paths comes once; so does a shared and.
    PTRef const bc = rawAnd({b, c});
    EXPECT_EQ(conjuncts(rawAnd({b, bc, rawAnd({bc, a})})), (std::vector<PTRef>{b, c, a}));
    // Not an and: the formula itself, a variable included.
    EXPECT_EQ(conjuncts(de), (std::vector<PTRef>{de}));
    EXPECT_EQ(conjuncts(a), (std::vector<PTRef>{a}));
    EXPECT_EQ(conjuncts(logic.mkNot(rawAnd({a, b}))), (std::vector<PTRef>{logic.mkNot(rawAnd({a, b}))}));
}

// The visiting order by plain recursion, for small DAGs.
void referenceWalk(Logic const& logic, PTRef t, std::set<uint32_t> const& stop, std::set<PTRef>& done,
                   std::vector<PTRef>& out) {
    if (stop.count(t.x)) {
        done.insert(t);
        return;
    }
    for (PTRef c : logic.getPterm(t))
        if (!done.count(c)) referenceWalk(logic, c, stop, done, out);
    out.push_back(t);
    done.insert(t);
}

TEST_F(TermVisitorTest, RandomDagsAgainstRecursiveReference) {
    std::mt19937 rng(20261226);
    SymRef const k = logic.declareFun("k", u, vec<SRef>{u, u, u});
    std::vector<SymRef> const syms{h, g, f, k};
    for (int round = 0; round < 200; round++) {
        std::vector<PTRef> pool{x, y, z};
        for (int i = 0; i < 25; i++) {
            SymRef const s = syms[rng() % syms.size()];
            vec<PTRef> args;
            for (int j = 0; j < logic.getSym(s).nargs(); j++) args.push(pool[rng() % pool.size()]);
            pool.push_back(logic.mkFun(s, std::move(args)));
        }
        std::vector<PTRef> roots;
        for (int n = 1 + int(rng() % 3); n > 0; n--) roots.push_back(pool[3 + rng() % (pool.size() - 3)]);
        std::set<uint32_t> stop;
        if (round % 2 == 1)
            for (PTRef t : pool)
                if (rng() % 5 == 0) stop.insert(t.x);

        std::vector<PTRef> expected;
        std::set<PTRef> done;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            // Roots are walked whatever the visited marks say.
            if (stop.count(it->x)) {
                done.insert(*it);
                continue;
            }
            for (PTRef c : logic.getPterm(*it))
                if (!done.count(c)) referenceWalk(logic, c, stop, done, expected);
            expected.push_back(*it);
            done.insert(*it);
        }
        RecordingConfig cfg;
        cfg.stop = stop;
        ASSERT_EQ(walk(cfg, roots), expected) << "round " << round;
    }
}

TEST_F(TermVisitorTest, MillionDeepTermNeedsNoRecursion) {
    int const depth = 1000000;
    PTRef t = x;
    for (int i = 0; i < depth; i++) t = app(h, {t});
    struct Counter : public DefaultVisitorConfig {
        int visits = 0;
        PTRef first = PTRef::Undef;
        void visit(PTRef s) override {
            if (visits++ == 0) first = s;
        }
    } cfg;
    TermVisitor<Counter>(logic, cfg).visit(t);
    EXPECT_EQ(cfg.visits, depth + 1);
    EXPECT_EQ(cfg.first, x);
    EXPECT_EQ(toStd(variables(logic, t)), (std::vector<PTRef>{x}));
}

} // namespace
} // namespace tallisk
