// Maximal-arity rewriting and simplification under assignment: exact shapes
// of small cases, incoming edges and dominators, deep inputs, and
// equivalence with the input on random formulas with shared subformulas.
#include "solver/preprocess/BoolRewriting.h"

#include "PreprocessTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tallisk {
namespace {

using namespace pptest;

class BoolRewritingTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    Vocabulary voc{logic, 5, 2};
    PTRef a = voc.bools[0], b = voc.bools[1], c = voc.bools[2], d = voc.bools[3], e = voc.bools[4];

    PTRef And(std::initializer_list<PTRef> args) { return logic.mkAnd(vec<PTRef>(args)); }
    PTRef Or(std::initializer_list<PTRef> args) { return logic.mkOr(vec<PTRef>(args)); }
    PTRef Not(PTRef t) { return logic.mkNot(t); }
    std::unordered_map<PTRef, int, PTRefHash> edges(PTRef root) {
        std::unordered_map<PTRef, int, PTRefHash> counts;
        computeIncomingEdges(logic, root, counts);
        return counts;
    }
};

TEST_F(BoolRewritingTest, IncomingEdgesCountEveryArgumentPosition) {
    PTRef const orab = Or({a, b});
    PTRef const f = And({a, orab});
    auto counts = edges(f);
    EXPECT_EQ(counts.at(f), 1);
    EXPECT_EQ(counts.at(orab), 1);
    EXPECT_EQ(counts.at(a), 2); // pushed twice before its first completion
    EXPECT_EQ(counts.at(b), 1);
    EXPECT_EQ(counts.size(), 4u);

    // Shared operators are entered once, their arguments counted once.
    PTRef const s = Or({c, d});
    PTRef const g = And({Or({a, s}), Or({b, s}), Not(s)});
    auto gc = edges(g);
    EXPECT_EQ(gc.at(s), 3);
    EXPECT_EQ(gc.at(c), 1);
    EXPECT_EQ(gc.at(d), 1);

    // Terms that are no Boolean operators are not entered.
    PTRef const eq = logic.mkBinaryEq(voc.us[0], voc.us[1]);
    auto hc = edges(And({eq, a}));
    EXPECT_EQ(hc.at(eq), 1);
    EXPECT_EQ(hc.count(voc.us[0]), 0u);
}

TEST_F(BoolRewritingTest, MaxArityFlattensUnsharedChildren) {
    PTRef const bc = And({b, c});
    PTRef const f = And({a, bc});
    EXPECT_EQ(rewriteMaxArityClassic(logic, f), And({a, b, c}));
    EXPECT_EQ(rewriteMaxArityAggresive(logic, f), And({a, b, c}));

    // A chain collapses bottom-up.
    PTRef const chain = And({a, And({b, And({c, Or({d, Or({e, a})})})})});
    EXPECT_EQ(rewriteMaxArityClassic(logic, chain), And({a, b, c, Or({d, e, a})}));

    // Different connectives are not merged; nothing changed gives the same handle.
    PTRef const mixed = Or({a, bc});
    EXPECT_EQ(rewriteMaxArityClassic(logic, mixed), mixed);
    EXPECT_EQ(rewriteMaxArityAggresive(logic, mixed), mixed);

    // Below a negation, and below other operators.
    EXPECT_EQ(rewriteMaxArityClassic(logic, Not(f)), Not(And({a, b, c})));
    PTRef const x = logic.mkXor(d, f);
    EXPECT_EQ(rewriteMaxArityClassic(logic, x), logic.mkXor(d, And({a, b, c})));

    // A root that is no Boolean operator comes back as it is.
    EXPECT_EQ(rewriteMaxArityClassic(logic, a), a);
}

TEST_F(BoolRewritingTest, SharedChildrenStaySharedInTheClassicForm) {
    PTRef const bc = And({b, c});
    PTRef const f = Or({And({a, bc}), Not(bc)});
    EXPECT_EQ(rewriteMaxArityClassic(logic, f), f);
    EXPECT_EQ(rewriteMaxArityAggresive(logic, f), Or({And({a, b, c}), Not(bc)}));
}

TEST_F(BoolRewritingTest, SimplificationUnderAssignment) {
    struct Case {
        PTRef in, out;
    };
    Case const cases[] = {
        {And({a, Or({Not(a), b})}), And({a, b})}, // not a is false inside the or
        {And({a, Or({a, b})}), a},                // the or is true
        {Or({a, And({Not(a), b})}), Or({a, b})},  // a is assumed false inside the and
        {Or({a, And({a, b})}), a},                // the and is false
        {And({a, Or({b, And({Not(a), c})})}), And({a, b})},
        {And({Not(a), Or({b, And({a, c})}), d}), And({Not(a), b, d})},
        {Or({a, b}), Or({a, b})},
    };
    for (Case const& k : cases) {
        EXPECT_EQ(simplifyUnderAssignment(logic, k.in), k.out) << logic.pp(k.in);
        EXPECT_EQ(simplifyUnderAssignment_Aggressive(k.in, logic), k.out) << logic.pp(k.in);
    }
    EXPECT_EQ(simplifyUnderAssignment(logic, a), a);
    EXPECT_EQ(simplifyUnderAssignment_Aggressive(Not(a), logic), Not(a));
}

TEST_F(BoolRewritingTest, SharedSubformulasUseTheirDominatorOnlyWhenAggressive) {
    PTRef const s = Or({a, b});
    PTRef const f = And({a, Or({c, s}), Or({d, s})});
    // s has two parents: the plain form simplifies it on its own.
    EXPECT_EQ(simplifyUnderAssignment(logic, f), f);
    // Its immediate dominator is the root, where a is true, so s is true.
    auto idom = getImmediateDominators(f, logic);
    EXPECT_EQ(idom.at(s), f);
    EXPECT_EQ(simplifyUnderAssignment_Aggressive(f, logic), a);
}

TEST_F(BoolRewritingTest, PostOrderAndImmediateDominators) {
    PTRef const orab = Or({a, b});
    PTRef const orac = Or({a, c});
    PTRef const f = And({orab, orac, logic.mkBinaryEq(voc.us[0], voc.us[1])});
    std::vector<PTRef> const order = getPostOrder(f, logic);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), f);
    std::unordered_map<uint32_t, std::size_t> pos;
    for (std::size_t i = 0; i < order.size(); i++) EXPECT_TRUE(pos.emplace(order[i].x, i).second);
    for (PTRef t : order)
        for (PTRef x : logic.getPterm(t)) EXPECT_LT(pos.at(x.x), pos.at(t.x));
    EXPECT_EQ(order.size(), 9u); // a, b, c, two ors, u0, u1, the equality, the root

    auto idom = getImmediateDominators(f, logic);
    EXPECT_EQ(idom.at(f), f);
    EXPECT_EQ(idom.at(orab), f);
    EXPECT_EQ(idom.at(a), f); // reached through both ors
    EXPECT_EQ(idom.at(b), orab);
    EXPECT_EQ(idom.at(c), orac);
    EXPECT_EQ(idom.at(voc.us[0]), logic.mkBinaryEq(voc.us[0], voc.us[1]));
    EXPECT_EQ(idom.size(), order.size());
}

TEST_F(BoolRewritingTest, DeepFormulasAreHandledWithoutRecursion) {
    // The walks themselves are linear; flattening a chain builds every
    // intermediate conjunction and the assignment lists grow with the
    // depth, so those two run on shorter chains.
    int const depth = 100000;
    std::vector<PTRef> vars;
    for (int i = 0; i < depth; i++) vars.push_back(logic.mkBoolVar(("x" + std::to_string(i)).c_str()));
    PTRef deep = vars[depth - 1];
    for (int i = depth - 2; i >= 0; i--) deep = i % 2 == 0 ? logic.mkAnd(vars[i], deep) : logic.mkOr(vars[i], deep);
    std::vector<PTRef> const order = getPostOrder(deep, logic);
    EXPECT_EQ(order.size(), static_cast<std::size_t>(2 * depth - 1));
    EXPECT_EQ(order.back(), deep);
    auto idom = getImmediateDominators(deep, logic);
    EXPECT_EQ(idom.at(vars[depth - 1]), idom.at(vars[depth - 2])); // the innermost connective
    EXPECT_EQ(idom.at(idom.at(vars[depth - 1])), idom.at(vars[depth - 3]));
    auto counts = edges(deep);
    EXPECT_EQ(counts.size(), order.size());
    // Nothing to flatten: the same handle comes back.
    EXPECT_EQ(rewriteMaxArityClassic(logic, deep), deep);

    // (and x0 (and x1 (and ...))) flattens into one conjunction.
    int const chainDepth = 2000;
    PTRef chain = vars[chainDepth - 1];
    for (int i = chainDepth - 2; i >= 0; i--) chain = logic.mkAnd(vars[i], chain);
    vec<PTRef> all;
    for (int i = 0; i < chainDepth; i++) all.push(vars[i]);
    PTRef const flat = logic.mkAnd(std::move(all));
    EXPECT_EQ(rewriteMaxArityClassic(logic, chain), flat);
    EXPECT_EQ(rewriteMaxArityAggresive(logic, chain), flat);

    // Alternating and/or, each level repeating the variable two levels down:
    // (and x0 (or x2 (or x1 (and ...)))). The repeated literal is decided by
    // the level above it.
    int const altDepth = 3000;
    PTRef alt = vars[altDepth - 1];
    for (int i = altDepth - 2; i >= 0; i--) {
        PTRef const repeat = vars[i + 1];
        alt = i % 2 == 0 ? logic.mkAnd(vec<PTRef>{vars[i], logic.mkOr(logic.mkNot(repeat), alt)})
                         : logic.mkOr(vars[i], alt);
    }
    PTRef const s1 = simplifyUnderAssignment(logic, alt);
    PTRef const s2 = simplifyUnderAssignment_Aggressive(alt, logic);
    ASSERT_NE(s1, PTRef::Undef);
    EXPECT_NE(s1, alt);
    EXPECT_EQ(s1, s2); // no sharing, so both forms agree
}

// Random Boolean formulas built from a pool of earlier terms (so that
// subformulas are shared): every rewriting keeps the truth table, and the
// aggressive flattening leaves no and directly below an and (or below or).
TEST(BoolRewritingMeaning, RandomFormulasKeepTheirTruthTable) {
    int changed = 0;
    for (uint32_t seed = 1; seed <= 200; seed++) {
        Logic logic{QF_UF};
        Vocabulary voc(logic, 5, 1);
        FormulaGenerator gen(voc, seed);
        gen.withTheory = false;
        gen.withIte = seed % 2 == 0;
        vec<PTRef> parts;
        for (int i = 0; i < 3; i++) parts.push(gen.formula(5));
        PTRef const f = seed % 3 == 0 ? logic.mkOr(std::move(parts)) : logic.mkAnd(std::move(parts));
        if (!logic.isBooleanOperator(f)) continue;

        PTRef const results[] = {rewriteMaxArityClassic(logic, f), rewriteMaxArityAggresive(logic, f),
                                 simplifyUnderAssignment(logic, f), simplifyUnderAssignment_Aggressive(f, logic)};
        for (PTRef r : results) changed += r != f;

        PTRef const aggr = results[1];
        EXPECT_FALSE(containsTerm(logic, aggr,
                                  [&](PTRef t) {
                                      if (!logic.isAnd(t) && !logic.isOr(t)) return false;
                                      for (PTRef x : logic.getPterm(t))
                                          if (logic.getSymRef(x) == logic.getSymRef(t)) return true;
                                      return false;
                                  }))
            << "seed " << seed;

        std::vector<PTRef> const vars = variablesOf(logic, {f});
        Evaluator ev(logic, 1, seed);
        forAllAssignments(ev, vars, [&] {
            int const expected = ev.eval(f);
            for (int k = 0; k < 4; k++) ASSERT_EQ(ev.eval(results[k]), expected) << "seed " << seed << " form " << k;
        });
    }
    EXPECT_GT(changed, 200);
}

} // namespace
} // namespace tallisk
