// The rewriter and the substitutor: single-pass substitution, rebuilt terms
// looked up as rebuilt, shared subterms rewritten once, previsit cuts, the
// order of rewrite calls, ill-sorted results, a term too deep for recursion,
// and for random formulas the meaning of the substituted form (truth tables
// over the assignments that satisfy the substitution equalities).
#include "terms/Rewriter.h"
#include "terms/Substitutor.h"
#include "terms/TermVisitor.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tallisk {
namespace {

class RewriterTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    SymRef f = logic.declareFun("f", u, vec<SRef>{u});
    SymRef g = logic.declareFun("g", u, vec<SRef>{u});
    SymRef k = logic.declareFun("k", u, vec<SRef>{u, u});
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    PTRef c = logic.mkConst(u, "c");
    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");

    PTRef app(SymRef s, std::initializer_list<PTRef> args) { return logic.mkFun(s, vec<PTRef>(args)); }
    PTRef substitute(std::initializer_list<std::pair<PTRef, PTRef>> pairs, PTRef t) {
        SubstitutionMap map;
        for (auto const& kv : pairs) map.insert(kv.first, kv.second);
        return Substitutor(logic, map).rewrite(t);
    }
};

TEST_F(RewriterTest, VariableRoot) {
    EXPECT_EQ(substitute({{x, c}}, x), c);
    EXPECT_EQ(substitute({}, x), x);
    EXPECT_EQ(substitute({{y, c}}, x), x);
}

TEST_F(RewriterTest, SinglePassAndRebuiltLookup) {
    // Images are not substituted again.
    EXPECT_EQ(substitute({{x, app(f, {y})}, {y, c}}, app(g, {x})), app(g, {app(f, {y})}));
    // A rebuilt term is looked up as rebuilt: f(x) -> f(a) -> b.
    EXPECT_EQ(substitute({{x, a}, {app(f, {a}), b}}, app(f, {x})), b);
    // Both arguments of one application.
    EXPECT_EQ(substitute({{x, y}, {y, x}}, app(k, {x, y})), app(k, {y, x}));
    // A non-variable key.
    EXPECT_EQ(substitute({{app(f, {x}), c}}, app(k, {app(f, {x}), x})), app(k, {c, x}));
}

TEST_F(RewriterTest, RebuildSimplifies) {
    // and(p, q) with p -> true is rebuilt by the simplifying constructor.
    PTRef const pq = logic.mkAnd(p, q);
    EXPECT_EQ(substitute({{p, logic.getTerm_true()}}, pq), q);
    EXPECT_EQ(substitute({{p, logic.getTerm_false()}}, pq), logic.getTerm_false());
    EXPECT_EQ(substitute({{p, logic.mkNot(q)}}, pq), logic.getTerm_false());
    // An equality whose sides become equal.
    EXPECT_EQ(substitute({{x, y}}, logic.mkEq(x, y)), logic.getTerm_true());
}

TEST_F(RewriterTest, UntouchedTermIsTheSameHandle) {
    PTRef const t = app(k, {app(f, {x}), app(g, {app(f, {x})})});
    int const terms = logic.getNumberOfTerms();
    EXPECT_EQ(substitute({{b, a}}, t), t);
    EXPECT_EQ(substitute({}, t), t);
    EXPECT_EQ(logic.getNumberOfTerms(), terms);
}

// Records the order of rewrite calls and maps some terms.
struct RecordingRewriter : public DefaultRewriterConfig {
    std::vector<PTRef> calls;
    std::map<uint32_t, PTRef> replace; // by handle value
    std::set<uint32_t> stop;
    bool previsit(PTRef t) override { return stop.count(t.x) == 0; }
    PTRef rewrite(PTRef t) override {
        calls.push_back(t);
        auto it = replace.find(t.x);
        return it == replace.end() ? t : it->second;
    }
};

struct OrderConfig : public DefaultVisitorConfig {
    std::vector<PTRef> visits;
    void visit(PTRef t) override { visits.push_back(t); }
};

TEST_F(RewriterTest, RewriteCallsFollowTheVisitOrder) {
    // k(g(f(x)), k(f(x), y)): the shared f(x) is rewritten once, and the
    // calls come in the visitor's post-order.
    PTRef const fx = app(f, {x});
    PTRef const t = app(k, {app(g, {fx}), app(k, {fx, y})});
    RecordingRewriter cfg;
    EXPECT_EQ(Rewriter<RecordingRewriter>(logic, cfg).rewrite(t), t);
    OrderConfig order;
    TermVisitor<OrderConfig>(logic, order).visit(t);
    EXPECT_EQ(cfg.calls, order.visits);
    EXPECT_EQ(cfg.calls, (std::vector<PTRef>{x, fx, app(g, {fx}), y, app(k, {fx, y}), t}));
}

TEST_F(RewriterTest, SharedSubtermRewrittenOnce) {
    PTRef const fx = app(f, {x});
    PTRef const t = app(k, {app(g, {fx}), fx});
    RecordingRewriter cfg;
    cfg.replace[x.x] = y;
    PTRef const r = Rewriter<RecordingRewriter>(logic, cfg).rewrite(t);
    PTRef const fy = app(f, {y});
    EXPECT_EQ(r, app(k, {app(g, {fy}), fy}));
    // rewrite is asked about the rebuilt terms, each once.
    EXPECT_EQ(cfg.calls, (std::vector<PTRef>{x, fy, app(g, {fy}), r}));
}

TEST_F(RewriterTest, PrevisitFalseKeepsTheTermEverywhere) {
    PTRef const fx = app(f, {x});
    PTRef const t = app(k, {fx, app(g, {fx})});
    RecordingRewriter cfg;
    cfg.stop = {fx.x};
    cfg.replace[fx.x] = c; // never asked
    cfg.replace[x.x] = y;  // below the cut
    EXPECT_EQ(Rewriter<RecordingRewriter>(logic, cfg).rewrite(t), t);
    EXPECT_EQ(cfg.calls, (std::vector<PTRef>{app(g, {fx}), t}));

    // A refused variable root comes back unchanged.
    RecordingRewriter refuse;
    refuse.stop = {x.x};
    refuse.replace[x.x] = y;
    EXPECT_EQ(Rewriter<RecordingRewriter>(logic, refuse).rewrite(x), x);
    EXPECT_TRUE(refuse.calls.empty());
}

TEST_F(RewriterTest, OneRewriterSeveralRootsAndVariableInsideAWalk) {
    SubstitutionMap map;
    map.insert(x, c);
    Substitutor subst(logic, map);
    EXPECT_EQ(subst.rewrite(app(f, {x})), app(f, {c}));
    EXPECT_EQ(subst.rewrite(app(g, {x})), app(g, {c}));
    // Rewriting a variable leaves the visited set alone, so a walk in
    // progress is not disturbed.
    struct Cfg : public DefaultVisitorConfig {
        Substitutor* s;
        PTRef x;
        std::vector<PTRef> visits;
        std::vector<PTRef> images;
        void visit(PTRef t) override {
            visits.push_back(t);
            images.push_back(s->rewrite(x));
        }
    } cfg;
    cfg.s = &subst;
    cfg.x = x;
    PTRef const fx = app(f, {x});
    PTRef const t = app(k, {fx, fx});
    TermVisitor<Cfg>(logic, cfg).visit(t);
    EXPECT_EQ(cfg.visits, (std::vector<PTRef>{x, fx, t}));
    EXPECT_EQ(cfg.images, (std::vector<PTRef>{c, c, c}));
}

TEST_F(RewriterTest, IllSortedRebuildThrows) {
    // p -> x puts a non-Bool term under an and.
    PTRef const pq = logic.mkAnd(p, q);
    EXPECT_THROW(substitute({{p, x}}, pq), ApiException);
    EXPECT_THROW(substitute({{p, x}}, logic.mkNot(p)), ApiException);
}

TEST_F(RewriterTest, MillionDeepTermNeedsNoRecursion) {
    int const depth = 1000000;
    PTRef t = x;
    for (int i = 0; i < depth; i++) t = app(f, {t});
    EXPECT_EQ(substitute({{a, b}}, t), t);
    PTRef const r = substitute({{x, y}}, t);
    int n = 0;
    PTRef s = r;
    while (logic.getSymRef(s) == f) {
        s = logic.getPterm(s)[0];
        n++;
    }
    EXPECT_EQ(n, depth);
    EXPECT_EQ(s, y);
}

// ---- meaning of substitution on random Boolean formulas ----

class SubstitutionMeaning : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    std::vector<PTRef> vars;
    std::mt19937 rng{4242};

    SubstitutionMeaning() {
        for (int i = 0; i < 6; i++) vars.push_back(logic.mkBoolVar(("v" + std::to_string(i)).c_str()));
    }

    PTRef randomFormula(int depth) {
        if (depth == 0 || rng() % 4 == 0) {
            unsigned const pick = rng() % 14;
            if (pick == 12) return logic.getTerm_true();
            if (pick == 13) return logic.getTerm_false();
            return vars[pick % vars.size()];
        }
        PTRef const l = randomFormula(depth - 1);
        PTRef const r = randomFormula(depth - 1);
        switch (rng() % 8) {
        case 0:
            return logic.mkNot(l);
        case 1:
            return logic.mkAnd(vec<PTRef>{l, r, randomFormula(depth - 1)});
        case 2:
            return logic.mkOr(l, r);
        case 3:
            return logic.mkXor(l, r);
        case 4:
            return logic.mkImpl(l, r);
        case 5:
            return logic.mkEq(l, r);
        case 6:
            return logic.mkIte(l, r, randomFormula(depth - 1));
        default:
            return logic.mkDistinct(vec<PTRef>{l, r});
        }
    }

    // An evaluator of its own, by the term's structure.
    bool eval(PTRef t, unsigned assignment) {
        Pterm const& term = logic.getPterm(t);
        std::vector<bool> v;
        for (PTRef a : term) v.push_back(eval(a, assignment));
        if (logic.isTrue(t)) return true;
        if (logic.isFalse(t)) return false;
        if (logic.isNot(t)) return !v[0];
        if (logic.isAnd(t)) {
            for (bool b : v)
                if (!b) return false;
            return true;
        }
        if (logic.isOr(t)) {
            for (bool b : v)
                if (b) return true;
            return false;
        }
        if (logic.isXor(t)) return v[0] != v[1];
        if (logic.isImplies(t)) return !v[0] || v[1];
        if (logic.isIff(t)) {
            for (bool b : v)
                if (b != v[0]) return false;
            return true;
        }
        if (logic.isIte(t)) return v[0] ? v[1] : v[2];
        if (logic.isDisequality(t)) {
            for (size_t i = 0; i < v.size(); i++)
                for (size_t j = i + 1; j < v.size(); j++)
                    if (v[i] == v[j]) return false;
            return true;
        }
        for (size_t i = 0; i < vars.size(); i++)
            if (vars[i] == t) return (assignment >> i) & 1u;
        ADD_FAILURE() << "unexpected term " << logic.pp(t);
        return false;
    }
};

TEST_F(SubstitutionMeaning, AgreesOnAssignmentsSatisfyingTheEqualities) {
    int checkedAssignments = 0;
    for (int round = 0; round < 300; round++) {
        PTRef const formula = randomFormula(4);
        SubstitutionMap map;
        std::set<PTRef> keys;
        int const n = 1 + int(rng() % 3);
        for (int i = 0; i < n; i++) {
            // Mostly variables as keys, sometimes a subterm-like formula.
            PTRef const key = rng() % 4 == 0 ? randomFormula(1) : vars[rng() % vars.size()];
            if (keys.count(key)) continue;
            keys.insert(key);
            map.insert(key, randomFormula(2));
        }
        PTRef const result = Substitutor(logic, map).rewrite(formula);
        ASSERT_NE(result, PTRef::Undef);
        for (unsigned asg = 0; asg < (1u << vars.size()); asg++) {
            bool satisfies = true;
            for (PTRef key : map.getKeys()) satisfies = satisfies && eval(key, asg) == eval(map[key], asg);
            if (!satisfies) continue;
            checkedAssignments++;
            ASSERT_EQ(eval(formula, asg), eval(result, asg))
                << "round " << round << ": " << logic.pp(formula) << " became " << logic.pp(result);
        }
    }
    EXPECT_GT(checkedAssignments, 3000); // the filter leaves enough to compare
}

} // namespace
} // namespace tallisk
