// Congruence lemmas: split clauses that name the intermediate equalities
// under congruence edges met in conflicts, their validity, when they are
// made, and the diamond chains they exist for.
#include "EgraphTestSupport.h"

#include "solver/MainSolver.h"
#include "support/ModelCheck.h"
#include "theory/UFTHandler.h"

#include <string>
#include <vector>

namespace tallisk::testing {
namespace {

using Lits = std::vector<PtAsgn>;

class CongruenceLemmaTest : public UFFixture {
protected:
    // A two-link chain d = f(a), b = f(d), e = f(b), c = f(e), refuted by
    // c != f(f(f(f(a)))): the conflict passes congruence edges whose
    // argument pairs are (e, f^3 a), (b, f^2 a) and (d, f a).
    PTRef f2a = f(f(a));
    PTRef f3a = f(f2a);
    PTRef f4a = f(f3a);
    Lits chain{pos(eq(d, f(a))), pos(eq(b, f(d))), pos(eq(e, f(b))), pos(eq(c, f(e))), neg(eq(c, f4a))};

    // Runs the refutation of the chain `times` times on eg, popping after each.
    void refute(Egraph& eg, int times) {
        for (int k = 0; k < times; k++) {
            vec<PtAsgn> conflict;
            ASSERT_EQ(assertSeq(eg, chain, &conflict), static_cast<int>(chain.size()) - 1);
            EXPECT_EQ(asSet(conflict), asSet(chain));
            for (std::size_t i = 0; i < chain.size(); i++) eg.popBacktrackPoint();
        }
    }

    // The literals of a split clause (an or, or a single literal).
    vec<PtAsgn> clauseLits(PTRef clause) {
        vec<PtAsgn> out;
        auto add = [&](PTRef l) {
            if (logic.isNot(l))
                out.push(pos(logic.getPterm(l)[0]));
            else
                out.push(neg(l));
        };
        // The negation of each disjunct: the clause is valid when they clash.
        if (logic.isOr(clause))
            for (PTRef l : logic.getPterm(clause)) add(l);
        else
            add(clause);
        return out;
    }
};

TEST_F(CongruenceLemmaTest, OffUnlessTurnedOn) {
    auto eg = makeEgraph();
    EXPECT_FALSE(eg->congruenceLemmasOn());
    declareAll(*eg, chain);
    refute(*eg, 3 * Egraph::lemmaThreshold);
    EXPECT_FALSE(eg->hasNewSplits());
}

TEST_F(CongruenceLemmaTest, RepeatedConflictsGiveValidLemmasOnce) {
    auto eg = makeEgraph();
    eg->setCongruenceLemmas(true);
    declareAll(*eg, chain);
    refute(*eg, Egraph::lemmaThreshold - 1);
    EXPECT_FALSE(eg->hasNewSplits()); // below the threshold
    refute(*eg, 1);
    ASSERT_TRUE(eg->hasNewSplits());
    vec<PTRef> lemmas;
    eg->getNewSplits(lemmas);
    EXPECT_FALSE(eg->hasNewSplits());
    // (d, f a) is the literal d = f(a) itself: its lemma would be valid
    // by form alone and is not made.
    std::set<uint32_t> expected{
        logic.mkOr(vec<PTRef>{eq(e, f3a), logic.mkNot(eq(e, f(b))), logic.mkNot(eq(b, f2a))}).x,
        logic.mkOr(vec<PTRef>{eq(b, f2a), logic.mkNot(eq(b, f(d))), logic.mkNot(eq(d, f(a)))}).x};
    std::set<uint32_t> got;
    for (PTRef l : lemmas) got.insert(l.x);
    EXPECT_EQ(got, expected);
    // Every lemma is an EUF tautology: its negation has no model.
    for (PTRef l : lemmas) EXPECT_TRUE(isUnsatAlone(clauseLits(l))) << logic.printTerm_(l, false, false);
    // The same conflicts again bring the same lemmas, which are not repeated.
    refute(*eg, 2 * Egraph::lemmaThreshold);
    EXPECT_FALSE(eg->hasNewSplits());
}

TEST_F(CongruenceLemmaTest, LemmaAtomsCanBeDeclaredMidSearch) {
    auto eg = makeEgraph();
    eg->setCongruenceLemmas(true);
    declareAll(*eg, chain);
    refute(*eg, Egraph::lemmaThreshold);
    vec<PTRef> lemmas;
    eg->getNewSplits(lemmas);
    ASSERT_GT(lemmas.size(), 0);
    // With two links asserted, the new atoms are declared at a backtrack
    // level; the Egraph then already knows them to hold.
    ASSERT_EQ(assertSeq(*eg, Lits(chain.begin(), chain.begin() + 2)), -1);
    for (PTRef l : lemmas)
        for (PTRef t : logic.getPterm(l)) eg->declareAtom(logic.isNot(t) ? logic.getPterm(t)[0] : t);
    EXPECT_EQ(eg->getPolaritySuggestion(eq(b, f2a)), l_True);
    EXPECT_EQ(eg->getPolaritySuggestion(eq(e, f3a)), l_Undef);
    eg->popBacktrackPoint();
    eg->popBacktrackPoint();
    EXPECT_EQ(eg->getPolaritySuggestion(eq(b, f2a)), l_Undef);
    // Asserting a lemma atom false against the links is a conflict.
    Lits again{chain[0], chain[1], neg(eq(b, f2a))};
    vec<PtAsgn> conflict;
    EXPECT_EQ(assertSeq(*eg, again, &conflict), 2);
    EXPECT_EQ(asSet(conflict), asSet(again));
}

// A lemma is a valid clause, so proofs and cores can take it as a leaf; an
// interpolant could not colour its new atoms.
TEST_F(CongruenceLemmaTest, HandlerTurnsThemOnOnlyWithoutInterpolants) {
    {
        UFTHandler h(config, logic);
        EXPECT_TRUE(h.getEgraph()->congruenceLemmasOn());
    }
    struct Case {
        char const* option;
        bool on;
    };
    for (Case c :
         {Case{":produce-unsat-cores", true}, Case{":produce-proofs", true}, Case{":produce-interpolants", false}}) {
        SMTConfig cfg;
        char const* msg = nullptr;
        ASSERT_TRUE(cfg.setOption(c.option, SMTOption(1), msg)) << c.option;
        UFTHandler h(cfg, logic);
        EXPECT_EQ(h.getEgraph()->congruenceLemmasOn(), c.on) << c.option;
    }
}

// Diamond chains: x(i+1) = f(f(x(i))) through y(i) or through z(i); the
// chain refutes x(n) != f^(2n)(x0) unless one link is broken. Without
// the intermediate equalities the search meets 2^n combinations.
class DiamondTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    SymRef fSym = logic.declareFun("f", u, vec<SRef>{u});
    PTRef f(PTRef x) { return logic.mkFun(fSym, vec<PTRef>{x}); }
    PTRef var(std::string const& n) { return logic.mkVar(u, n.c_str()); }

    // The formulas of a chain of n links; link `broken` (if in range) uses
    // a second function in its z branch.
    vec<PTRef> diamond(int n, int broken) {
        SymRef const gSym = logic.declareFun("g", u, vec<SRef>{u});
        vec<PTRef> out;
        PTRef x = var("x0");
        PTRef const x0 = x;
        for (int i = 0; i < n; i++) {
            PTRef const y = var("y" + std::to_string(i));
            PTRef const z = var("z" + std::to_string(i));
            PTRef const next = var("x" + std::to_string(i + 1));
            PTRef const fz = i == broken ? logic.mkFun(gSym, vec<PTRef>{z}) : f(z);
            out.push(logic.mkOr(logic.mkAnd(logic.mkEq(y, f(x)), logic.mkEq(next, f(y))),
                                logic.mkAnd(logic.mkEq(z, f(x)), logic.mkEq(next, fz))));
            x = next;
        }
        PTRef t = x0;
        for (int i = 0; i < 2 * n; i++) t = f(t);
        out.push(logic.mkNot(logic.mkEq(x, t)));
        return out;
    }
};

TEST_F(DiamondTest, LongChainIsRefuted) {
    SMTConfig config;
    MainSolver s(logic, config, "diamond");
    for (PTRef fla : diamond(60, -1)) s.insertFormula(fla);
    EXPECT_EQ(s.check(), s_False);
}

TEST_F(DiamondTest, BrokenChainHasAModel) {
    SMTConfig config;
    MainSolver s(logic, config, "diamond");
    vec<PTRef> const fs = diamond(40, 17);
    for (PTRef fla : fs) s.insertFormula(fla);
    ASSERT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, std::vector<PTRef>(fs.begin(), fs.end())));
}

TEST_F(DiamondTest, LemmasSurvivePushAndPop) {
    SMTConfig config;
    MainSolver s(logic, config, "diamond");
    vec<PTRef> const fs = diamond(30, -1);
    for (int i = 0; i + 1 < fs.size(); i++) s.insertFormula(fs[i]);
    s.push();
    s.insertFormula(fs.last());
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.pop());
    // The lemmas learnt under the popped frame are valid without it.
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    s.insertFormula(fs.last());
    EXPECT_EQ(s.check(), s_False);
}

} // namespace
} // namespace tallisk::testing
