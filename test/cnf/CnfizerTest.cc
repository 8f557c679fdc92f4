// The clausifier base: direct clauses, negated conjunctions, conjuncts that
// need definitions, exact literal and variable orders, the per-frame cache,
// nested Boolean roots, failures, deep formulas, and equisatisfiability with
// random formulas checked against truth tables.
#include "cnf/Cnfizer.h"

#include "ClauseTestSupport.h"
#include "cnf/TermMapper.h"
#include "cnf/Tseitin.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk {
namespace {

using cnftest::Clause;
using cnftest::ClauseCollector;

// Opens the base's classification helpers to the tests.
class ExposedTseitin : public Tseitin {
public:
    using Cnfizer::checkDeMorgan;
    using Cnfizer::isClause;
    using Cnfizer::isLiteral;
    using Cnfizer::processClause;
    using Cnfizer::retrieveClause;
    using Tseitin::Tseitin;
};

// Fixture with one term map and one clausifier whose state carries over between the run calls of a
// test. Variable n has the literal code 2n and its negation 2n + 1, and a new variable takes the
// next free number. The expected clauses therefore fix the order in which terms are visited as
// well as the clauses themselves, and a change of traversal order shows up as different numbers.
class CnfizerTest : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    TermMapper tm{logic};
    ExposedTseitin ts{logic, tm};
    std::vector<Clause> clauses;
    ClauseCollector collector{&clauses};

    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    PTRef d = logic.mkBoolVar("d");

    CnfizerTest() { ts.setClauseCallBack(&collector); }

    // The raw builders go through mkFun, which keeps nested and one-argument terms that the
    // simplifying constructors would flatten or drop.
    PTRef rawAnd(vec<PTRef>&& args) { return logic.mkFun(logic.getSym_and(), std::move(args)); }
    PTRef rawOr(vec<PTRef>&& args) { return logic.mkFun(logic.getSym_or(), std::move(args)); }
    PTRef rawNot(PTRef t) { return logic.mkFun(logic.getSym_not(), vec<PTRef>{t}); }

    // Clausifies f in frame and returns the clauses of that call alone.
    std::vector<Clause> run(PTRef f, FrameIndex frame) {
        // Only the collected clauses are emptied. The variable map and the frame caches stay, so a
        // repeated formula may return an empty list.
        clauses.clear();
        ts.cnfize(f, frame);
        return clauses;
    }
};

TEST_F(CnfizerTest, ClauseConjunctsAreEmittedDirectly) {
    PTRef f = logic.mkAnd(vec<PTRef>{a, b, logic.mkOr(c, logic.mkNot(d))});
    // The expected clauses presume three separate conjuncts, so the shape is checked before the
    // run.
    ASSERT_EQ(logic.getPterm(f).size(), 3);
    // With a, b, c, d as variables 0 to 3, the units are 0 and 2, and c or not d becomes 4 and 2 *
    // 3 + 1 = 7.
    EXPECT_EQ(run(f, 0), (std::vector<Clause>{{0}, {2}, {4, 7}}));
    // Four variables for four inputs: a conjunct that already is a clause gets no variable of its
    // own.
    EXPECT_EQ(tm.nVars(), 4);
    EXPECT_EQ(tm.varToTerm(0), a);
    EXPECT_EQ(tm.varToTerm(3), d);
}

TEST_F(CnfizerTest, WholeRunGivesExactVariablesAndClauses) {
    PTRef p = a, q = b, r = c, s = d;
    PTRef rs = logic.mkAnd(r, s);
    PTRef orq = logic.mkOr(q, rs);
    // The expected list starts with the unit clauses for p and the disjunction. Then 2 5, 2 7 and
    // 3 4 6 say that variable 1 equals q or variable 3, and 7 8, 7 10 and 6 9 11 say that variable
    // 3 equals r and s.
    PTRef f = logic.mkAnd(p, orq);
    // The numbering depends on argument order, so these assertions report a changed order before
    // the clause comparison does.
    ASSERT_EQ(logic.getPterm(f)[0], p);
    ASSERT_EQ(logic.getPterm(orq)[0], q);
    // p = 0, or = 1, q = 2, and(r, s) = 3, r = 4, s = 5.
    EXPECT_EQ(run(f, 0), (std::vector<Clause>{{0}, {2}, {2, 5}, {2, 7}, {3, 4, 6}, {7, 8}, {7, 10}, {6, 9, 11}}));
    std::vector<PTRef> expected{p, orq, q, rs, r, s};
    ASSERT_EQ(tm.nVars(), 6);
    for (int v = 0; v < 6; v++) EXPECT_EQ(tm.varToTerm(v), expected[v]) << v;
}

TEST_F(CnfizerTest, NegatedConjunctionsBecomeOneClause) {
    struct Case {
        const char* name;
        PTRef formula;
        std::vector<Clause> expected;
    };
    // Nested conjunctions are flattened and each leaf is negated: a, b, c give 1, 3, 5. A repeated
    // leaf is not merged, hence 1 3 1, and the negation of not a is the positive literal 0.
    std::vector<Case> cases{
        {"not(and a b)", logic.mkNot(logic.mkAnd(a, b)), {{1, 3}}},
        {"not(and a (and b c))", logic.mkNot(rawAnd(vec<PTRef>{a, rawAnd(vec<PTRef>{b, c})})), {{1, 3, 5}}},
        {"repeated conjunct stays", logic.mkNot(rawAnd(vec<PTRef>{a, rawAnd(vec<PTRef>{b, a})})), {{1, 3, 1}}},
        {"negative literals", logic.mkNot(logic.mkAnd(logic.mkNot(a), b)), {{0, 3}}},
        {"unary conjunction", rawNot(rawAnd(vec<PTRef>{c})), {{1}}},
    };
    for (Case& k : cases) {
        // A new map for each case starts numbering at 0 again, which the expected codes rely on.
        TermMapper fresh{logic};
        ExposedTseitin t2{logic, fresh};
        std::vector<Clause> out;
        ClauseCollector col{&out};
        t2.setClauseCallBack(&col);
        t2.cnfize(k.formula, 0);
        EXPECT_EQ(out, k.expected) << k.name;
    }
}

TEST_F(CnfizerTest, NegatedMixedConjunctionIsAssertedAndDefined) {
    PTRef bc = logic.mkOr(b, c);
    // The disjunction inside is no literal, so the one-clause form does not apply. Instead the
    // conjunction gets variable 0, the unit clause 1 asserts its negation, and both connectives
    // are defined with three clauses each.
    PTRef conj = logic.mkAnd(a, bc);
    ASSERT_EQ(logic.getPterm(conj)[0], a);
    // and = 0, a = 1, or = 2, b = 3, c = 4.
    EXPECT_EQ(run(logic.mkNot(conj), 0),
              (std::vector<Clause>{{1}, {1, 2}, {1, 4}, {0, 3, 5}, {4, 7}, {4, 9}, {5, 6, 8}}));
}

TEST_F(CnfizerTest, ConstantsAreUnitClauses) {
    EXPECT_EQ(run(logic.getTerm_true(), 0), (std::vector<Clause>{{0}}));
    // False is treated as an ordinary variable here, number 1 with positive literal 2. The
    // contradiction arises only together with a clause that denies this variable, which the random
    // tests below put in their base clauses.
    EXPECT_EQ(run(logic.getTerm_false(), 0), (std::vector<Clause>{{2}}));
    EXPECT_EQ(tm.varToTerm(0), logic.getTerm_true());
}

TEST_F(CnfizerTest, UnaryJunctions) {
    EXPECT_EQ(run(rawOr(vec<PTRef>{logic.mkNot(b)}), 0), (std::vector<Clause>{{1}}));
    // The second run shares the map, so b keeps variable 0 and a becomes variable 1, giving the
    // unit 2.
    EXPECT_EQ(run(rawAnd(vec<PTRef>{rawAnd(vec<PTRef>{a})}), 0), (std::vector<Clause>{{2}}));
}

TEST_F(CnfizerTest, ClauseLeavesComeDepthFirstWithRepeats) {
    // The leaves in order are a, b, not a, c, d. The clause contains both 0 and 1 and is thus a
    // tautology, yet it is emitted without simplification.
    PTRef f = rawOr(vec<PTRef>{a, rawOr(vec<PTRef>{b, logic.mkNot(a)}), c, rawOr(vec<PTRef>{rawOr(vec<PTRef>{d})})});
    EXPECT_EQ(run(f, 0), (std::vector<Clause>{{0, 2, 1, 4, 6}}));
}

TEST_F(CnfizerTest, Classification) {
    SRef u = logic.declareUninterpretedSort("U");
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef eq = logic.mkEq(x, y);
    // An equality between Bool terms is a connective that needs definitions, unlike the equality
    // over U above, which counts as an atom.
    PTRef iff = logic.mkEq(a, b);
    struct Case {
        const char* name;
        PTRef t;
        bool literal, clause, deMorgan;
    };
    // The three flags exclude one another except that a literal is also a clause. Double negation
    // has none of them: the helpers look at the term as it stands, although cnfize reduces such
    // chains to a literal.
    std::vector<Case> cases{
        {"variable", a, true, true, false},
        {"negated variable", logic.mkNot(a), true, true, false},
        {"true", logic.getTerm_true(), true, true, false},
        {"equality of non-Bool terms", eq, true, true, false},
        {"negated equality", logic.mkNot(eq), true, true, false},
        {"Boolean equality", iff, false, false, false},
        {"or of literals", logic.mkOr(a, logic.mkNot(b)), false, true, false},
        {"nested or of literals", rawOr(vec<PTRef>{a, rawOr(vec<PTRef>{b, logic.mkNot(c)})}), false, true, false},
        {"or with a conjunction", logic.mkOr(a, logic.mkAnd(b, c)), false, false, false},
        {"and", logic.mkAnd(a, b), false, false, false},
        {"not(and of literals)", logic.mkNot(logic.mkAnd(a, logic.mkNot(b))), false, false, true},
        {"not(nested and)", logic.mkNot(rawAnd(vec<PTRef>{a, rawAnd(vec<PTRef>{b, eq})})), false, false, true},
        {"not(and with or)", logic.mkNot(logic.mkAnd(a, logic.mkOr(b, c))), false, false, false},
        {"not(or)", logic.mkNot(logic.mkOr(a, b)), false, false, false},
        {"double negation", rawNot(logic.mkNot(a)), false, false, false},
    };
    for (Case const& k : cases) {
        EXPECT_EQ(ts.isLiteral(k.t), k.literal) << k.name;
        EXPECT_EQ(ts.isClause(k.t), k.clause) << k.name;
        EXPECT_EQ(ts.checkDeMorgan(k.t), k.deMorgan) << k.name;
    }
}

TEST_F(CnfizerTest, ProcessClauseRefusesOtherTerms) {
    try {
        ts.processClause(logic.mkAnd(a, b));
        FAIL() << "no exception";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "UNREACHABLE: Unexpected situation in Cnfizer");
    }
    // The refusal must come before anything reaches the callback.
    EXPECT_TRUE(clauses.empty());
    vec<Lit> out;
    // For the same term retrieveClause reports nothing by exception and leaves the output vector
    // empty.
    ts.retrieveClause(logic.mkAnd(a, b), out);
    EXPECT_EQ(out.size(), 0);
}

// (first frame, second frame, whether the second call emits again)
struct FramePair {
    FrameIndex first, second;
    bool again;
};

class CnfizerFrameTest : public CnfizerTest, public ::testing::WithParamInterface<FramePair> {};

TEST_P(CnfizerFrameTest, ConjunctsAreHandledOncePerFrame) {
    FramePair const fp = GetParam();
    // A clause conjunct, a negated conjunction and one that needs definitions.
    PTRef f = logic.mkAnd(vec<PTRef>{logic.mkOr(a, b), logic.mkNot(logic.mkAnd(b, c)), logic.mkXor(c, d)});
    std::vector<Clause> first = run(f, fp.first);
    // One clause for the disjunction, one for the negated conjunction, and for the xor a unit plus
    // four defining clauses.
    EXPECT_EQ(first.size(), 1u + 1u + 1u + 4u);
    std::vector<Clause> second = run(f, fp.second);
    if (fp.again)
        EXPECT_EQ(second, first);
    else
        EXPECT_TRUE(second.empty());
    // The current frame moves to that of the latest call even if the call emitted nothing.
    EXPECT_EQ(ts.getCurrentFrame(), fp.second);
}

// Work done in frame 0 also covers later frames, and a repeat in the same frame is skipped. Work
// done in frame 2 does not cover frame 5, nor frame 5 frame 0, since those clauses could be popped
// while the other frame remains.
INSTANTIATE_TEST_SUITE_P(Frames, CnfizerFrameTest,
                         ::testing::Values(FramePair{0, 0, false}, FramePair{0, 5, false}, FramePair{2, 5, true},
                                           FramePair{3, 3, false}, FramePair{5, 0, true}));

TEST_F(CnfizerTest, OnlyNewConjunctsOfAFrameAreHandled) {
    PTRef x1 = logic.mkXor(a, b);
    run(logic.mkAnd(a, x1), 0);
    // a and the xor were handled in frame 0; only c is new in frame 3.
    std::vector<Clause> const out = run(logic.mkAnd(vec<PTRef>{a, x1, c}), 3);
    // The code of c is looked up because its number depends on how many variables the xor took.
    EXPECT_EQ(out, (std::vector<Clause>{{toInt(tm.getLit(c))}}));
}

TEST_F(CnfizerTest, NestedBooleanRootsGetDefinitionsOnly) {
    SRef u = logic.declareUninterpretedSort("U");
    SymRef f = logic.declareFun("f", u, vec<SRef>{logic.getSort_bool()});
    PTRef cu = logic.mkVar(u, "cu");
    PTRef pq = logic.mkAnd(a, b);
    // The conjunction occurs only as an argument of f. The formula does not claim that it is true,
    // so it must be tied to a and b by its definition but must not appear as a unit clause.
    PTRef eq = logic.mkEq(logic.mkUninterpFun(f, vec<PTRef>{pq}), cu);
    ASSERT_TRUE(logic.isAtom(eq));
    // eq = 0, and = 1, a = 2, b = 3.
    std::vector<Clause> expected{{0}, {3, 4}, {3, 6}, {2, 5, 7}};
    // The unit 0 asserts the equality; the other three clauses define variable 1 as a and b.
    EXPECT_EQ(run(eq, 0), expected);
    EXPECT_EQ(tm.varToTerm(1), pq);
    // Again in frame 0 and in a later frame: nothing new.
    EXPECT_TRUE(run(eq, 0).empty());
    EXPECT_TRUE(run(eq, 4).empty());

    // A nested root that is a variable gets neither a clause nor a variable.
    PTRef eq2 = logic.mkEq(logic.mkUninterpFun(f, vec<PTRef>{c}), cu);
    int const before = tm.nVars();
    // The single clause is the positive literal of the next free variable, which belongs to eq2; c
    // inside f takes none.
    EXPECT_EQ(run(eq2, 0), (std::vector<Clause>{{2 * before}}));
    EXPECT_EQ(tm.nVars(), before + 1);
}

// Throws on the n-th clause it receives.
class ThrowingCollector : public Cnfizer::ClauseCallBack {
public:
    int left;
    explicit ThrowingCollector(int n) : left(n) {}
    void onClause(vec<Lit>&&) override {
        // The counter is compared before it is decremented, so with n = 1 the first clause passes
        // and the second throws.
        if (left-- == 0) throw std::runtime_error("callback failed");
    }
};

TEST_F(CnfizerTest, FailingCallbackLeavesTheConjunctUnhandled) {
    // Two conjuncts: the literal a, which is delivered, and a disjunction that needs definitions
    // and is interrupted at its first clause.
    PTRef f = logic.mkAnd(a, logic.mkOr(b, logic.mkAnd(c, d)));
    ThrowingCollector failing(1); // accepts [a], fails on the or's unit clause
    ts.setClauseCallBack(&failing);
    EXPECT_THROW(ts.cnfize(f, 0), std::runtime_error);
    ts.setClauseCallBack(&collector);
    // Same frame as the failed call, so a conjunct wrongly marked as handled would be skipped here
    // and its clauses lost. The seven expected clauses are the unit of the disjunction and three
    // for each of the two connectives.
    std::vector<Clause> again = run(f, 0);
    // a was recorded; the or is handled in full now.
    ASSERT_EQ(again.size(), 1u + 3u + 3u);
    EXPECT_EQ(again[0], (Clause{toInt(tm.getLit(logic.getPterm(f)[1]))}));
}

TEST_F(CnfizerTest, MissingCallbackIsAnInternalError) {
    TermMapper fresh{logic};
    // No callback is set on this clausifier, so even the single unit clause for a has nowhere to
    // go.
    Tseitin bare{logic, fresh};
    EXPECT_THROW(bare.cnfize(a, 0), InternalException);
}

TEST_F(CnfizerTest, MovedClausifierKeepsItsCaches) {
    PTRef f = logic.mkAnd(a, logic.mkXor(b, c));
    run(f, 0);
    ExposedTseitin moved(std::move(ts));
    clauses.clear();
    moved.cnfize(f, 7);
    // The moved object must know both the conjunction and the xor from frame 0. This call names no
    // frame, and the check below shows that the current frame stays 7.
    moved.cnfize(logic.mkXor(b, c));
    EXPECT_TRUE(clauses.empty());
    EXPECT_EQ(moved.getCurrentFrame(), 7u);
}

TEST_F(CnfizerTest, DeepFormulasDoNotExhaustTheStack) {
    int const depth = 100000;
    std::vector<PTRef> xs;
    for (int i = 0; i <= depth; i++) xs.push_back(logic.mkBoolVar(("x" + std::to_string(i)).c_str()));

    // x0 or (x1 and (x2 or (...))): one conjunct with depth connectives.
    PTRef alt = xs[depth];
    // Built from the inside out, with a disjunction at even positions and a conjunction at odd
    // ones. The alternation prevents flattening, so each of the 100000 connectives needs its own
    // definition.
    for (int i = depth - 1; i >= 0; i--) alt = (i % 2 == 0) ? logic.mkOr(xs[i], alt) : logic.mkAnd(xs[i], alt);
    // One unit for the root and three clauses for each binary connective, 300001 in total.
    EXPECT_EQ(run(alt, 0).size(), 1u + 3u * depth);

    // Nested or-terms: one clause. Nested and-terms: one unit per leaf; under a
    // negation, one clause.
    PTRef ors = xs[depth], ands = xs[depth];
    for (int i = depth - 1; i >= 0; i--) {
        // The raw builders keep the nesting, so the traversal really has to descend 100000 levels.
        ors = rawOr(vec<PTRef>{xs[i], ors});
        ands = rawAnd(vec<PTRef>{xs[i], ands});
    }
    std::vector<Clause> out = run(ors, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), static_cast<std::size_t>(depth + 1));
    EXPECT_EQ(run(ands, 2).size(), static_cast<std::size_t>(depth + 1));
    out = run(logic.mkNot(ands), 3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), static_cast<std::size_t>(depth + 1));

    // A long chain of negations is one literal.
    PTRef nots = xs[0];
    // The number of negations is even, so they cancel and the literal is positive; an odd depth
    // would give the negated one.
    for (int i = 0; i < depth; i++) nots = rawNot(nots);
    out = run(nots, 4);
    EXPECT_EQ(out, (std::vector<Clause>{{toInt(tm.getLit(xs[0]))}}));
}

// Equisatisfiability: with the unit clauses of true and not false that the
// main solver adds first, a formula holds under an assignment of its
// variables exactly when its clauses have a model extending it.
class CnfizerRandomTest : public ::testing::TestWithParam<uint32_t> {
protected:
    Logic logic{QF_UF};
    std::vector<PTRef> vars;

    CnfizerRandomTest() {
        // Four variables mean 16 input assignments for each formula, few enough to try them all.
        for (int i = 0; i < 4; i++) vars.push_back(logic.mkBoolVar(("v" + std::to_string(i)).c_str()));
    }

    // A fresh map and clausifier whose first clauses are those of true and
    // not false, as in a main solver.
    struct Solver {
        TermMapper tm;
        Tseitin ts;
        std::vector<Clause> base;
        // On the empty map true becomes variable 0 and false variable 1, so the base clauses are 0
        // and 3. They pin the constants, which would otherwise be free variables to the
        // clausifier.
        explicit Solver(Logic& logic) : tm(logic), ts(logic, tm) {
            base.push_back({toInt(tm.getOrCreateLit(logic.getTerm_true()))});
            base.push_back({toInt(~tm.getOrCreateLit(logic.getTerm_false()))});
        }
        std::vector<Clause> run(PTRef f, FrameIndex frame) {
            std::vector<Clause> out;
            ClauseCollector col{&out};
            ts.setClauseCallBack(&col);
            ts.cnfize(f, frame);
            // The collector lives on this stack frame, so the clausifier must not keep its address
            // after the return.
            ts.setClauseCallBack(nullptr);
            return out;
        }
    };

    static std::vector<Clause> join(std::vector<std::vector<Clause>> const& parts) {
        std::vector<Clause> out;
        for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

TEST_P(CnfizerRandomTest, ClausesAreEquisatisfiableWithTheFormula) {
    // The seed is the test parameter, so a failing formula can be produced again by running that
    // one instance.
    cnftest::FormulaGenerator gen(logic, vars, GetParam());
    int checked = 0;
    for (int round = 0; round < 10; round++) {
        PTRef const f = gen.make(3);
        Solver s(logic);
        std::vector<Clause> const cls = join({s.base, s.run(f, 0)});
        // The check tries every value of the variables that are not inputs, so its cost doubles
        // with each. The bound also keeps below the 24 variables that the helper asserts.
        if (s.tm.nVars() > 20) continue; // too many for brute force
        cnftest::expectEquisatisfiable(
            s.tm, vars, cls, [&](uint32_t in) { return cnftest::evaluate(logic, f, vars, in); }, logic.pp(f));
        if (HasFailure()) return;
        checked++;
    }
    // Without this the test would pass even if each round had been skipped as too large.
    EXPECT_GT(checked, 0);
}

// Two formulas sharing subformulas, clausified in two frames, one of which
// may have been popped (its clauses then no longer count): the caches must
// never skip a clause that the remaining frames need.
TEST_P(CnfizerRandomTest, FrameCachesKeepEveryNeededClause) {
    struct Scenario {
        FrameIndex frameF, frameG;
        bool fPopped;
    };
    // The popped scenarios are the demanding ones: F has already filled the caches, yet its
    // clauses are gone, so G has to bring all its definitions itself.
    Scenario const scenarios[] = {{1, 2, true}, {1, 2, false}, {0, 3, false}, {2, 0, true}, {4, 4, false}};
    // The factor gives this test other random sequences than the test above gets from the same
    // parameters.
    cnftest::FormulaGenerator gen(logic, vars, GetParam() * 7919u);
    int checked = 0;
    for (int round = 0; round < 4; round++) {
        PTRef const s0 = gen.make(2), s1 = gen.make(2), s2 = gen.make(2);
        PTRef const f = logic.mkAnd(vec<PTRef>{s0, s1, gen.make(1)});
        // G shares s1 as a whole conjunct and s0 inside a disjunction, so both the asserted
        // conjuncts and the nested definitions meet terms that F has handled.
        PTRef const g = logic.mkAnd(vec<PTRef>{s1, logic.mkOr(s0, s2)});
        for (Scenario const& sc : scenarios) {
            Solver s(logic);
            std::vector<Clause> const clsF = s.run(f, sc.frameF);
            // Run on the same object as F, so whatever the caches skip here is missing from clsG.
            std::vector<Clause> const clsG = s.run(g, sc.frameG);
            if (s.tm.nVars() > 20) continue;
            std::vector<Clause> const active = sc.fPopped ? join({s.base, clsG}) : join({s.base, clsF, clsG});
            std::string const what = "F = " + logic.pp(f) + ", G = " + logic.pp(g) + ", frames " +
                                     std::to_string(sc.frameF) + " and " + std::to_string(sc.frameG) +
                                     (sc.fPopped ? ", F popped" : "");
            cnftest::expectEquisatisfiable(
                s.tm, vars, active,
                [&](uint32_t in) {
                    bool const gv = cnftest::evaluate(logic, g, vars, in);
                    // If F was popped, only G decides the expected answer; otherwise both formulas
                    // must hold.
                    return sc.fPopped ? gv : gv && cnftest::evaluate(logic, f, vars, in);
                },
                what);
            if (HasFailure()) return;
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

// The upper end is exclusive, so the seeds are 1 to 100 and each of the two random tests runs 100
// times.
INSTANTIATE_TEST_SUITE_P(Seeds, CnfizerRandomTest, ::testing::Range(1u, 101u));

} // namespace
} // namespace tallisk
