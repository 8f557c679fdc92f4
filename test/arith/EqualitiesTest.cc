// Arithmetic equality elimination: the phases on fixed cases, loop freedom of
// the combined substitution map, and seeded random systems whose
// substitutions must hold wherever the equalities hold.
#include "arith/ArithLogic.h"
#include "terms/Substitutor.h"

#include "LinearEvalSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace tallisk {
namespace {

using namespace lineartest;
using Substs = MapWithKeys<PTRef, PTRef, PTRefHash>;

vec<PtAsgn> trueFacts(std::vector<PTRef> const& atoms) {
    vec<PtAsgn> facts;
    for (PTRef a : atoms) facts.push(PtAsgn(a, l_True));
    return facts;
}

// "key -> value" items in key order.
std::string show(Logic const& l, Substs const& m) {
    std::string s;
    for (PTRef k : m.getKeys()) s += (s.empty() ? "" : ", ") + l.pp(k) + " -> " + l.pp(m[k]);
    return s;
}

// Whether some key reaches itself: through the subterms of its value, where
// a key met on the way leads on into its own value.
bool hasLoop(Logic const& l, Substs const& m) {
    for (PTRef start : m.getKeys()) {
        std::unordered_set<uint32_t> seen;
        std::vector<PTRef> stack{m[start]};
        while (!stack.empty()) {
            PTRef const t = stack.back();
            stack.pop_back();
            if (t == start) return true;
            if (!seen.insert(t.x).second) continue;
            if (m.has(t)) stack.push_back(m[t]);
            for (PTRef a : l.getPterm(t)) stack.push_back(a);
        }
    }
    return false;
}

class Elimination : public ::testing::Test {
protected:
    ArithLogic lra{QF_LRA};
    ArithLogic lia{QF_LIA};
    PTRef rc(ArithLogic& l, int n) { return l.mkConst(l.getSort_real(), FastRational(n)); }
    PTRef ic(ArithLogic& l, int n) { return l.mkConst(l.getSort_int(), FastRational(n)); }
};

TEST_F(Elimination, NoArithmeticEquality) {
    PTRef const p = lra.mkBoolVar("p");
    PTRef const x = lra.mkRealVar("x");
    vec<PtAsgn> facts;
    facts.push(PtAsgn(p, l_True));
    facts.push(PtAsgn(lra.mkLeq(x, rc(lra, 2)), l_True));
    SubstitutionOutcome r = lra.retrieveSubstitutions(facts);
    EXPECT_EQ(r.status, l_Undef);
    EXPECT_EQ(show(lra, r.substitutions), "p -> true");

    // A contradiction found by the base logic comes back as it is.
    vec<PtAsgn> bad;
    bad.push(PtAsgn(p, l_True));
    bad.push(PtAsgn(p, l_False));
    bad.push(PtAsgn(lra.mkEq(x, rc(lra, 1)), l_True));
    SubstitutionOutcome f = lra.retrieveSubstitutions(bad);
    EXPECT_EQ(f.status, l_False);
    EXPECT_EQ(f.substitutions.getSize(), 0);
}

TEST_F(Elimination, ValuesPropagate) {
    PTRef const x = lra.mkRealVar("x");
    PTRef const y = lra.mkRealVar("y");
    SubstitutionOutcome r =
        lra.retrieveSubstitutions(trueFacts({lra.mkEq(lra.mkPlus(x, y), rc(lra, 3)), lra.mkEq(y, rc(lra, 1))}));
    EXPECT_EQ(r.status, l_Undef);
    EXPECT_EQ(show(lra, r.substitutions), "y -> 1, x -> 2");
}

TEST_F(Elimination, ValueThenSingleOccurrence) {
    PTRef const x = lia.mkIntVar("x");
    PTRef const y = lia.mkIntVar("y");
    PTRef const z = lia.mkIntVar("z");
    PTRef const sum = lia.mkPlus({x, y, z});
    SubstitutionOutcome r = lia.retrieveSubstitutions(
        trueFacts({lia.mkEq(lia.mkTimes(ic(lia, 3), x), ic(lia, 0)), lia.mkEq(sum, ic(lia, 5))}));
    ASSERT_EQ(r.substitutions.getKeys().size(), 2);
    EXPECT_EQ(r.substitutions.getKeys()[0], x);
    EXPECT_EQ(r.substitutions[x], ic(lia, 0));
    // z has the larger handle: z -> 5 - y.
    EXPECT_EQ(r.substitutions.getKeys()[1], z);
    EXPECT_EQ(r.substitutions[z], lia.mkPlus(lia.mkNeg(y), ic(lia, 5)));
}

TEST_F(Elimination, SharedVariableIsNotSolvedFor) {
    PTRef const x = lra.mkRealVar("x");
    PTRef const y = lra.mkRealVar("y");
    PTRef const z = lra.mkRealVar("z");
    SubstitutionOutcome r = lra.retrieveSubstitutions(trueFacts({lra.mkEq(x, y), lra.mkEq(x, z)}));
    EXPECT_FALSE(r.substitutions.has(x));
    ASSERT_TRUE(r.substitutions.has(y) && r.substitutions.has(z)) << show(lra, r.substitutions);
    EXPECT_EQ(r.substitutions[y], x);
    EXPECT_EQ(r.substitutions[z], x);
}

TEST_F(Elimination, RemainingRowsSkipKnownKeys) {
    PTRef const x = lra.mkRealVar("x");
    PTRef const y = lra.mkRealVar("y");
    SubstitutionOutcome r = lra.retrieveSubstitutions(
        trueFacts({lra.mkEq(lra.mkPlus(x, y), rc(lra, 0)), lra.mkEq(lra.mkMinus(x, y), rc(lra, 2))}));
    EXPECT_EQ(show(lra, r.substitutions), "x -> " + lra.pp(lra.mkNeg(y)));
}

TEST_F(Elimination, SecondValueIsIgnoredAndDisequalitiesGiveNothing) {
    PTRef const x = lia.mkIntVar("x");
    SubstitutionOutcome r = lia.retrieveSubstitutions(trueFacts({lia.mkEq(x, ic(lia, 0)), lia.mkEq(x, ic(lia, 1))}));
    EXPECT_EQ(show(lia, r.substitutions), "x -> 0");
    vec<PtAsgn> neg;
    neg.push(PtAsgn(lia.mkEq(x, ic(lia, 1)), l_False));
    EXPECT_EQ(lia.retrieveSubstitutions(neg).substitutions.getSize(), 0);
}

TEST(EliminationUF, ApplicationsAreSolvedForInsteadOfPlainVariables) {
    ArithLogic l(QF_UFLIA);
    SRef const u = l.declareUninterpretedSort("U");
    SymRef const f = l.declareFun("f", l.getSort_int(), {u});
    PTRef const a = l.mkVar(u, "a");
    PTRef const x = l.mkIntVar("x");
    PTRef const fa = l.mkUninterpFun(f, {a});
    PTRef const one = l.mkConst(l.getSort_int(), FastRational(1));
    SubstitutionOutcome r = l.retrieveSubstitutions(trueFacts({l.mkEq(x, l.mkPlus(fa, one))}));
    EXPECT_FALSE(r.substitutions.has(x));
    ASSERT_TRUE(r.substitutions.has(fa)) << show(l, r.substitutions);
    EXPECT_EQ(r.substitutions[fa], l.mkMinus(x, one));
    // Without a UF application in the row, plain variables are fine.
    PTRef const y = l.mkIntVar("y");
    SubstitutionOutcome s = l.retrieveSubstitutions(trueFacts({l.mkEq(x, l.mkPlus(y, one))}));
    EXPECT_EQ(s.substitutions.getSize(), 1);
}

// An Int term fixed to a fraction: the equalities have no integer solution.
// For an application, which only the equality solver would see, the
// fraction must not become its value.
TEST(EliminationUF, IntTermFixedToAFractionIsAContradiction) {
    ArithLogic l(QF_UFLIA);
    SymRef const f = l.declareFun("f", l.getSort_int(), {l.getSort_int()});
    PTRef const x = l.mkIntVar("x"), y = l.mkIntVar("y");
    PTRef const fx = l.mkUninterpFun(f, {x});
    auto ic = [&l](int n) { return l.mkConst(l.getSort_int(), FastRational(n)); };
    SubstitutionOutcome r = l.retrieveSubstitutions(trueFacts({l.mkEq(l.mkTimes(ic(10), fx), ic(2))}));
    EXPECT_EQ(r.status, l_False) << show(l, r.substitutions);
    // Through a value found first: y = 0, 2x + y = 1.
    SubstitutionOutcome s =
        l.retrieveSubstitutions(trueFacts({l.mkEq(y, ic(0)), l.mkEq(l.mkPlus(l.mkTimes(ic(2), x), y), ic(1))}));
    EXPECT_EQ(s.status, l_False) << show(l, s.substitutions);
    // Integral values stay substitutions.
    SubstitutionOutcome t = l.retrieveSubstitutions(trueFacts({l.mkEq(l.mkTimes(ic(5), fx), ic(10))}));
    EXPECT_EQ(t.status, l_Undef);
    ASSERT_TRUE(t.substitutions.has(fx));
    EXPECT_EQ(t.substitutions[fx], ic(2));
    // Over the reals a fraction is a value like any other.
    ArithLogic r2(QF_UFLRA);
    PTRef const z = r2.mkRealVar("z");
    SubstitutionOutcome u =
        r2.retrieveSubstitutions(trueFacts({r2.mkEq(r2.mkTimes(r2.mkConst(r2.getSort_real(), FastRational(10)), z),
                                                    r2.mkConst(r2.getSort_real(), FastRational(2)))}));
    EXPECT_EQ(u.status, l_Undef);
}

// v = k(f(u)) and h(v) + f(u) = 0: the base gives v -> k(f(u)), and f(u),
// the larger handle, would be solved as f(u) -> -h(v), whose closure grows
// without end. The combined map must be loop-free.
TEST(EliminationLoops, BaseAndArithmeticSubstitutionsDoNotLoop) {
    ArithLogic l(QF_UFLIA);
    SRef const su = l.declareUninterpretedSort("U");
    SRef const sv = l.declareUninterpretedSort("V");
    SymRef const f = l.declareFun("f", l.getSort_int(), {su});
    SymRef const h = l.declareFun("h", l.getSort_int(), {sv});
    SymRef const k = l.declareFun("k", sv, {l.getSort_int()});
    PTRef const u = l.mkVar(su, "u");
    PTRef const v = l.mkVar(sv, "v");
    PTRef const hv = l.mkUninterpFun(h, {v});
    PTRef const fu = l.mkUninterpFun(f, {u});
    PTRef const kfu = l.mkUninterpFun(k, {fu});
    ASSERT_TRUE(hv < fu); // f(u) is solved for first
    PTRef const arith = l.mkEq(l.mkPlus(hv, fu), l.getTerm_IntZero());
    PTRef const base = l.mkEq(v, kfu);
    SubstitutionOutcome r = l.retrieveSubstitutions(trueFacts({arith, base}));
    EXPECT_EQ(r.status, l_Undef);
    EXPECT_FALSE(hasLoop(l, r.substitutions)) << show(l, r.substitutions);
    EXPECT_TRUE(r.substitutions.has(v) || r.substitutions.has(fu) || r.substitutions.has(hv));

    // The closure then ends with every value free of keys, and the formula
    // keeps its meaning once the substitutions are conjoined again.
    l.substitutionsTransitiveClosure(r.substitutions);
    EXPECT_FALSE(hasLoop(l, r.substitutions));
    for (PTRef key : r.substitutions.getKeys())
        for (PTRef other : r.substitutions.getKeys())
            EXPECT_FALSE(l.contains(r.substitutions[key], other)) << show(l, r.substitutions);

    // The substitution pass: facts, substitutions, closure and rewriting,
    // round after round, reaches its fixpoint within a few rounds.
    PTRef current = l.mkAnd(arith, base);
    int rounds = 0;
    for (; rounds < 10; rounds++) {
        MapWithKeys<PTRef, lbool, PTRefHash> facts;
        ASSERT_TRUE(l.getNewFacts(current, facts));
        vec<PtAsgn> literals;
        for (PTRef key : facts.getKeys()) literals.push(PtAsgn(key, facts[key]));
        SubstitutionOutcome round = l.retrieveSubstitutions(literals);
        ASSERT_FALSE(hasLoop(l, round.substitutions)) << show(l, round.substitutions);
        l.substitutionsTransitiveClosure(round.substitutions);
        PTRef const next = Substitutor(l, round.substitutions).rewrite(current);
        if (next == current) break;
        current = next;
    }
    EXPECT_LT(rounds, 10);
}

// Rows f(x) - f(f(x)) = 0 and f(x) + f(f(x)) = 2: no value, no single
// occurrence; the first row solved for f(x) gives f(x) -> f(f(x)), a key
// inside its own value.
TEST(EliminationLoops, ArithmeticSelfLoopIsDropped) {
    ArithLogic l(QF_UFLIA);
    SymRef const f = l.declareFun("f", l.getSort_int(), {l.getSort_int()});
    PTRef const x = l.mkIntVar("x");
    PTRef const fx = l.mkUninterpFun(f, {x});
    PTRef const ffx = l.mkUninterpFun(f, {fx});
    PTRef const two = l.mkConst(l.getSort_int(), FastRational(2));
    SubstitutionOutcome r = l.retrieveSubstitutions(trueFacts({l.mkEq(fx, ffx), l.mkEq(l.mkPlus(fx, ffx), two)}));
    EXPECT_FALSE(hasLoop(l, r.substitutions)) << show(l, r.substitutions);
    EXPECT_FALSE(r.substitutions.has(fx) && l.contains(r.substitutions[fx], fx));
}

// Loops through plain variables and div terms in a pure integer logic:
// x + (div x 3) = 1 and x - (div x 3) = 0 would give x -> 1 - (div x 3).
TEST(EliminationLoops, DivTermsInPureIntegerLogic) {
    ArithLogic l(QF_LIA);
    PTRef const x = l.mkIntVar("x");
    PTRef const three = l.mkConst(l.getSort_int(), FastRational(3));
    PTRef const d = l.mkIntDiv(x, three);
    SubstitutionOutcome r = l.retrieveSubstitutions(
        trueFacts({l.mkEq(l.mkPlus(x, d), l.getTerm_IntOne()), l.mkEq(l.mkMinus(x, d), l.getTerm_IntZero())}));
    EXPECT_FALSE(hasLoop(l, r.substitutions)) << show(l, r.substitutions);
}

// ---- seeded random systems ----

struct SystemCase {
    Logic_t logic;
    bool integral;
    bool withApplications; // leaves f(a), g(a) of an uninterpreted sort's a
};

class RandomSystems : public ::testing::TestWithParam<SystemCase> {};

// Equalities built to hold at a point P: every substitution must hold at P,
// and so must the substituted formula exactly when the original does.
TEST_P(RandomSystems, SubstitutionsHoldWhereTheEqualitiesHold) {
    SystemCase const param = GetParam();
    std::mt19937 rng(param.integral ? 31 : 37);
    int substitutions = 0, applicationKeys = 0;
    for (int round = 0; round < 150; round++) {
        ArithLogic l(param.logic);
        SRef const s = param.integral ? l.getSort_int() : l.getSort_real();
        std::vector<PTRef> leaves;
        for (const char* n : {"x", "y", "z", "w"}) leaves.push_back(l.mkVar(s, n));
        if (param.withApplications) {
            SRef const u = l.declareUninterpretedSort("U");
            PTRef const a = l.mkVar(u, "a");
            leaves.push_back(l.mkUninterpFun(l.declareFun("f", s, {u}), {a}));
            leaves.push_back(l.mkUninterpFun(l.declareFun("g", s, {u}), {a}));
        }
        Point p;
        for (PTRef v : leaves) p[v] = smallValue(rng, 5, param.integral);

        auto randomCombination = [&](int density) {
            std::vector<FastRational> c;
            for (std::size_t k = 0; k < leaves.size(); k++)
                c.push_back(static_cast<int>(rng() % 10) < density ? smallValue(rng, 3, param.integral) : 0);
            return c;
        };
        auto valueAt = [&](std::vector<FastRational> const& c) {
            FastRational sum(0);
            for (std::size_t k = 0; k < leaves.size(); k++) sum += c[k] * p[leaves[k]];
            return sum;
        };

        std::vector<PTRef> equalities;
        int const n = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < n; e++) {
            std::vector<FastRational> c = randomCombination(rng() % 2 ? 3 : 6);
            FastRational const k = smallValue(rng, 4, param.integral);
            // sum(c * leaf) + k = rhs with rhs chosen so that P satisfies it
            PTRef const lhs = linear(l, s, leaves, c, k);
            PTRef const eq = l.mkEq(lhs, l.mkConst(s, valueAt(c) + k));
            if (l.isTrue(eq)) continue;
            ASSERT_FALSE(l.isFalse(eq)) << l.pp(eq);
            equalities.push_back(eq);
        }
        vec<PTRef> conjuncts;
        for (PTRef e : equalities) conjuncts.push(e);
        for (int q = 0; q < 4; q++) {
            PTRef const lhs = linear(l, s, leaves, randomCombination(5), smallValue(rng, 4, param.integral));
            PTRef const rhs = linear(l, s, leaves, randomCombination(5), smallValue(rng, 4, param.integral));
            conjuncts.push(rng() % 2 ? l.mkLeq(lhs, rhs) : l.mkNot(l.mkLeq(lhs, rhs)));
        }
        PTRef const formula = l.mkAnd(std::move(conjuncts));

        SubstitutionOutcome r = l.retrieveSubstitutions(trueFacts(equalities));
        ASSERT_EQ(r.status, l_Undef);
        ASSERT_FALSE(hasLoop(l, r.substitutions)) << show(l, r.substitutions);
        substitutions += r.substitutions.getSize();
        for (PTRef key : r.substitutions.getKeys()) applicationKeys += l.getPterm(key).size() > 0;
        for (PTRef key : r.substitutions.getKeys())
            EXPECT_EQ(value(l, key, p), value(l, r.substitutions[key], p))
                << l.pp(key) << " -> " << l.pp(r.substitutions[key]);

        l.substitutionsTransitiveClosure(r.substitutions);
        for (PTRef key : r.substitutions.getKeys()) EXPECT_EQ(value(l, key, p), value(l, r.substitutions[key], p));
        PTRef const substituted = Substitutor(l, r.substitutions).rewrite(formula);
        EXPECT_EQ(holds(l, substituted, p), holds(l, formula, p)) << l.pp(formula) << "\n" << l.pp(substituted);
        // After the closure no value holds a key.
        for (PTRef key : r.substitutions.getKeys())
            for (PTRef other : r.substitutions.getKeys()) EXPECT_FALSE(l.contains(r.substitutions[key], other));
    }
    // The systems do exercise every phase, not just the empty case.
    EXPECT_GT(substitutions, 150);
    if (param.withApplications) {
        EXPECT_GT(applicationKeys, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Logics, RandomSystems,
                         ::testing::Values(SystemCase{QF_LRA, false, false}, SystemCase{QF_LIA, true, false},
                                           SystemCase{QF_UFLRA, false, true}, SystemCase{QF_UFLIA, true, true}),
                         [](auto const& info) {
                             std::string name = info.param.integral ? "Int" : "Real";
                             return name + (info.param.withApplications ? "UF" : "");
                         });

} // namespace
} // namespace tallisk
