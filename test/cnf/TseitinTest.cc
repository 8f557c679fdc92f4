// The definitional encodings: exact clauses and variable numbering per
// connective, walk order, the definitions cache per frame, argument-count
// errors, deep and shared formulas, and, for random formulas, that the
// definitions fix every defined variable to the value of its term.
#include "cnf/Tseitin.h"

#include "ClauseTestSupport.h"
#include "cnf/TermMapper.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk {
namespace {

using cnftest::Clause;
using cnftest::ClauseCollector;

class ExposedTseitin : public Tseitin {
public:
    using Tseitin::cnfizeIfthenelse;
    using Tseitin::Tseitin;
};

class TseitinTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    TermMapper tm{logic};
    ExposedTseitin ts{logic, tm};
    std::vector<Clause> clauses;
    ClauseCollector collector{&clauses};

    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");
    PTRef r = logic.mkBoolVar("r");

    TseitinTest() { ts.setClauseCallBack(&collector); }

    PTRef raw(SymRef f, vec<PTRef>&& args) { return logic.mkFun(f, std::move(args)); }

    // The definitions of root alone, in the current frame.
    std::vector<Clause> define(PTRef root) {
        clauses.clear();
        ts.cnfize(root);
        return clauses;
    }

    // Moves the base's current frame to frame (through a formula whose only
    // conjunct is true).
    void enterFrame(FrameIndex frame) {
        ts.cnfize(logic.getTerm_true(), frame);
        clauses.clear();
    }
};

TEST_F(TseitinTest, EncodingsGiveExactClausesAndNumbering) {
    struct Case {
        const char* name;
        PTRef root;
        std::vector<Clause> expected; // the root is variable 0, its arguments 1, 2
    };
    std::vector<Case> const cases{
        {"or", logic.mkOr(p, q), {{0, 3}, {0, 5}, {1, 2, 4}}},
        {"and", logic.mkAnd(p, q), {{1, 2}, {1, 4}, {0, 3, 5}}},
        {"or of three", logic.mkOr(vec<PTRef>{p, q, r}), {{0, 3}, {0, 5}, {0, 7}, {1, 2, 4, 6}}},
        {"and with a negated argument", logic.mkAnd(p, logic.mkNot(q)), {{1, 2}, {1, 5}, {0, 3, 4}}},
        {"xor", logic.mkXor(p, q), {{1, 2, 4}, {1, 3, 5}, {0, 3, 4}, {0, 2, 5}}},
        {"iff", logic.mkEq(p, q), {{1, 2, 5}, {1, 3, 4}, {0, 2, 4}, {0, 3, 5}}},
        {"implies", raw(logic.getSym_implies(), vec<PTRef>{p, q}), {{0, 2}, {0, 5}, {1, 3, 4}}},
        {"unary or", raw(logic.getSym_or(), vec<PTRef>{p}), {{0, 3}, {1, 2}}},
        {"unary and", raw(logic.getSym_and(), vec<PTRef>{p}), {{1, 2}, {0, 3}}},
    };
    for (Case const& k : cases) {
        TermMapper fresh{logic};
        Tseitin t{logic, fresh};
        std::vector<Clause> out;
        ClauseCollector col{&out};
        t.setClauseCallBack(&col);
        t.cnfize(k.root);
        EXPECT_EQ(out, k.expected) << k.name;
        EXPECT_EQ(fresh.varToTerm(0), k.root) << k.name;
    }
}

TEST_F(TseitinTest, IfThenElseEncoding) {
    PTRef ite = logic.mkIte(p, q, r);
    ASSERT_TRUE(logic.isIte(ite));
    // As a connective of the walk it is an atom: nothing.
    EXPECT_TRUE(define(ite).empty());
    EXPECT_EQ(tm.nVars(), 0);
    ts.cnfizeIfthenelse(ite);
    // v = 0, c = 1, a = 2, b = 3.
    EXPECT_EQ(clauses, (std::vector<Clause>{{1, 3, 4}, {1, 2, 6}, {0, 3, 5}, {0, 2, 7}}));
}

TEST_F(TseitinTest, ParentIsDefinedBeforeItsArguments) {
    PTRef qr = logic.mkOr(q, r);
    PTRef root = logic.mkAnd(p, qr);
    ASSERT_EQ(logic.getPterm(root)[0], p);
    // and = 0, p = 1, or = 2, q = 3, r = 4.
    EXPECT_EQ(define(root), (std::vector<Clause>{{1, 2}, {1, 4}, {0, 3, 5}, {4, 7}, {4, 9}, {5, 6, 8}}));
}

TEST_F(TseitinTest, LastArgumentIsDefinedFirst) {
    PTRef a1 = logic.mkAnd(p, q);
    PTRef a2 = logic.mkAnd(q, r);
    PTRef root = logic.mkOr(a1, a2);
    ASSERT_EQ(logic.getPterm(root)[0], a1);
    std::vector<Clause> out = define(root);
    ASSERT_EQ(out.size(), 9u);
    // or = 0, a1 = 1, a2 = 2; a2's definition comes first and creates q = 3
    // and r = 4, a1's then creates p = 5.
    EXPECT_EQ(tm.varToTerm(3), q);
    EXPECT_EQ(tm.varToTerm(4), r);
    EXPECT_EQ(tm.varToTerm(5), p);
    EXPECT_EQ(out[3], (Clause{5, 6}));
}

TEST_F(TseitinTest, SharedSubtermIsDefinedOnce) {
    PTRef pq = logic.mkOr(p, q);
    PTRef s = logic.mkBoolVar("s"); // created after the or, so the xor keeps (or, s)
    PTRef x = logic.mkXor(pq, s);
    PTRef root = logic.mkAnd(pq, x);
    ASSERT_EQ(logic.getPterm(root)[0], pq);
    ASSERT_EQ(logic.getPterm(x)[0], pq);
    // and = 0, or = 1, xor = 2, s = 3, p = 4, q = 5.
    EXPECT_EQ(define(root),
              (std::vector<Clause>{
                  {1, 2}, {1, 4}, {0, 3, 5}, {5, 2, 6}, {5, 3, 7}, {4, 3, 6}, {4, 2, 7}, {2, 9}, {2, 11}, {3, 8, 10}}));
}

TEST_F(TseitinTest, NegationsAndLeavesDefineNothing) {
    EXPECT_EQ(define(logic.mkNot(logic.mkAnd(p, q))), (std::vector<Clause>{{1, 2}, {1, 4}, {0, 3, 5}}));
    TermMapper fresh{logic};
    ExposedTseitin t{logic, fresh};
    t.setClauseCallBack(&collector);
    SRef u = logic.declareUninterpretedSort("U");
    PTRef eq = logic.mkEq(logic.mkVar(u, "x"), logic.mkVar(u, "y"));
    clauses.clear();
    for (PTRef leaf : {p, logic.mkNot(p), logic.getTerm_true(), eq}) t.cnfize(leaf);
    EXPECT_TRUE(clauses.empty());
    EXPECT_EQ(fresh.nVars(), 0);
}

TEST_F(TseitinTest, DefinitionsAreCachedPerFrame) {
    PTRef root = logic.mkOr(p, logic.mkAnd(q, r));
    enterFrame(3);
    std::vector<Clause> first = define(root);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_TRUE(define(root).empty());
    enterFrame(4);
    EXPECT_EQ(define(root), first);
    // A root defined in frame 0 serves every later frame.
    PTRef other = logic.mkXor(p, r);
    enterFrame(0);
    EXPECT_EQ(define(other).size(), 4u);
    enterFrame(9);
    EXPECT_TRUE(define(other).empty());
    // Subterms defined in frame 0 are skipped inside a new root of another frame.
    PTRef bigger = logic.mkAnd(other, q);
    EXPECT_EQ(define(bigger).size(), 3u);
}

TEST_F(TseitinTest, UnexpectedArgumentCountsAreRefused) {
    PTRef x3 = raw(logic.getSym_xor(), vec<PTRef>{p, q, r});
    PTRef e3 = raw(logic.getSym_eq(), vec<PTRef>{p, q, r});
    PTRef i1 = raw(logic.getSym_implies(), vec<PTRef>{p});
    for (PTRef t : {x3, e3, i1}) {
        TermMapper fresh{logic};
        Tseitin ts2{logic, fresh};
        ts2.setClauseCallBack(&collector);
        clauses.clear();
        EXPECT_THROW(ts2.cnfize(t), InternalException);
        EXPECT_TRUE(clauses.empty());
        EXPECT_EQ(fresh.nVars(), 0);
    }
    PTRef ite2 = raw(logic.getSym_ite(), vec<PTRef>{p, q});
    EXPECT_THROW(ts.cnfizeIfthenelse(ite2), InternalException);
    EXPECT_EQ(tm.nVars(), 0);
}

TEST_F(TseitinTest, DeepAndSharedFormulas) {
    int const depth = 50000;
    // Each level mentions the previous one twice; the cache keeps the walk
    // linear.
    PTRef t = p;
    for (int i = 0; i < depth; i++) {
        PTRef const xi = logic.mkBoolVar(("x" + std::to_string(i)).c_str());
        t = logic.mkOr(logic.mkAnd(t, xi), logic.mkAnd(logic.mkNot(t), logic.mkNot(xi)));
    }
    EXPECT_EQ(define(t).size(), 9u * depth);
    EXPECT_EQ(tm.nVars(), 3 * depth + 1 + depth);
}

// For random formulas: under every assignment of the input variables the
// definitions have exactly one model, and in it each variable has the value of
// its term.
class TseitinRandomTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TseitinRandomTest, DefinitionsFixEverySubformula) {
    Logic logic{QF_UF};
    std::vector<PTRef> vars;
    for (int i = 0; i < 4; i++) vars.push_back(logic.mkBoolVar(("v" + std::to_string(i)).c_str()));
    cnftest::FormulaGenerator gen(logic, vars, GetParam());
    int checked = 0;
    for (int round = 0; round < 10; round++) {
        PTRef const f = gen.make(3);
        TermMapper tm{logic};
        Tseitin ts{logic, tm};
        std::vector<Clause> cls{{toInt(tm.getOrCreateLit(logic.getTerm_true()))},
                                {toInt(~tm.getOrCreateLit(logic.getTerm_false()))}};
        ClauseCollector col{&cls};
        ts.setClauseCallBack(&col);
        ts.cnfize(f);
        if (tm.nVars() > 20) continue;
        std::vector<cnftest::MaskClause> const masks = cnftest::toMasks(cls);
        uint32_t const freeMask = cnftest::allVars(tm) & ~cnftest::inputMask(tm, vars);
        for (uint32_t input = 0; input < 16; input++) {
            uint32_t model = 0;
            int const n = cnftest::countModels(masks, freeMask, cnftest::inputBits(tm, vars, input), 2, model);
            ASSERT_EQ(n, 1) << logic.pp(f) << " under input " << input;
            for (int v = 0; v < tm.nVars(); v++) {
                PTRef const term = tm.varToTerm(v);
                EXPECT_EQ(((model >> v) & 1u) != 0, cnftest::evaluate(logic, term, vars, input))
                    << logic.pp(term) << " in " << logic.pp(f) << " under input " << input;
            }
        }
        if (HasFailure()) return;
        checked++;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TseitinRandomTest, ::testing::Range(1u, 101u));

} // namespace
} // namespace tallisk
