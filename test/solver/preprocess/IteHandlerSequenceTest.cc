// If-then-else elimination over a sequence of formulas in one logic: the walks
// reuse their marks from formula to formula, so a result must not depend on
// what was rewritten before (nor on terms created since).
#include "solver/preprocess/IteHandler.h"

#include "PreprocessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using namespace pptest;

// The text of t with the arguments of the commutative connectives and of
// equalities in text order: equal for terms that differ only in the order
// that handles gave to their arguments (handles of new terms depend on what
// the logic created before).
std::string canonical(Logic const& logic, PTRef t, std::map<uint32_t, std::string>& memo) {
    auto const found = memo.find(t.x);
    if (found != memo.end()) return found->second;
    Pterm const& p = logic.getPterm(t);
    std::string text = logic.getSymName(p.symb());
    if (p.size() > 0) {
        std::vector<std::string> args;
        for (PTRef a : p) args.push_back(canonical(logic, a, memo));
        if (logic.isAnd(t) || logic.isOr(t) || logic.isEquality(t)) std::sort(args.begin(), args.end());
        text = "(" + text;
        for (std::string const& a : args) text += " " + a;
        text += ")";
    }
    memo.emplace(t.x, text);
    return text;
}

// Builds the same formulas in every logic (same vocabulary, same seed), so
// their handles, and so the names of the auxiliary variables, agree.
std::vector<PTRef> makeFormulas(Logic& logic, uint32_t seed, int count) {
    Vocabulary voc(logic, 3, 3);
    FormulaGenerator gen(voc, seed);
    gen.withDistinct = seed % 2 == 0;
    std::vector<PTRef> formulas;
    for (int i = 0; i < count; i++) formulas.push_back(gen.formula(4));
    return formulas;
}

TEST(IteHandlerSequence, ResultsDoNotDependOnEarlierRewrites) {
    int const count = 6;
    int withIte = 0;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        Logic seq{QF_UF};
        std::vector<PTRef> const fs = makeFormulas(seq, seed, count);
        // Every formula rewritten in turn (the generator shares subterms, so
        // later formulas meet if-then-else terms that earlier walks marked)...
        std::vector<PTRef> results;
        for (PTRef f : fs) results.push_back(IteHandler(seq, "_0").rewrite(f));
        std::map<uint32_t, std::string> memoSeq;
        for (int k = 0; k < count; k++) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", formula " + std::to_string(k));
            ASSERT_FALSE(containsTerm(seq, results[k], [&](PTRef s) { return seq.isIte(s); }));
            if (results[k] != fs[k]) withIte++;
            // ... gives what the formula gives alone in a fresh logic ...
            Logic alone{QF_UF};
            std::vector<PTRef> const fresh = makeFormulas(alone, seed, count);
            ASSERT_EQ(fresh[k], fs[k]);
            PTRef const r = IteHandler(alone, "_0").rewrite(fresh[k]);
            std::map<uint32_t, std::string> memoAlone;
            EXPECT_EQ(canonical(seq, results[k], memoSeq), canonical(alone, r, memoAlone));
        }
        // ... and the same term again, in reverse order, after all the others.
        for (int k = count - 1; k >= 0; k--)
            EXPECT_EQ(IteHandler(seq, "_0").rewrite(fs[k]), results[k]) << "seed " << seed << ", formula " << k;
    }
    EXPECT_GT(withIte, 60);
}

class IteHandlerSequenceTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    Vocabulary voc{logic, 4, 5};
    PTRef c1 = voc.bools[0], c2 = voc.bools[1], c3 = voc.bools[2];
    PTRef u0 = voc.us[0], a = voc.us[1], b = voc.us[2], d = voc.us[3];

    PTRef auxVar(PTRef t) { return logic.mkVar(logic.getSortRef(t), (".ite" + std::to_string(t.x) + "_0").c_str()); }
    PTRef switchOf(PTRef t, PTRef c, PTRef th, PTRef el) {
        PTRef const v = auxVar(t);
        return logic.mkAnd(vec<PTRef>{logic.mkImpl(logic.mkNot(c), logic.mkBinaryEq(v, el)),
                                      logic.mkImpl(c, logic.mkBinaryEq(v, th))});
    }
};

TEST_F(IteHandlerSequenceTest, SharedIteIsEliminatedInEveryFormula) {
    // The second formula holds the first: a walk that kept the first one's
    // marks would skip the shared if-then-else term.
    PTRef const t = logic.mkIte(c1, a, b);
    PTRef const f1 = logic.mkBinaryEq(u0, t);
    PTRef const f2 = logic.mkOr(f1, voc.app(voc.p, {voc.app(voc.f, {t})}));
    PTRef const r1 = IteHandler(logic, "_0").rewrite(f1);
    PTRef const r2 = IteHandler(logic, "_0").rewrite(f2);
    PTRef const v = auxVar(t);
    PTRef const sw = switchOf(t, c1, a, b);
    EXPECT_EQ(r1, logic.mkAnd(logic.mkBinaryEq(u0, v), sw));
    EXPECT_EQ(r2, logic.mkAnd(logic.mkOr(logic.mkBinaryEq(u0, v), voc.app(voc.p, {voc.app(voc.f, {v})})), sw));
    // Formulas made after many new terms (ids far beyond the first walks).
    for (int i = 0; i < 3000; i++) logic.mkBoolVar(("fresh" + std::to_string(i)).c_str());
    PTRef const t2 = logic.mkIte(c2, d, a);
    PTRef const f3 = logic.mkAnd(f1, logic.mkBinaryEq(t2, b));
    PTRef const r3 = IteHandler(logic, "_0").rewrite(f3);
    EXPECT_EQ(r3, logic.mkAnd(logic.mkAnd(logic.mkBinaryEq(u0, v), logic.mkBinaryEq(auxVar(t2), b)),
                              logic.mkAnd(switchOf(t2, c2, d, a), sw)));
    EXPECT_EQ(IteHandler(logic, "_0").rewrite(f1), r1);
}

TEST_F(IteHandlerSequenceTest, SwitchesSharingInnerTermsEachReachAllTheirLeaves) {
    // Two top-level terms over one inner if-then-else: the second switch walks
    // the nodes that the first one visited.
    PTRef const inner = logic.mkIte(c3, b, d);
    PTRef const t1 = logic.mkIte(c1, a, inner);
    PTRef const t2 = logic.mkIte(c2, inner, a);
    PTRef const f = logic.mkAnd(logic.mkBinaryEq(u0, t1), logic.mkBinaryEq(u0, t2));
    IteToSwitch its(logic, f);
    its.constructSwitches();
    ASSERT_EQ(its.getSwitches().size(), 2);
    for (int i = 0; i < 2; i++) {
        PTRef const t = its.getDag().getTopLevelItes()[i];
        // The switch of t from a DAG that holds t alone.
        IteToSwitch single(logic, logic.mkBinaryEq(u0, t));
        PTRef const expected = single.makeSwitch(t);
        EXPECT_EQ(its.getSwitches()[i], expected) << logic.pp(its.getSwitches()[i]);
        EXPECT_EQ(logic.getPterm(expected).size(), 3); // a, b and d
        // Built again from the shared DAG, after the other switch.
        EXPECT_EQ(its.makeSwitch(t), expected);
    }
    PTRef const n1 = logic.mkNot(c1), n3 = logic.mkNot(c3);
    EXPECT_EQ(IteToSwitch(logic, f).makeSwitch(t1),
              logic.mkAnd(vec<PTRef>{logic.mkImpl(c1, logic.mkBinaryEq(t1, a)),
                                     logic.mkImpl(logic.mkAnd(n1, n3), logic.mkBinaryEq(t1, d)),
                                     logic.mkImpl(logic.mkAnd(n1, c3), logic.mkBinaryEq(t1, b))}));
}

} // namespace
} // namespace tallisk
