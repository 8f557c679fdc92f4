// The simplifying constructors: the documented simplifications, the sort
// errors, and for random formulas the meaning of the built term (checked by
// truth tables against an independent evaluator) and the canonical shape.
#include "terms/Logic.h"

#include "LogicTestAccess.h"
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tallisk {
namespace {

using TA = LogicTestAccess;

std::string apiMessage(std::function<void()> const& f) {
    try {
        f();
    } catch (ApiException const& e) {
        return e.what();
    }
    return "<no exception>";
}

class LogicBoolean : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    PTRef T = logic.getTerm_true();
    PTRef F = logic.getTerm_false();
    PTRef a = logic.mkBoolVar("a");
    PTRef b = logic.mkBoolVar("b");
    PTRef c = logic.mkBoolVar("c");
    PTRef x = logic.mkBoolVar("x");
    PTRef y = logic.mkBoolVar("y");
    PTRef n = logic.mkVar(u, "n"); // a non-Bool term
    PTRef s = logic.mkVar(u, "s");
    PTRef t = logic.mkVar(u, "t");
    PTRef nx = logic.mkNot(x);

    static vec<PTRef> v(std::initializer_list<PTRef> l) { return vec<PTRef>(l); }
};

TEST_F(LogicBoolean, AndOr) {
    Logic& l = logic;
    EXPECT_EQ(l.mkAnd(vec<PTRef>()), T);
    EXPECT_EQ(l.mkOr(vec<PTRef>()), F);
    EXPECT_EQ(l.mkAnd(v({x})), x);
    EXPECT_EQ(l.mkOr(v({x})), x);
    int const terms = l.getNumberOfTerms();
    EXPECT_EQ(l.mkAnd(v({nx})), nx);
    EXPECT_EQ(l.getNumberOfTerms(), terms);
    EXPECT_EQ(l.mkOr(v({x, nx, y})), T);
    EXPECT_EQ(l.mkAnd(v({x, nx})), F);
    EXPECT_EQ(l.mkAnd(v({nx, y, x})), F);
    EXPECT_EQ(l.mkOr(v({x, x, F})), x);
    EXPECT_EQ(l.mkAnd(v({T, T})), T);
    EXPECT_EQ(l.mkAnd(v({x, F, y})), F);
    EXPECT_EQ(l.mkOr(v({x, T})), T);
    EXPECT_EQ(l.mkAnd(v({nx, nx, T})), nx);

    PTRef const ab = l.mkOr(v({b, a}));
    EXPECT_EQ(l.mkOr(v({a, b})), ab);
    EXPECT_EQ(l.mkOr(a, b), ab);
    ASSERT_EQ(l.getPterm(ab).size(), 2);
    EXPECT_TRUE(l.getPterm(ab)[0] < l.getPterm(ab)[1]);
    EXPECT_TRUE(l.isOr(ab));

    // Negated arguments are ordered by their atoms.
    PTRef const mixed = l.mkAnd(v({nx, l.mkNot(a), c}));
    ASSERT_EQ(l.getPterm(mixed).size(), 3);
    EXPECT_EQ(l.getPterm(mixed)[0], l.mkNot(a));
    EXPECT_EQ(l.getPterm(mixed)[1], c);
    EXPECT_EQ(l.getPterm(mixed)[2], nx);
}

TEST_F(LogicBoolean, ConnectivesOverAConstantBuiltRaw) {
    // A negation of a constant can only be made by the raw constructor; the
    // connectives still take it for what it means.
    Logic& l = logic;
    PTRef const notTrue = l.mkFun(l.getSym_not(), v({T}));
    PTRef const notFalse = l.mkFun(l.getSym_not(), v({F}));
    EXPECT_EQ(l.mkOr(v({notTrue, x})), x);
    EXPECT_EQ(l.mkAnd(v({notTrue, x})), F);
    EXPECT_EQ(l.mkOr(v({notFalse, x})), T);
    EXPECT_EQ(l.mkAnd(v({notFalse, x})), x);
}

TEST_F(LogicBoolean, SortErrorsGiveUndefSilently) {
    Logic& l = logic;
    testing::internal::CaptureStdout();
    EXPECT_EQ(l.mkAnd(v({x, n})), PTRef::Undef);
    EXPECT_EQ(l.mkOr(v({n})), PTRef::Undef);
    EXPECT_EQ(l.mkNot(n), PTRef::Undef);
    EXPECT_EQ(l.mkXor(v({x, n})), PTRef::Undef);
    EXPECT_EQ(l.mkImpl(v({n, x})), PTRef::Undef);
    EXPECT_EQ(l.mkIte(v({n, x, y})), PTRef::Undef);
    EXPECT_EQ(l.mkIte(v({n})), PTRef::Undef); // the condition is tested before the count
    // Undefined arguments, for instance a failed inner construction.
    EXPECT_EQ(l.mkAnd(v({x, PTRef::Undef})), PTRef::Undef);
    EXPECT_EQ(l.mkNot(PTRef::Undef), PTRef::Undef);
    EXPECT_EQ(l.mkEq(x, PTRef::Undef), PTRef::Undef);
    EXPECT_EQ(l.mkIte(v({PTRef::Undef, x, y})), PTRef::Undef);
    EXPECT_EQ(l.mkIte(v({x, PTRef::Undef, y})), PTRef::Undef);
    EXPECT_EQ(l.mkDistinct(v({s, PTRef::Undef, t})), PTRef::Undef);
    // Equalities and distinctness over different sorts.
    EXPECT_EQ(l.mkEq(x, n), PTRef::Undef);
    EXPECT_EQ(l.mkEq(v({s, t, x})), PTRef::Undef);
    EXPECT_EQ(l.mkDistinct(v({x, n})), PTRef::Undef);
    EXPECT_EQ(l.mkDistinct(v({x, n, s})), PTRef::Undef);
    EXPECT_EQ(l.mkDistinct(v({s, t, x})), PTRef::Undef);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LogicBoolean, Not) {
    Logic& l = logic;
    EXPECT_EQ(l.mkNot(l.mkNot(x)), x);
    EXPECT_EQ(l.mkNot(T), F);
    EXPECT_EQ(l.mkNot(F), T);
    EXPECT_EQ(l.mkNot(x), nx);
    EXPECT_TRUE(l.isNot(nx));
    EXPECT_EQ(l.mkNot(v({x})), nx);
    EXPECT_EQ(l.mkNot(vec<PTRef>()), PTRef::Undef);
}

TEST_F(LogicBoolean, Xor) {
    Logic& l = logic;
    EXPECT_EQ(l.mkXor(v({a, a})), F);
    EXPECT_EQ(l.mkXor(v({a, l.mkNot(a)})), T);
    EXPECT_EQ(l.mkXor(v({l.mkNot(a), a})), T);
    EXPECT_EQ(l.mkXor(v({T, b})), l.mkNot(b));
    EXPECT_EQ(l.mkXor(v({b, T})), l.mkNot(b));
    EXPECT_EQ(l.mkXor(v({a, F})), a);
    EXPECT_EQ(l.mkXor(v({F, a})), a);
    EXPECT_EQ(l.mkXor(v({a, b, c})), PTRef::Undef);
    EXPECT_EQ(l.mkXor(v({a})), PTRef::Undef);
    EXPECT_EQ(l.mkXor(vec<PTRef>()), PTRef::Undef);
    PTRef const ab = l.mkXor(b, a);
    EXPECT_EQ(l.mkXor(a, b), ab);
    EXPECT_TRUE(l.isXor(ab));
    EXPECT_TRUE(l.getPterm(ab)[0] < l.getPterm(ab)[1]);
}

TEST_F(LogicBoolean, Implication) {
    Logic& l = logic;
    EXPECT_EQ(l.mkImpl(v({F, b})), T);
    EXPECT_EQ(l.mkImpl(v({a, T})), T);
    EXPECT_EQ(l.mkImpl(v({T, F})), F);
    EXPECT_EQ(l.mkImpl(v({a, b})), l.mkOr(v({l.mkNot(a), b})));
    EXPECT_EQ(l.mkImpl(a, a), T);
    EXPECT_EQ(l.mkImpl(T, b), b);
    EXPECT_EQ(l.mkImpl(a, F), l.mkNot(a));
    // Only pairs are implications.
    EXPECT_EQ(l.mkImpl(v({a, b, c})), PTRef::Undef);
    EXPECT_EQ(l.mkImpl(v({a})), PTRef::Undef);
    EXPECT_EQ(l.mkImpl(vec<PTRef>()), PTRef::Undef);
}

TEST_F(LogicBoolean, BinaryEquality) {
    Logic& l = logic;
    PTRef const c1 = l.mkConst(u, "c1");
    PTRef const c2 = l.mkConst(u, "c2");
    EXPECT_EQ(l.mkBinaryEq(s, s), T);
    EXPECT_EQ(l.mkBinaryEq(c1, c2), F);
    EXPECT_EQ(l.mkBinaryEq(c1, l.getDefaultValuePTRef(u)), F);
    EXPECT_EQ(l.mkBinaryEq(a, l.mkNot(a)), F);
    EXPECT_EQ(l.mkBinaryEq(a, T), a);
    EXPECT_EQ(l.mkBinaryEq(T, a), a);
    EXPECT_EQ(l.mkBinaryEq(F, a), l.mkNot(a));
    EXPECT_EQ(l.mkBinaryEq(a, F), l.mkNot(a));
    EXPECT_EQ(l.mkBinaryEq(T, F), F);

    PTRef const st = l.mkBinaryEq(t, s);
    EXPECT_EQ(l.mkBinaryEq(s, t), st);
    EXPECT_EQ(l.getSymRef(st), TA::equalityOf(l, u));
    // Bool equalities are one term whatever the argument order.
    PTRef const ab = l.mkBinaryEq(b, a);
    EXPECT_EQ(l.mkBinaryEq(a, b), ab);
    EXPECT_TRUE(l.isIff(ab));
    EXPECT_TRUE(l.getPterm(ab)[0] < l.getPterm(ab)[1]);
}

TEST_F(LogicBoolean, NaryEquality) {
    Logic& l = logic;
    EXPECT_EQ(l.mkEq(v({a})), PTRef::Undef);
    EXPECT_EQ(l.mkEq(vec<PTRef>()), PTRef::Undef);
    EXPECT_EQ(l.mkEq(v({a, b})), l.mkBinaryEq(a, b));
    EXPECT_EQ(l.mkEq(v({a, b, c})), l.mkAnd(l.mkBinaryEq(a, b), l.mkBinaryEq(b, c)));
    EXPECT_EQ(l.mkEq(v({s, t, s})), l.mkBinaryEq(s, t)); // the two neighbour pairs are one equality
    EXPECT_EQ(l.mkEq(v({s, s, s})), T);
}

TEST_F(LogicBoolean, Distinct) {
    Logic& l = logic;
    PTRef const c1 = l.mkConst(u, "c1");
    PTRef const c2 = l.mkConst(u, "c2");
    PTRef const c3 = l.mkConst(u, "c3");
    PTRef const r = l.mkVar(u, "r");
    EXPECT_EQ(l.mkDistinct(vec<PTRef>()), T);
    EXPECT_EQ(l.mkDistinct(v({s})), T);
    EXPECT_EQ(l.mkDistinct(v({s, t})), l.mkNot(l.mkEq(s, t)));
    EXPECT_EQ(l.mkDistinct(v({a, b})), l.mkNot(l.mkEq(a, b)));
    EXPECT_EQ(l.mkDistinct(v({a, b, c})), F);
    EXPECT_EQ(l.mkDistinct(v({s, t, s})), F);
    EXPECT_EQ(l.mkDistinct(v({c1, c2, c3})), T);
    PTRef const d = l.mkDistinct(v({t, r, s}));
    EXPECT_TRUE(l.isDisequality(d));
    EXPECT_EQ(l.getSymRef(d), TA::disequalityOf(l, u));
    ASSERT_EQ(l.getPterm(d).size(), 3);
    EXPECT_TRUE(l.getPterm(d)[0] < l.getPterm(d)[1] && l.getPterm(d)[1] < l.getPterm(d)[2]);
    EXPECT_EQ(l.mkDistinct(v({s, t, r})), d);
    EXPECT_EQ(l.insertTerm(l.getSymRef(d), v({r, s, t})), d);
}

TEST_F(LogicBoolean, DistinctTermsPastTheLimitAreExpanded) {
    Logic& l = logic;
    std::vector<PTRef> vars;
    for (int i = 0; i < 12; i++) vars.push_back(l.mkVar(u, ("v" + std::to_string(i)).c_str()));
    std::vector<PTRef> made;
    for (int i = 0; i < 12 && made.size() < 32; i++)
        for (int j = i + 1; j < 12 && made.size() < 32; j++)
            for (int k = j + 1; k < 12 && made.size() < 32; k++)
                made.push_back(l.mkDistinct(v({vars[k], vars[i], vars[j]})));
    std::unordered_set<uint32_t> distinctOnes;
    for (PTRef d : made) {
        EXPECT_TRUE(l.isDisequality(d));
        distinctOnes.insert(d.x);
    }
    ASSERT_EQ(distinctOnes.size(), 32u);

    PTRef const p = l.mkVar(u, "p");
    PTRef const q = l.mkVar(u, "q");
    PTRef const r = l.mkVar(u, "r");
    PTRef const expanded = l.mkDistinct(v({r, p, q}));
    PTRef const expected = l.mkAnd(v({l.mkNot(l.mkEq(p, q)), l.mkNot(l.mkEq(p, r)), l.mkNot(l.mkEq(q, r))}));
    EXPECT_EQ(expanded, expected);
    EXPECT_TRUE(l.isAnd(expanded));
    // The existing n-ary terms are still found.
    for (PTRef d : made) {
        Pterm const& term = l.getPterm(d);
        EXPECT_EQ(l.mkDistinct(v({term[2], term[0], term[1]})), d);
    }
}

// Past the limit, a wide distinct is the conjunction of the negated pairwise
// equalities, in the order of the sorted arguments: new equalities, ones that
// exist already and pairs of constants (dropped as true) alike.
TEST_F(LogicBoolean, ExpandedDistinctIsThePairwiseConjunction) {
    Logic& l = logic;
    std::vector<PTRef> vars;
    for (int i = 0; i < 12; i++) vars.push_back(l.mkVar(u, ("w" + std::to_string(i)).c_str()));
    for (int i = 0, made = 0; i < 12 && made < 32; i++)
        for (int j = i + 1; j < 12 && made < 32; j++)
            for (int k = j + 1; k < 12 && made < 32; k++, made++) l.mkDistinct(v({vars[i], vars[j], vars[k]}));

    std::vector<PTRef> args;
    for (int i = 0; i < 9; i++) args.push_back(l.mkVar(u, ("d" + std::to_string(i)).c_str()));
    for (int i = 0; i < 3; i++) args.push_back(l.mkConst(u, ("k" + std::to_string(i)).c_str()));
    PTRef const known = l.mkEq(args[2], args[7]);
    int const termsBefore = l.getTermStore().getNumberOfTerms();
    vec<PTRef> given;
    for (size_t i = args.size(); i-- > 0;) given.push(args[i]); // out of order
    PTRef const expanded = l.mkDistinct(std::move(given));
    int const termsAfter = l.getTermStore().getNumberOfTerms();

    std::vector<PTRef> sorted(args);
    std::sort(sorted.begin(), sorted.end());
    vec<PTRef> pairs;
    for (size_t i = 0; i < sorted.size(); i++)
        for (size_t j = i + 1; j < sorted.size(); j++) pairs.push(l.mkNot(l.mkEq(sorted[i], sorted[j])));
    EXPECT_EQ(l.mkAnd(std::move(pairs)), expanded);
    EXPECT_EQ(l.getTermStore().getNumberOfTerms(), termsAfter); // nothing new: the same terms
    // 66 pairs, 3 of them constants; one equality existed: 62 new equalities
    // and 63 negations, and the conjunction.
    EXPECT_EQ(termsAfter - termsBefore, 62 + 63 + 1);
    ASSERT_TRUE(l.isAnd(expanded));
    EXPECT_EQ(l.getPterm(expanded).size(), 63);
    EXPECT_EQ(l.mkDistinct(v({args[7], args[2], args[0]})),
              l.mkAnd(v({l.mkNot(l.mkEq(args[0], args[2])), l.mkNot(known), l.mkNot(l.mkEq(args[0], args[7]))})));
}

TEST_F(LogicBoolean, Ite) {
    Logic& l = logic;
    PTRef const e = l.mkVar(u, "e");
    EXPECT_EQ(l.mkIte(v({x, s, s})), s);
    EXPECT_EQ(l.mkIte(v({T, s, e})), s);
    EXPECT_EQ(l.mkIte(v({F, s, e})), e);
    PTRef const ite = l.mkIte(x, s, e);
    EXPECT_TRUE(l.isIte(ite));
    EXPECT_EQ(l.getSortRef(ite), u);
    EXPECT_EQ(l.getSymRef(ite), TA::iteOf(l, u));
    EXPECT_EQ(l.mkIte(x, s, e), ite);
    EXPECT_NE(l.mkIte(x, e, s), ite);
    PTRef const bite = l.mkIte(x, a, b);
    EXPECT_EQ(l.getSymRef(bite), l.getSym_ite());

    EXPECT_EQ(apiMessage([&] { l.mkIte(v({x, s})); }), "ITE needs to have 3 arguments");
    EXPECT_EQ(apiMessage([&] { l.mkIte(vec<PTRef>()); }), "ITE needs to have 3 arguments");
    EXPECT_EQ(apiMessage([&] { l.mkIte(v({x, s, e, s})); }), "ITE needs to have 3 arguments");
    EXPECT_EQ(apiMessage([&] { l.mkIte(v({x, s, a})); }), "ITE arguments need to have same return sorts");
}

TEST_F(LogicBoolean, InsertTermDispatch) {
    Logic& l = logic;
    EXPECT_EQ(l.insertTerm(l.getSym_and(), v({x, T})), x);
    EXPECT_EQ(l.insertTerm(l.getSym_or(), v({x, nx})), T);
    EXPECT_EQ(l.insertTerm(l.getSym_not(), v({nx})), x);
    EXPECT_EQ(l.insertTerm(l.getSym_xor(), v({x, F})), x);
    EXPECT_EQ(l.insertTerm(l.getSym_implies(), v({x, y})), l.mkOr(nx, y));
    EXPECT_EQ(l.insertTerm(l.getSym_eq(), v({x, T})), x);
    EXPECT_EQ(l.insertTerm(TA::equalityOf(l, u), v({s, s})), T);
    EXPECT_EQ(l.insertTerm(TA::disequalityOf(l, u), v({s, s})), F);
    EXPECT_EQ(l.insertTerm(TA::iteOf(l, u), v({T, s, t})), s);
    EXPECT_EQ(l.insertTerm(l.getSym_true(), vec<PTRef>()), T);
    EXPECT_EQ(l.insertTerm(l.getSym_false(), vec<PTRef>()), F);
    EXPECT_EQ(l.insertTerm(l.getSymRef(s), vec<PTRef>()), s);
    EXPECT_EQ(l.insertTerm(l.getSym_and(), v({x, n})), PTRef::Undef);
    SymRef const g = l.declareFun("g", u, vec<SRef>{u});
    PTRef const gs = l.insertTerm(g, v({s}));
    EXPECT_EQ(l.getSymRef(gs), g);
    EXPECT_EQ(l.mkUninterpFun(g, v({s})), gs);
    EXPECT_EQ(l.mkUninterpFun(SymRef::Undef, v({s})), PTRef::Undef);
    EXPECT_EQ(apiMessage([&] {
                  l.mkUninterpFun(l.getSym_and(), v({x, y}));
              }),
              "Error in Logic: mkUninterpFun called with interpreted symbol and");
}

// Every documented simplification, as the built term prints: "undef" for
// PTRef::Undef, "throws: " and the message for an ApiException. The rows are
// built in order (the distinct rows depend on the terms made before them).
struct PrintedCase {
    char const* what;
    std::string printed;
    char const* expected;
};

TEST_F(LogicBoolean, SimplificationsAsPrinted) {
    Logic& l = logic;
    PTRef const c1 = l.mkConst(u, "c1");
    PTRef const c2 = l.mkConst(u, "c2");
    PTRef const c3 = l.mkConst(u, "c3");
    PTRef const r = l.mkVar(u, "r");
    PTRef const e = l.mkVar(u, "e");
    SymRef const g = l.declareFun("g", u, vec<SRef>{u});
    SymRef const ufNot = l.getSymStore().nameToRef(".uf-not")[0];
    PTRef const na = l.mkNot(a);
    auto text = [&](PTRef t) { return t == PTRef::Undef ? std::string("undef") : l.printTerm_(t, false, false); };
    auto thrown = [&](std::function<PTRef()> const& f) {
        try {
            return text(f());
        } catch (ApiException const& ex) {
            return "throws: " + std::string(ex.what());
        }
    };
    // Makes n-ary distinct terms over fresh variables until the logic holds
    // 32 of them, then builds f.
    auto past32 = [&](std::function<PTRef()> const& f) {
        for (int i = 0; TA::distinctTermCount(l) < 32; i++) {
            vec<PTRef> args;
            for (int k = 0; k < 3; k++) args.push(l.mkVar(u, ("w" + std::to_string(3 * i + k)).c_str()));
            l.mkDistinct(std::move(args));
        }
        return text(f());
    };
    testing::internal::CaptureStdout();
    std::vector<PrintedCase> const cases = {
        // not
        {"not not x", text(l.mkNot(l.mkNot(x))), "x"},
        {"not true", text(l.mkNot(T)), "false"},
        {"not false", text(l.mkNot(F)), "true"},
        {"not x", text(l.mkNot(x)), "(not x)"},
        {"not of a U term", text(l.mkNot(n)), "undef"},
        {"not of an empty list", text(l.mkNot(vec<PTRef>())), "undef"},
        // and, or
        {"and []", text(l.mkAnd(vec<PTRef>())), "true"},
        {"or []", text(l.mkOr(vec<PTRef>())), "false"},
        {"and [x]", text(l.mkAnd(v({x}))), "x"},
        {"or [x]", text(l.mkOr(v({x}))), "x"},
        {"and [not x]", text(l.mkAnd(v({nx}))), "(not x)"},
        {"or [x, not x, y]", text(l.mkOr(v({x, nx, y}))), "true"},
        {"and [x, not x]", text(l.mkAnd(v({x, nx}))), "false"},
        {"or [x, x, false]", text(l.mkOr(v({x, x, F}))), "x"},
        {"and [true, true]", text(l.mkAnd(v({T, T}))), "true"},
        {"and [x, false, y]", text(l.mkAnd(v({x, F, y}))), "false"},
        {"or [x, true]", text(l.mkOr(v({x, T}))), "true"},
        {"and [not x, not x, true]", text(l.mkAnd(v({nx, nx, T}))), "(not x)"},
        {"or [b, a]", text(l.mkOr(v({b, a}))), "(or a b)"},
        {"and [y, x, y]", text(l.mkAnd(v({y, x, y}))), "(and x y)"},
        {"and [not x, not a, c]", text(l.mkAnd(v({nx, na, c}))), "(and (not a) c (not x))"},
        {"or [not b, false, a]", text(l.mkOr(v({l.mkNot(b), F, a}))), "(or a (not b))"},
        {"and [x, n]", text(l.mkAnd(v({x, n}))), "undef"},
        {"or [n]", text(l.mkOr(v({n}))), "undef"},
        // xor
        {"xor [a, a]", text(l.mkXor(v({a, a}))), "false"},
        {"xor [a, not a]", text(l.mkXor(v({a, na}))), "true"},
        {"xor [true, b]", text(l.mkXor(v({T, b}))), "(not b)"},
        {"xor [b, true]", text(l.mkXor(v({b, T}))), "(not b)"},
        {"xor [a, false]", text(l.mkXor(v({a, F}))), "a"},
        {"xor [false, a]", text(l.mkXor(v({F, a}))), "a"},
        {"xor [b, a]", text(l.mkXor(v({b, a}))), "(xor a b)"},
        {"xor [a, b, c]", text(l.mkXor(v({a, b, c}))), "undef"},
        {"xor [a, n]", text(l.mkXor(v({a, n}))), "undef"},
        // =>
        {"=> [false, b]", text(l.mkImpl(v({F, b}))), "true"},
        {"=> [a, true]", text(l.mkImpl(v({a, T}))), "true"},
        {"=> [true, false]", text(l.mkImpl(v({T, F}))), "false"},
        {"=> [a, b]", text(l.mkImpl(v({a, b}))), "(or (not a) b)"},
        {"=> [b, a]", text(l.mkImpl(v({b, a}))), "(or a (not b))"},
        {"=> [true, b]", text(l.mkImpl(v({T, b}))), "b"},
        {"=> [a, false]", text(l.mkImpl(v({a, F}))), "(not a)"},
        {"=> [a, a]", text(l.mkImpl(v({a, a}))), "true"},
        {"=> [n, a]", text(l.mkImpl(v({n, a}))), "undef"},
        // =
        {"= t t", text(l.mkBinaryEq(t, t)), "true"},
        {"= c1 c2", text(l.mkBinaryEq(c1, c2)), "false"},
        {"= a (not a)", text(l.mkBinaryEq(a, na)), "false"},
        {"= a true", text(l.mkBinaryEq(a, T)), "a"},
        {"= true a", text(l.mkBinaryEq(T, a)), "a"},
        {"= false a", text(l.mkBinaryEq(F, a)), "(not a)"},
        {"= a false", text(l.mkBinaryEq(a, F)), "(not a)"},
        {"= b a", text(l.mkBinaryEq(b, a)), "(= a b)"},
        {"= t s", text(l.mkEq(t, s)), "(= s t)"},
        {"= a n", text(l.mkEq(a, n)), "undef"},
        {"= [a]", text(l.mkEq(v({a}))), "undef"},
        {"= [a, b, c]", text(l.mkEq(v({a, b, c}))), "(and (= a b) (= b c))"},
        {"= [s, t, s]", text(l.mkEq(v({s, t, s}))), "(= s t)"},
        {"= [s, s, s]", text(l.mkEq(v({s, s, s}))), "true"},
        // distinct
        {"distinct []", text(l.mkDistinct(vec<PTRef>())), "true"},
        {"distinct [a]", text(l.mkDistinct(v({a}))), "true"},
        {"distinct [t, s]", text(l.mkDistinct(v({t, s}))), "(not (= s t))"},
        {"distinct [a, b]", text(l.mkDistinct(v({a, b}))), "(not (= a b))"},
        {"distinct [a, b, c]", text(l.mkDistinct(v({a, b, c}))), "false"},
        {"distinct [s, t, s]", text(l.mkDistinct(v({s, t, s}))), "false"},
        {"distinct [c3, c1, c2]", text(l.mkDistinct(v({c3, c1, c2}))), "true"},
        {"distinct [r, t, s]", text(l.mkDistinct(v({r, t, s}))), "(distinct s t r)"},
        {"distinct [s, a, t]", text(l.mkDistinct(v({s, a, t}))), "undef"},
        {"distinct [e, r, s], the 33rd", past32([&] {
             return l.mkDistinct(v({e, r, s}));
         }),
         "(and (not (= s r)) (not (= s e)) (not (= r e)))"},
        {"distinct [t, s, r], one of the 32", text(l.mkDistinct(v({t, s, r}))), "(distinct s t r)"},
        // ite
        {"ite [x, s, s]", text(l.mkIte(v({x, s, s}))), "s"},
        {"ite [true, s, e]", text(l.mkIte(v({T, s, e}))), "s"},
        {"ite [false, s, e]", text(l.mkIte(v({F, s, e}))), "e"},
        {"ite [x, s, e]", text(l.mkIte(v({x, s, e}))), "(ite x s e)"},
        {"ite [x, a, b]", text(l.mkIte(v({x, a, b}))), "(ite x a b)"},
        {"ite [n, s, e]", text(l.mkIte(v({n, s, e}))), "undef"},
        {"ite [n]", text(l.mkIte(v({n}))), "undef"},
        {"ite [x, s]", thrown([&] {
             return l.mkIte(v({x, s}));
         }),
         "throws: ITE needs to have 3 arguments"},
        {"ite []", thrown([&] { return l.mkIte(vec<PTRef>()); }), "throws: ITE needs to have 3 arguments"},
        {"ite [x, s, a]", thrown([&] {
             return l.mkIte(v({x, s, a}));
         }),
         "throws: ITE arguments need to have same return sorts"},
        // rebuild and name resolution
        {"insertTerm and [x, true]", text(l.insertTerm(l.getSym_and(), v({x, T}))), "x"},
        {"insertTerm not [not x]", text(l.insertTerm(l.getSym_not(), v({nx}))), "x"},
        {"insertTerm => [x, y]", text(l.insertTerm(l.getSym_implies(), v({x, y}))), "(or (not x) y)"},
        {"insertTerm true []", text(l.insertTerm(l.getSym_true(), vec<PTRef>())), "true"},
        {"insertTerm s []", text(l.insertTerm(l.getSymRef(s), vec<PTRef>())), "s"},
        {"insertTerm g [s]", text(l.insertTerm(g, v({s}))), "(g s)"},
        {"insertTerm .uf-not [x]", thrown([&] { return l.insertTerm(ufNot, v({x})); }),
         "throws: Error in Logic: mkUninterpFun called with interpreted symbol .uf-not"},
        {"mkConst true", text(l.mkConst("true")), "true"},
        {"resolveTerm and [x, y, true]", text(l.resolveTerm("and", v({x, y, T}))), "(and x y)"},
        {"resolveTerm distinct [t, s]", text(l.resolveTerm("distinct", v({t, s}))), "(not (= s t))"},
        {"resolveTerm undeclared", thrown([&] { return l.mkConst("undeclared"); }),
         "throws: Unknown symbol `undeclared '"},
        {"resolveTerm xor [x, y, x]", thrown([&] {
             return l.resolveTerm("xor", v({x, y, x}));
         }),
         "(xor x (xor x y))"}, // left associative
        {"mkUninterpFun undef", text(l.mkUninterpFun(SymRef::Undef, v({s}))), "undef"},
        {"mkUninterpFun and", thrown([&] {
             return l.mkUninterpFun(l.getSym_and(), v({x, y}));
         }),
         "throws: Error in Logic: mkUninterpFun called with interpreted symbol and"},
    };
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (PrintedCase const& c : cases) EXPECT_EQ(c.printed, c.expected) << c.what;
}

TEST_F(LogicBoolean, NameResolution) {
    Logic& l = logic;
    EXPECT_EQ(l.mkConst("true"), T);
    EXPECT_EQ(l.mkConst("false"), F);
    EXPECT_EQ(l.mkConst("s"), s);
    EXPECT_EQ(l.resolveTerm("and", v({x, y, T})), l.mkAnd(x, y));
    EXPECT_EQ(l.resolveTerm("=", v({s, t, s})), l.mkEq(s, t));
    EXPECT_EQ(l.resolveTerm("distinct", v({s, t})), l.mkNot(l.mkEq(s, t)));
    EXPECT_EQ(l.resolveTerm("ite", v({x, s, t})), l.mkIte(x, s, t));
    SymRef const g = l.declareFun("g", u, vec<SRef>{u});
    EXPECT_EQ(l.getSymRef(l.resolveTerm("g", v({s}), u)), g);

    EXPECT_EQ(apiMessage([&] { l.mkConst("undeclared"); }), "Unknown symbol `undeclared '");
    EXPECT_EQ(apiMessage([&] { l.mkConst("and"); }), "Unknown symbol `and '"); // a bare operator name
    EXPECT_EQ(apiMessage([&] { l.resolveTerm("g", v({s, x}), l.getSort_bool()); }), "Unknown symbol `g U Bool/ Bool'");
    EXPECT_EQ(apiMessage([&] { l.resolveTerm("g", v({x})); }), "Unknown symbol `g Bool'");
    EXPECT_EQ(apiMessage([&] { l.resolveTerm("g", v({s}), l.getSort_bool()); }), "Unknown symbol `g U/ Bool'");
    EXPECT_EQ(l.resolveTerm("xor", v({x, y, x})), l.mkXor(l.mkXor(x, y), x));
    EXPECT_EQ(apiMessage([&] {
                  l.resolveTerm("=>", v({x, y}), SRef::Undef, SymbolMatcher::Uninterpreted);
              }),
              "Unknown symbol `=> Bool Bool'");
}

// ---- meaning of random formulas ----

// The value of a term under an assignment, from the meaning of its symbols
// alone. Variables and constants take their values from the assignment; the
// values of other terms are kept, by term id, until the next assignment.
class TermEvaluator {
    Logic const& logic;
    std::vector<int> leafValue;                 // by term id; -1 for none
    std::vector<std::pair<uint32_t, int>> memo; // by term id: (stamp, value)
    uint32_t stamp = 1;

public:
    // Covers the terms that exist now.
    explicit TermEvaluator(Logic const& logic)
        : logic(logic), leafValue(logic.getNumberOfTerms(), -1), memo(logic.getNumberOfTerms(), {0, 0}) {}

    // Starts a new assignment: the kept values are dropped (leaf values are
    // overwritten by setLeaf).
    void clear() { stamp++; }
    void setLeaf(PTRef t, int value) { leafValue[logic.getPterm(t).getId()] = value; }

    int value(PTRef t) {
        uint32_t const id = logic.getPterm(t).getId();
        if (memo[id].first == stamp) return memo[id].second;
        Pterm const& term = logic.getPterm(t);
        std::vector<int> args;
        for (PTRef arg : term) args.push_back(value(arg));
        int const r = apply(t, args);
        memo[id] = {stamp, r};
        return r;
    }

private:
    int apply(PTRef t, std::vector<int> const& v) {
        SymRef const f = logic.getSymRef(t);
        int const k = static_cast<int>(v.size());
        if (logic.isTrue(f)) return 1;
        if (logic.isFalse(f)) return 0;
        if (k == 0) {
            int const leaf = leafValue[logic.getPterm(t).getId()];
            if (leaf < 0) ADD_FAILURE() << "no value for " << logic.pp(t);
            return leaf;
        }
        if (logic.isNot(f) && k == 1) return !v[0];
        if (logic.isAnd(f) || logic.isOr(f)) {
            bool const isAnd = logic.isAnd(f);
            for (int x : v)
                if (static_cast<bool>(x) != isAnd) return !isAnd;
            return isAnd;
        }
        if (logic.isXor(f)) {
            int parity = 0;
            for (int x : v) parity ^= x;
            return parity;
        }
        if (logic.isImplies(f) && k == 2) return !v[0] || v[1];
        if (logic.isEquality(f)) {
            for (int i = 1; i < k; i++)
                if (v[i] != v[0]) return 0;
            return 1;
        }
        if (logic.isDisequality(f)) {
            for (int i = 0; i < k; i++)
                for (int j = i + 1; j < k; j++)
                    if (v[i] == v[j]) return 0;
            return 1;
        }
        if (logic.isIte(f) && k == 3) return v[0] ? v[1] : v[2];
        ADD_FAILURE() << "unexpected term " << logic.pp(t);
        return 0;
    }
};

// A formula as written, before any simplification.
struct Expr {
    enum Op { BoolVar, BoolConst, UVar, UConst, Not, And, Or, Xor, Impl, Eq, Distinct, Ite } op;
    int index = 0; // variable or constant number, or the Bool constant
    bool isU = false;
    std::vector<Expr> kids;
};

class FormulaGenerator {
    std::mt19937& rng;
    int boolVars;
    int uVars; // 0: Bool formulas only
    int uConsts;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

public:
    FormulaGenerator(std::mt19937& rng, int boolVars, int uVars, int uConsts)
        : rng(rng), boolVars(boolVars), uVars(uVars), uConsts(uConsts) {}

    Expr boolean(int depth) {
        Expr e;
        if (depth == 0 || pick(5) == 0) {
            if (pick(6) == 0) {
                e.op = Expr::BoolConst;
                e.index = pick(2);
            } else {
                e.op = Expr::BoolVar;
                e.index = pick(boolVars);
            }
            if (pick(3) == 0) { // negated leaves make complementary pairs likely
                Expr neg;
                neg.op = Expr::Not;
                neg.kids.push_back(e);
                return neg;
            }
            return e;
        }
        int const ops = uVars > 0 ? 9 : 8;
        switch (pick(ops)) {
        case 0:
            e.op = Expr::Not;
            e.kids.push_back(boolean(depth - 1));
            break;
        case 1:
        case 2:
            e.op = pick(2) ? Expr::And : Expr::Or;
            for (int i = pick(5); i > 0; i--) e.kids.push_back(boolean(depth - 1));
            break;
        case 3:
            e.op = Expr::Xor;
            for (int i = 0; i < 2; i++) e.kids.push_back(boolean(depth - 1));
            break;
        case 4:
            e.op = Expr::Impl;
            for (int i = 0; i < 2; i++) e.kids.push_back(boolean(depth - 1));
            break;
        case 5:
            e.op = Expr::Eq;
            for (int i = 2 + pick(2); i > 0; i--) e.kids.push_back(boolean(depth - 1));
            break;
        case 6:
            e.op = Expr::Distinct;
            for (int i = pick(4); i > 0; i--) e.kids.push_back(boolean(depth - 1));
            break;
        case 7:
            e.op = Expr::Ite;
            for (int i = 0; i < 3; i++) e.kids.push_back(boolean(depth - 1));
            break;
        default: // an atom over U
            e.op = pick(2) ? Expr::Eq : Expr::Distinct;
            for (int i = 1 + pick(4); i > 0; i--) e.kids.push_back(uterm(depth - 1));
            if (e.op == Expr::Eq && e.kids.size() < 2) e.kids.push_back(uterm(depth - 1));
            break;
        }
        return e;
    }

    Expr uterm(int depth) {
        Expr e;
        e.isU = true;
        if (depth == 0 || pick(3) != 0) {
            if (pick(4) == 0) {
                e.op = Expr::UConst;
                e.index = pick(uConsts);
            } else {
                e.op = Expr::UVar;
                e.index = pick(uVars);
            }
            return e;
        }
        e.op = Expr::Ite;
        e.kids.push_back(boolean(depth - 1));
        e.kids.push_back(uterm(depth - 1));
        e.kids.push_back(uterm(depth - 1));
        return e;
    }
};

// The reference meaning of an Expr.
int evalExpr(Expr const& e, std::vector<int> const& boolVals, std::vector<int> const& uVals,
             std::vector<int> const& uConstVals) {
    std::vector<int> k;
    for (Expr const& kid : e.kids) k.push_back(evalExpr(kid, boolVals, uVals, uConstVals));
    switch (e.op) {
    case Expr::BoolVar:
        return boolVals[e.index];
    case Expr::BoolConst:
        return e.index;
    case Expr::UVar:
        return uVals[e.index];
    case Expr::UConst:
        return uConstVals[e.index];
    case Expr::Not:
        return !k[0];
    case Expr::And: {
        int r = 1;
        for (int x : k) r = r && x;
        return r;
    }
    case Expr::Or: {
        int r = 0;
        for (int x : k) r = r || x;
        return r;
    }
    case Expr::Xor:
        return k[0] != k[1];
    case Expr::Impl:
        return !k[0] || k[1];
    case Expr::Eq: {
        for (int x : k)
            if (x != k[0]) return 0;
        return 1;
    }
    case Expr::Distinct: {
        for (size_t i = 0; i < k.size(); i++)
            for (size_t j = i + 1; j < k.size(); j++)
                if (k[i] == k[j]) return 0;
        return 1;
    }
    case Expr::Ite:
        return k[0] ? k[1] : k[2];
    }
    return 0;
}

class RandomFormulas : public ::testing::Test {
protected:
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    std::vector<PTRef> boolVars, uVars, uConsts;
    std::mt19937 rng{20261226};

    void SetUp() override {
        for (int i = 0; i < 4; i++) boolVars.push_back(logic.mkBoolVar(("b" + std::to_string(i)).c_str()));
        for (int i = 0; i < 3; i++) uVars.push_back(logic.mkVar(u, ("x" + std::to_string(i)).c_str()));
        uConsts.push_back(logic.getDefaultValuePTRef(u));
        uConsts.push_back(logic.mkConst(u, "c0"));
        uConsts.push_back(logic.mkConst(u, "c1"));
    }

    // Builds e through the constructors; some connectives go through the
    // generic rebuild or name resolution instead.
    PTRef build(Expr const& e) {
        vec<PTRef> args;
        for (Expr const& kid : e.kids) args.push(build(kid));
        bool const viaName = std::uniform_int_distribution<int>(0, 3)(rng) == 0 && args.size() >= 2;
        bool const viaInsert = !viaName && std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        auto byName = [&](char const* name) { return logic.resolveTerm(name, std::move(args)); };
        switch (e.op) {
        case Expr::BoolVar:
            return boolVars[e.index];
        case Expr::BoolConst:
            return e.index ? logic.getTerm_true() : logic.getTerm_false();
        case Expr::UVar:
            return uVars[e.index];
        case Expr::UConst:
            return uConsts[e.index];
        case Expr::Not:
            return viaInsert ? logic.insertTerm(logic.getSym_not(), std::move(args)) : logic.mkNot(args[0]);
        case Expr::And:
            if (viaName) return byName("and");
            return viaInsert ? logic.insertTerm(logic.getSym_and(), std::move(args)) : logic.mkAnd(std::move(args));
        case Expr::Or:
            if (viaName) return byName("or");
            return viaInsert ? logic.insertTerm(logic.getSym_or(), std::move(args)) : logic.mkOr(std::move(args));
        case Expr::Xor:
            if (viaName) return byName("xor");
            return logic.mkXor(args[0], args[1]);
        case Expr::Impl:
            if (viaName) return byName("=>");
            return viaInsert ? logic.insertTerm(logic.getSym_implies(), std::move(args))
                             : logic.mkImpl(args[0], args[1]);
        case Expr::Eq:
            if (viaName) return byName("=");
            return logic.mkEq(std::move(args));
        case Expr::Distinct:
            if (viaName) return byName("distinct");
            return logic.mkDistinct(std::move(args));
        case Expr::Ite:
            if (viaName) return byName("ite");
            return logic.mkIte(std::move(args));
        }
        return PTRef::Undef;
    }

    // The canonical shape that the constructors promise, for every subterm
    // of root, and that rebuilding a subterm gives it back.
    void checkShape(PTRef root) {
        std::vector<PTRef> stack{root};
        std::unordered_set<uint32_t> seen;
        while (!stack.empty()) {
            PTRef const t = stack.back();
            stack.pop_back();
            if (!seen.insert(t.x).second) continue;
            Pterm const& term = logic.getPterm(t);
            std::vector<PTRef> args(term.begin(), term.end());
            for (PTRef arg : args) stack.push_back(arg);
            std::string const text = logic.pp(t);
            auto isConst = [&](PTRef p) { return logic.isTrue(p) || logic.isFalse(p); };
            if (logic.isAnd(t) || logic.isOr(t)) {
                ASSERT_GE(args.size(), 2u) << text;
                PTRef prev = PTRef::Undef;
                for (PTRef arg : args) {
                    EXPECT_FALSE(isConst(arg)) << text;
                    PTRef const atom = logic.isNot(arg) ? logic.getPterm(arg)[0] : arg;
                    if (prev != PTRef::Undef) {
                        EXPECT_TRUE(prev < atom) << text;
                    }
                    prev = atom;
                }
            } else if (logic.isNot(t)) {
                EXPECT_FALSE(logic.isNot(args[0]) || isConst(args[0])) << text;
            } else if (logic.isXor(t) || logic.isIff(t)) {
                ASSERT_EQ(args.size(), 2u) << text;
                EXPECT_TRUE(args[0] < args[1]) << text;
                EXPECT_FALSE(isConst(args[0]) || isConst(args[1])) << text;
            } else if (logic.isIte(t)) {
                EXPECT_FALSE(isConst(args[0])) << text;
                EXPECT_NE(args[1], args[2]) << text;
            } else if (logic.isEquality(t)) {
                ASSERT_EQ(args.size(), 2u) << text;
                EXPECT_NE(args[0], args[1]) << text;
                EXPECT_FALSE(logic.isConstant(args[0]) && logic.isConstant(args[1])) << text;
            } else if (logic.isDisequality(t)) {
                ASSERT_GE(args.size(), 3u) << text;
                for (size_t i = 1; i < args.size(); i++) EXPECT_TRUE(args[i - 1] < args[i]) << text;
            }
            if (term.size() > 0) {
                vec<PTRef> again;
                for (PTRef arg : args) again.push(arg);
                EXPECT_EQ(logic.insertTerm(logic.getSymRef(t), std::move(again)), t) << text;
            }
        }
    }

    // Compares the values of e and built under every assignment of the first
    // nb Bool variables (the others are false) and of the U variables to
    // 0 .. uRange-1 (none when uRange is 0).
    void checkMeaning(Expr const& e, PTRef built, int nb, int uRange) {
        int const nu = uRange == 0 ? 0 : static_cast<int>(uVars.size());
        std::vector<int> const constVals{0, 1, 2}; // constants are pairwise different values
        int uCombos = 1;
        for (int i = 0; i < nu; i++) uCombos *= uRange;
        TermEvaluator eval(logic);
        for (int bm = 0; bm < (1 << nb); bm++) {
            for (int uc = 0; uc < uCombos; uc++) {
                std::vector<int> bv(boolVars.size()), uv(uVars.size());
                eval.clear();
                for (size_t i = 0; i < boolVars.size(); i++) eval.setLeaf(boolVars[i], bv[i] = (bm >> i) & 1);
                for (int i = 0, rest = uc; i < nu; i++, rest /= uRange) eval.setLeaf(uVars[i], uv[i] = rest % uRange);
                for (size_t i = 0; i < uConsts.size(); i++) eval.setLeaf(uConsts[i], constVals[i]);
                int const expected = evalExpr(e, bv, uv, constVals);
                int const actual = eval.value(built);
                if (expected != actual) {
                    ADD_FAILURE() << "meaning changed: " << logic.pp(built) << " under bools " << bm << " us " << uc;
                    return;
                }
            }
        }
    }
};

TEST_F(RandomFormulas, BooleanFormulasKeepTheirMeaning) {
    FormulaGenerator gen(rng, 4, 0, 0);
    testing::internal::CaptureStdout();
    for (int round = 0; round < 1500; round++) {
        Expr const e = gen.boolean(1 + round % 4);
        PTRef const built = build(e);
        ASSERT_NE(built, PTRef::Undef);
        ASSERT_TRUE(logic.hasSortBool(built));
        checkMeaning(e, built, 4, 0);
        checkShape(built);
        if (HasFailure()) break;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(RandomFormulas, FormulasOverAnUninterpretedSortKeepTheirMeaning) {
    // 31 n-ary distinct terms over other variables exist before, so the
    // formulas make the last one allowed and then get the pairwise form.
    std::vector<PTRef> others;
    for (int i = 0; i < 8; i++) others.push_back(logic.mkVar(u, ("w" + std::to_string(i)).c_str()));
    for (int i = 0, made = 0; i < 8 && made < 31; i++)
        for (int j = i + 1; j < 8 && made < 31; j++)
            for (int k = j + 1; k < 8 && made < 31; k++, made++)
                ASSERT_TRUE(logic.isDisequality(logic.mkDistinct(vec<PTRef>{others[i], others[j], others[k]})));
    ASSERT_EQ(TA::distinctTermCount(logic), 31);

    FormulaGenerator gen(rng, 3, 3, 3);
    testing::internal::CaptureStdout();
    for (int round = 0; round < 500; round++) {
        Expr const e = gen.boolean(1 + round % 3);
        PTRef const built = build(e);
        ASSERT_NE(built, PTRef::Undef);
        checkMeaning(e, built, 3, 4);
        checkShape(built);
        if (HasFailure()) break;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(TA::distinctTermCount(logic), 32);
}

} // namespace
} // namespace tallisk
