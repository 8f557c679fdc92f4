// Expansion of distinct terms: exact shapes, the terms kept at top level,
// and equivalence with the input on random formulas.
#include "solver/preprocess/DistinctRewriter.h"

#include "PreprocessTestSupport.h"

#include <gtest/gtest.h>

namespace tallisk {
namespace {

using namespace pptest;

class DistinctRewriterTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    Vocabulary voc{logic, 3, 5};
    PTRef a = voc.us[0], b = voc.us[1], c = voc.us[2], d = voc.us[3], e = voc.us[4];
    PTRef p = voc.bools[0], q = voc.bools[1];

    PTRef neq(PTRef x, PTRef y) { return logic.mkNot(logic.mkBinaryEq(x, y)); }
    PTRef pairwise(PTRef x, PTRef y, PTRef z) { return logic.mkAnd(vec<PTRef>{neq(x, y), neq(x, z), neq(y, z)}); }
    bool hasDistinct(PTRef t) {
        return containsTerm(logic, t, [this](PTRef s) { return logic.isDisequality(s); });
    }
};

TEST_F(DistinctRewriterTest, ExpandsIntoPairwiseDisequalities) {
    PTRef const dabc = voc.distinct({a, b, c});
    ASSERT_TRUE(logic.isDisequality(dabc));
    EXPECT_EQ(rewriteDistincts(logic, dabc), pairwise(a, b, c));

    // Four arguments give all six pairs.
    PTRef const dabcd = voc.distinct({a, b, c, d});
    EXPECT_EQ(rewriteDistincts(logic, dabcd),
              logic.mkAnd(vec<PTRef>{neq(a, b), neq(a, c), neq(a, d), neq(b, c), neq(b, d), neq(c, d)}));

    // A two-argument distinct term is a single disequality.
    PTRef const dab = voc.distinct({a, b});
    ASSERT_TRUE(logic.isDisequality(dab));
    EXPECT_EQ(rewriteDistincts(logic, dab), neq(a, b));

    // Nested in the Boolean structure it is expanded in place.
    PTRef const f = logic.mkOr(dabc, p);
    EXPECT_EQ(rewriteDistincts(logic, f), logic.mkOr(pairwise(a, b, c), p));
}

TEST_F(DistinctRewriterTest, FormulasWithoutDistinctComeBackUnchanged) {
    PTRef const f = logic.mkAnd(logic.mkOr(p, logic.mkBinaryEq(a, b)), voc.app(voc.p, {voc.app(voc.f, {c})}));
    EXPECT_EQ(rewriteDistincts(logic, f), f);
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, f), f);
    EXPECT_EQ(rewriteDistincts(logic, p), p);
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, p), p);
}

TEST_F(DistinctRewriterTest, KeepsTopLevelConjunctsOnly) {
    PTRef const dabc = voc.distinct({a, b, c});
    PTRef const dcde = voc.distinct({c, d, e});

    // Top-level conjunct: kept, the very same term comes back.
    PTRef const kept = logic.mkAnd(dabc, p);
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, kept), kept);
    EXPECT_EQ(rewriteDistincts(logic, kept), logic.mkAnd(pairwise(a, b, c), p));

    // The formula itself is its only conjunct.
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, dabc), dabc);

    // Under an or it is not a conjunct.
    PTRef const nested = logic.mkOr(dabc, p);
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, nested), logic.mkOr(pairwise(a, b, c), p));

    // A negated distinct term is expanded by both passes.
    PTRef const negated = logic.mkNot(dabc);
    EXPECT_EQ(rewriteDistincts(logic, negated), logic.mkNot(pairwise(a, b, c)));
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, negated), logic.mkNot(pairwise(a, b, c)));

    // Mixed: the top-level one stays, the nested one is expanded.
    PTRef const mixed = logic.mkAnd(dabc, logic.mkOr(dcde, p));
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, mixed), logic.mkAnd(dabc, logic.mkOr(pairwise(c, d, e), p)));

    // A kept term stays also where it occurs nested.
    PTRef const twice = logic.mkAnd(dabc, logic.mkOr(dabc, q));
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, twice), twice);

    // Conjuncts are found through nested and-terms.
    PTRef const deep = logic.mkAnd(p, logic.mkAnd(dabc, q));
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, deep), deep);
}

TEST_F(DistinctRewriterTest, DistinctsBelowNonBooleanTermsAreExpanded) {
    // The distinct term is an argument of a U-sorted application: left as it
    // is, it would become a Bool argument the equality solver could be asked
    // to take negated.
    PTRef const dabc = voc.distinct({a, b, c});
    PTRef const inside = voc.app(voc.h, {dabc, d});
    PTRef const f = logic.mkOr(logic.mkBinaryEq(inside, e), p);
    PTRef const expected = logic.mkOr(logic.mkBinaryEq(voc.app(voc.h, {pairwise(a, b, c), d}), e), p);
    EXPECT_EQ(rewriteDistincts(logic, f), expected);
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, f), expected);

    // Negated inside an application under xor: expanded as well.
    PTRef const x = logic.mkAnd(logic.mkXor(vec<PTRef>{p, dabc}), neq(b, voc.app(voc.h, {logic.mkNot(dabc), d})));
    EXPECT_FALSE(hasDistinct(rewriteDistinctsKeepTopLevel(logic, x)));

    // A kept top-level distinct stays also inside an application: it is
    // asserted true, so it is never taken negated.
    PTRef const kept = logic.mkAnd(dabc, logic.mkBinaryEq(inside, e));
    EXPECT_EQ(rewriteDistinctsKeepTopLevel(logic, kept), kept);
}

TEST_F(DistinctRewriterTest, DeepFormulasAreRewrittenWithoutRecursion) {
    PTRef const dabc = voc.distinct({a, b, c});
    PTRef t = dabc;
    int const depth = 100000;
    for (int i = 0; i < depth; i++) t = logic.mkOr(logic.mkNot(t), voc.bools[i % 3]);
    PTRef expected = pairwise(a, b, c);
    for (int i = 0; i < depth; i++) expected = logic.mkOr(logic.mkNot(expected), voc.bools[i % 3]);
    EXPECT_EQ(rewriteDistincts(logic, t), expected);
}

// Equivalence on random formulas: under every assignment and several
// function tables the rewritten formula has the input's value, and no
// distinct term is left in the Boolean structure (or only the kept ones).
TEST(DistinctRewriterMeaning, RandomFormulasKeepTheirValue) {
    int withDistinct = 0; // formulas that had something to expand
    for (uint32_t seed = 1; seed <= 150; seed++) {
        Logic logic{QF_UF};
        Vocabulary voc(logic, 2, 3);
        FormulaGenerator gen(voc, seed);
        gen.withIte = seed % 2 == 0;
        vec<PTRef> parts;
        for (int i = 0; i < 4; i++) parts.push(gen.formula(4));
        PTRef const f = logic.mkAnd(std::move(parts));
        PTRef const all = rewriteDistincts(logic, f);
        PTRef const kept = rewriteDistinctsKeepTopLevel(logic, f);
        if (all != f) withDistinct++;

        // No distinct term is left after the full pass, below non-Bool terms
        // neither.
        std::vector<PTRef> stack{all};
        std::unordered_set<uint32_t> seen;
        while (!stack.empty()) {
            PTRef const t = stack.back();
            stack.pop_back();
            if (!seen.insert(t.x).second) continue;
            EXPECT_FALSE(logic.isDisequality(t)) << "seed " << seed << ": " << logic.pp(t);
            for (PTRef x : logic.getPterm(t)) stack.push_back(x);
        }

        std::vector<PTRef> const vars = variablesOf(logic, {f});
        for (uint64_t table = 0; table < 3; table++) {
            Evaluator ev(logic, 3, table * 1000 + seed);
            forAllAssignments(ev, vars, [&] {
                int const expected = ev.eval(f);
                ASSERT_EQ(ev.eval(all), expected) << "seed " << seed;
                ASSERT_EQ(ev.eval(kept), expected) << "seed " << seed;
            });
        }
    }
    EXPECT_GT(withDistinct, 25);
}

} // namespace
} // namespace tallisk
