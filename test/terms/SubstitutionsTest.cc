// Top-level facts, substitutions and their closure, learnt transitivity,
// function instantiation, nested Boolean roots and auxiliary ite variables.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"
#include "terms/Substitutor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

using Facts = MapWithKeys<PTRef, lbool, PTRefHash>;
using Substs = MapWithKeys<PTRef, PTRef, PTRefHash>;
using Entries = std::vector<std::pair<PTRef, PTRef>>;

// Lists the pairs in the order of the map's keys, so comparing the result checks the order as well
// as the content.
Entries entries(Substs const& s) {
    Entries out;
    for (PTRef k : s.getKeys()) out.emplace_back(k, s[k]);
    return out;
}

Substs makeSubsts(Entries const& e) {
    Substs s;
    for (auto const& [k, v] : e) s.insert(k, v);
    return s;
}

class SubstitutionsTest : public ::testing::Test {
protected:
    // Must stay first: the members below are initialised in declaration order, and each of them
    // calls logic, many with u or b.
    Logic logic{QF_UF};
    SRef u = logic.declareUninterpretedSort("U");
    SRef b = logic.getSort_bool();
    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");
    PTRef r = logic.mkBoolVar("r");
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef z = logic.mkVar(u, "z");
    PTRef w = logic.mkVar(u, "w");
    PTRef c = logic.mkConst(u, "c");
    SymRef f = logic.declareFun("f", u, vec<SRef>{u});
    SymRef g = logic.declareFun("g", u, vec<SRef>{u});
    SymRef f2 = logic.declareFun("f2", u, vec<SRef>{u, u});
    SymRef P = logic.declareFun("P", b, vec<SRef>{u});

    PTRef app(SymRef s, PTRef a) { return logic.mkUninterpFun(s, vec<PTRef>{a}); }
    PTRef app(SymRef s, PTRef a, PTRef a2) { return logic.mkUninterpFun(s, vec<PTRef>{a, a2}); }
    PTRef eq(PTRef a, PTRef a2) { return logic.mkEq(a, a2); }
    PTRef no(PTRef a) { return logic.mkNot(a); }
    PTRef conj(std::vector<PTRef> const& v) { return logic.mkAnd(vec<PTRef>(v)); }

    // Starts from an empty map, passes the result of getNewFacts out through ok and returns the
    // facts keyed by handle value, so a comparison does not depend on the order in which they were
    // entered.
    std::map<uint32_t, lbool> factsOf(PTRef root, bool& ok) {
        Facts facts;
        ok = logic.getNewFacts(root, facts);
        std::map<uint32_t, lbool> out;
        for (PTRef k : facts.getKeys()) out[k.x] = facts[k];
        return out;
    }
};

// ---- an independent evaluator over small domains ----

// Values: Bool terms 0/1, terms of U 0..2. Variables take the values of the
// current assignment; constants get distinct fixed values; uninterpreted
// applications read a table filled at random, consistently within a model.
class Evaluator {
    enum class Kind { True, False, Not, And, Or, Xor, Implies, Eq, Distinct, Ite, Const, Var, Fun };
    struct Node {
        Kind kind;
        uint32_t sym; // for Fun
        int domain;   // 2 for Bool, 3 for U
        std::vector<PTRef> args;
    };
    Logic& logic;
    std::mt19937& rng;
    std::unordered_map<uint32_t, Node> nodes; // term -> its classification, made once
    std::unordered_map<uint64_t, int> funs;   // (symbol, argument values) -> value
    std::vector<int> memoValue;               // by term id: value under the current assignment
    std::vector<uint32_t> memoStamp;          // by term id: the assignment the value belongs to
    // Starts at 1 while new memoStamp entries are 0, so a term not yet evaluated does not look up
    // to date. Raising it outdates the whole memo at once without clearing the vectors.
    uint32_t stamp = 1;

    Node const& node(PTRef t) {
        auto it = nodes.find(t.x);
        if (it != nodes.end()) return it->second;
        Pterm const& term = logic.getPterm(t);
        // Arguments are copied, so later evaluation does not depend on the Pterm reference. Fun is
        // the starting kind and stays for a term with arguments that no test below recognises.
        Node n{Kind::Fun, logic.getSymRef(t).x, domainSize(t), std::vector<PTRef>(term.begin(), term.end())};
        // True and false are tested first and the nullary tests come last, so the two truth values
        // are not taken for constants or variables.
        if (logic.isTrue(t))
            n.kind = Kind::True;
        else if (logic.isFalse(t))
            n.kind = Kind::False;
        else if (logic.isNot(t))
            n.kind = Kind::Not;
        else if (logic.isAnd(t))
            n.kind = Kind::And;
        else if (logic.isOr(t))
            n.kind = Kind::Or;
        else if (logic.isXor(t))
            n.kind = Kind::Xor;
        else if (logic.isImplies(t))
            n.kind = Kind::Implies;
        else if (logic.isEquality(t))
            n.kind = Kind::Eq;
        else if (logic.isDisequality(t))
            n.kind = Kind::Distinct;
        else if (logic.isIte(t))
            n.kind = Kind::Ite;
        else if (n.args.empty() && logic.isConstant(t))
            n.kind = Kind::Const;
        else if (n.args.empty())
            n.kind = Kind::Var;
        return nodes.emplace(t.x, std::move(n)).first->second;
    }

public:
    // Filled by forAllAssignments. eval reads it with at(), so a variable without a value throws
    // instead of counting as 0.
    std::map<uint32_t, int> vars; // variable -> value
    Evaluator(Logic& logic, std::mt19937& rng) : logic(logic), rng(rng) {}

    int domainSize(PTRef t) const { return logic.hasSortBool(t) ? 2 : 3; }

    // To be called whenever the assignment changes.
    void forgetValues() { stamp++; }

    // Evaluates by recursion and computes a shared subterm once per assignment, as its value is
    // kept under its term id together with the current stamp.
    int eval(PTRef t) {
        uint32_t const id = logic.getPterm(t).getId();
        if (id >= memoStamp.size()) {
            memoStamp.resize(id + 1, 0);
            memoValue.resize(id + 1, 0);
        }
        if (memoStamp[id] == stamp) return memoValue[id];
        Node const& n = node(t); // elements of an unordered_map stay in place
        // Evaluating an argument can resize the memo vectors and add nodes, so nothing may hold a
        // reference into the vectors across this call; the result is stored by index at the end.
        auto arg = [&](std::size_t i) { return eval(n.args[i]); };
        std::size_t const k = n.args.size();
        int res = 0;
        switch (n.kind) {
        case Kind::True:
            res = 1;
            break;
        case Kind::False:
            res = 0;
            break;
        case Kind::Not:
            res = !arg(0);
            break;
        case Kind::And:
            res = 1;
            // The argument stands left of &&, so it is evaluated even when res is already 0, and
            // function values are drawn whether or not an earlier argument was false.
            for (std::size_t i = 0; i < k; i++) res = arg(i) && res;
            break;
        case Kind::Or:
            for (std::size_t i = 0; i < k; i++) res = arg(i) || res;
            break;
        case Kind::Xor:
            res = arg(0) != arg(1);
            break;
        case Kind::Implies:
            res = !arg(0) || arg(1);
            break;
        case Kind::Eq:
            res = 1;
            for (std::size_t i = 1; i < k; i++) res = (arg(i) == arg(0)) && res;
            break;
        case Kind::Distinct:
            res = 1;
            // Distinct needs every pair: the values 0, 1, 0 differ between neighbours but not
            // between the first and the third.
            for (std::size_t i = 0; i < k; i++)
                for (std::size_t j = i + 1; j < k; j++) res = (arg(i) != arg(j)) && res;
            break;
        case Kind::Ite:
            res = arg(0) ? arg(1) : arg(2);
            break;
        case Kind::Const:
            res = static_cast<int>(id % 3);
            break;
        case Kind::Var:
            res = vars.at(t.x);
            break;
        case Kind::Fun: {
            // Packs symbol, argument values and argument count into one number. Values are at most
            // 2, so base 4 keeps them apart: symbol 5 with arguments 1 and 2 gives 5*4+1 = 21,
            // 21*4+2 = 86 and then 86*8+2 = 690. The count must stay below 8.
            uint64_t key = n.sym;
            for (std::size_t i = 0; i < k; i++) key = key * 4 + static_cast<uint64_t>(arg(i));
            key = key * 8 + k;
            auto f = funs.find(key);
            // A value is drawn at the first use and then kept for the lifetime of the evaluator,
            // across assignments too, so equal arguments give equal results. Predicates draw from
            // 0 and 1, functions into U from 0 to 2.
            if (f == funs.end()) f = funs.emplace(key, static_cast<int>(rng() % n.domain)).first;
            res = f->second;
            break;
        }
        }
        memoStamp[id] = stamp;
        memoValue[id] = res;
        return res;
    }
};

// Calls body for every assignment of vars.
void forAllAssignments(Evaluator& ev, std::vector<PTRef> const& vars, std::function<void()> const& body) {
    // Gives variable i each value of its domain in turn and recurses to the next one. Three Bool
    // and three U variables make 2*2*2 * 3*3*3 = 216 calls of body. It is a std::function because
    // the lambda calls itself by name.
    std::function<void(std::size_t)> rec = [&](std::size_t i) {
        if (i == vars.size()) {
            // The memo still holds values of the previous assignment, so it has to be outdated
            // before body evaluates anything. An empty vars still gives one call.
            ev.forgetValues();
            body();
            return;
        }
        for (int val = 0; val < ev.domainSize(vars[i]); val++) {
            ev.vars[vars[i].x] = val;
            rec(i + 1);
        }
    };
    rec(0);
}

// ---- getNewFacts ----

TEST_F(SubstitutionsTest, NewFactsOfTopLevelStructure) {
    PTRef const exy = eq(x, y);
    bool ok;
    auto facts = factsOf(conj({p, no(q), exy}), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(facts, (std::map<uint32_t, lbool>{{p.x, l_True}, {q.x, l_False}, {exy.x, l_True}}));

    // The negated or makes p false while the first conjunct makes it true, so the call reports a
    // contradiction.
    facts = factsOf(conj({p, no(logic.mkOr(p, q))}), ok);
    EXPECT_FALSE(ok);

    // Xor is entered as a true equality between p and the negation of q, not under its own handle.
    facts = factsOf(logic.mkXor(p, q), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(facts, (std::map<uint32_t, lbool>{{eq(p, no(q)).x, l_True}}));

    facts = factsOf(no(exy), ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(facts.empty());

    // A negated or asserts every argument negated; a predicate asserted
    // true is a fact, asserted false it is not; an or asserted true and an
    // and asserted false say nothing.
    PTRef const px = app(P, x);
    PTRef const py = app(P, y);
    facts = factsOf(no(logic.mkOr(vec<PTRef>{no(p), px, logic.mkAnd(q, r)})), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(facts, (std::map<uint32_t, lbool>{{p.x, l_True}}));
    facts = factsOf(conj({py, logic.mkOr(q, r)}), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(facts, (std::map<uint32_t, lbool>{{py.x, l_True}}));

    // An equality met with both values.
    facts = factsOf(conj({exy, no(exy)}), ok);
    EXPECT_EQ(logic.mkAnd(exy, no(exy)), logic.getTerm_false()); // already simplified away
    // mkAnd folds the clash away before getNewFacts could see it, so the equality is entered as
    // true beforehand. Asserting its negation then fails, while asserting the same value again
    // passes.
    Facts direct;
    direct.insert(exy, l_True);
    EXPECT_FALSE(logic.getNewFacts(no(exy), direct));
    EXPECT_TRUE(logic.getNewFacts(exy, direct));
}

TEST_F(SubstitutionsTest, XorFactMeetsTheUsualChecks) {
    // xor(p, q) asserts p = not q; asserting that equality false as well is
    // a contradiction.
    PTRef const e = eq(p, no(q));
    Facts facts;
    facts.insert(e, l_False);
    EXPECT_FALSE(logic.getNewFacts(logic.mkXor(p, q), facts));
    Facts again;
    // The xor and the second conjunct lead to the same equality with the same value, so the map
    // ends with one entry.
    EXPECT_TRUE(logic.getNewFacts(conj({logic.mkXor(p, q), e}), again));
    EXPECT_EQ(again.getSize(), 1); // entered once
}

// ---- retrieveSubstitutions ----

TEST_F(SubstitutionsTest, RetrieveSubstitutionsCases) {
    PTRef const fy = app(f, y), fx = app(f, x), fc = app(f, c), gx = app(g, x);
    PTRef const qr = logic.mkAnd(q, r);
    struct Case {
        std::vector<PtAsgn> lits;
        // In this table l_False comes only from p asserted with both values; l_Undef means that no
        // contradiction was found, even when no substitution results.
        lbool status;
        Entries expected;
    };
    // In the last row x would become f(y) and y would become g(x), each image holding the other's
    // key, so only the first pair is kept.
    std::vector<Case> const cases = {
        {{{eq(x, fy), l_True}}, l_Undef, {{x, fy}}},
        {{{eq(x, fx), l_True}}, l_Undef, {}},                          // occurs check
        {{{eq(x, y), l_True}, {eq(x, z), l_True}}, l_Undef, {{x, y}}}, // the first wins
        {{{p, l_True}, {p, l_False}}, l_False, {}},
        {{{p, l_True}, {p, l_True}}, l_Undef, {{p, logic.getTerm_true()}}},
        {{{q, l_False}}, l_Undef, {{q, logic.getTerm_false()}}},
        {{{eq(fy, c), l_True}}, l_Undef, {{fy, c}}}, // a constant is the image
        {{{eq(x, c), l_True}}, l_Undef, {{x, c}}},
        {{{eq(fc, c), l_True}}, l_Undef, {}},                     // c occurs in f(c)
        {{{eq(x, fy), l_False}}, l_Undef, {}},                    // false equality
        {{{eq(fy, gx), l_True}}, l_Undef, {}},                    // no nullary side
        {{{eq(p, qr), l_True}}, l_Undef, {{p, qr}}},              // Bool equality
        {{{eq(p, qr), l_True}, {p, l_True}}, l_Undef, {{p, qr}}}, // p has a term already
        {{{p, l_True}, {eq(p, qr), l_True}}, l_Undef, {{p, logic.getTerm_true()}}},
        {{{x, l_True}}, l_Undef, {}},                                     // not a Bool variable
        {{{p, l_Undef}}, l_Undef, {}},                                    // no value
        {{{eq(x, fy), l_True}, {eq(y, gx), l_True}}, l_Undef, {{x, fy}}}, // loop broken
    };
    for (std::size_t i = 0; i < cases.size(); i++) {
        vec<PtAsgn> lits;
        for (PtAsgn l : cases[i].lits) lits.push(l);
        SubstitutionOutcome const out = logic.retrieveSubstitutions(lits);
        EXPECT_EQ(out.status, cases[i].status) << "case " << i;
        EXPECT_EQ(entries(out.substitutions), cases[i].expected) << "case " << i;
    }
}

// ---- substitutionsTransitiveClosure ----

TEST_F(SubstitutionsTest, ClosureOfAChain) {
    PTRef const fy = app(f, y);
    Substs s = makeSubsts({{x, fy}, {y, c}});
    logic.substitutionsTransitiveClosure(s);
    EXPECT_EQ(entries(s), (Entries{{x, app(f, c)}, {y, c}}));

    // The chain has two links, so c has to pass through y before it reaches x: f(y), f(g(z)),
    // f(g(c)).
    Substs three = makeSubsts({{x, app(f, y)}, {y, app(g, z)}, {z, c}});
    logic.substitutionsTransitiveClosure(three);
    EXPECT_EQ(entries(three), (Entries{{x, app(f, app(g, c))}, {y, app(g, c)}, {z, c}}));

    Substs empty;
    logic.substitutionsTransitiveClosure(empty);
    EXPECT_EQ(empty.getSize(), 0);
}

TEST_F(SubstitutionsTest, ClosureOfACyclicMapEnds) {
    // Maps that the loop breaker would never let through, given directly.
    struct Case {
        Entries input;
        Entries expected;
    };
    PTRef const fy = app(f, y), gx = app(g, x), fx = app(f, x);
    // A key mapped to itself carries no substitution; that is how a cycle is cut while the number
    // of entries stays the same. The fourth result is still sound: its input makes x = f(y) = f(c)
    // = g(x), so g(x) and g(g(x)) are equal.
    std::vector<Case> const cases = {
        {{{x, fy}, {y, gx}}, {{x, app(f, y)}, {y, y}}}, // y closes the cycle and keeps itself
        {{{x, fx}}, {{x, x}}},
        {{{x, fy}, {y, gx}, {z, y}}, {{x, fy}, {y, y}, {z, y}}},
        // f(c) becomes a key's image only once y is rewritten: x -> f(y) ->
        // f(c) -> g(x) would feed itself.
        {{{x, fy}, {y, c}, {app(f, c), gx}}, {{x, x}, {y, c}, {app(f, c), app(g, gx)}}},
        // f(y) is rebuilt as the key f(x), whose value holds f(y) again:
        // each pass would double the value.
        {{{y, x}, {app(f, x), app(g, fy)}}, {{y, x}, {app(f, x), app(f, x)}}},
        {{{y, x}, {z, app(f2, fy, fy)}, {app(f, x), app(g, fy)}},
         {{y, x}, {z, app(f2, app(g, app(f, x)), app(g, app(f, x)))}, {app(f, x), app(f, x)}}},
    };
    for (std::size_t i = 0; i < cases.size(); i++) {
        Substs s = makeSubsts(cases[i].input);
        logic.substitutionsTransitiveClosure(s);
        EXPECT_EQ(entries(s), cases[i].expected) << "case " << i;
    }
}

// Random maps (cyclic ones included) over Bool and U variables: the closure
// ends, leaves no substituted key in any value, and keeps the meaning: under
// every assignment satisfying the original equalities, each key equals its
// closed value and a formula equals its substituted form.
TEST_F(SubstitutionsTest, ClosureIsSoundOnRandomMaps) {
    std::mt19937 rng(4242);
    std::vector<PTRef> const boolVars{p, q, r};
    std::vector<PTRef> const uVars{x, y, z};
    // Has to name each variable the random terms can contain, or evaluation throws. w is left out
    // because it is not drawn, and c has its own fixed value.
    std::vector<PTRef> allVars = boolVars;
    allVars.insert(allVars.end(), uVars.begin(), uVars.end());

    std::function<PTRef(int)> uTerm = [&](int depth) -> PTRef {
        if (depth == 0 || rng() % 3 == 0) return rng() % 5 == 0 ? c : uVars[rng() % uVars.size()];
        switch (rng() % 3) {
        case 0:
            return app(f, uTerm(depth - 1));
        case 1:
            return app(g, uTerm(depth - 1));
        default:
            return app(f2, uTerm(depth - 1), uTerm(depth - 1));
        }
    };
    std::function<PTRef(int)> boolTerm = [&](int depth) -> PTRef {
        if (depth == 0 || rng() % 4 == 0) {
            // Leaves hold U terms of depth 1 at most, so a Bool key can get an image that contains
            // U keys, and substitution has to cross from one sort to the other.
            switch (rng() % 3) {
            case 0:
                return app(P, uTerm(1));
            case 1:
                return eq(uTerm(1), uTerm(1));
            default:
                return boolVars[rng() % boolVars.size()];
            }
        }
        PTRef const a = boolTerm(depth - 1), a2 = boolTerm(depth - 1);
        switch (rng() % 6) {
        case 0:
            return logic.mkAnd(a, a2);
        case 1:
            return logic.mkOr(a, a2);
        case 2:
            return no(a);
        case 3:
            return logic.mkXor(a, a2);
        case 4:
            return eq(a, a2);
        default:
            return logic.mkIte(a, a2, boolTerm(depth - 1));
        }
    };

    int keptSubstitutions = 0;
    for (int round = 0; round < 150; round++) {
        // Each variable is considered once and taken half the time, so keys are distinct and the
        // size check below can compare with the list.
        Entries original;
        for (PTRef v : boolVars)
            if (rng() % 2) original.emplace_back(v, boolTerm(2));
        for (PTRef v : uVars)
            if (rng() % 2) original.emplace_back(v, uTerm(2));
        Substs closed = makeSubsts(original);
        logic.substitutionsTransitiveClosure(closed);
        // The closure keeps the entry of a refused key, mapped to itself, rather than removing it.
        ASSERT_EQ(closed.getSize(), static_cast<int>(original.size()));

        for (PTRef k : closed.getKeys()) {
            if (closed[k] == k) continue;
            keptSubstitutions++;
            // Includes k itself. A kept key inside a kept value would survive in the result,
            // because the Substitutor goes over a formula once and does not substitute in images.
            for (PTRef k2 : closed.getKeys()) {
                if (closed[k2] == k2) continue;
                EXPECT_FALSE(logic.contains(closed[k], k2)) << "round " << round;
            }
        }

        PTRef const formula = boolTerm(3);
        Substitutor substitutor(logic, closed);
        PTRef const substituted = substitutor.rewrite(formula);
        for (int model = 0; model < 3; model++) {
            // A new evaluator per model means new function tables, so the three runs draw their
            // own f, g, f2 and P.
            Evaluator ev(logic, rng);
            forAllAssignments(ev, allVars, [&]() {
                // Replacing a key by its value is only justified where the two are equal, so
                // assignments that break an original equality are skipped. The return, like a
                // failing ASSERT inside the lambda, leaves only this one call.
                for (auto const& [k, v] : original)
                    if (ev.eval(k) != ev.eval(v)) return;
                for (PTRef k : closed.getKeys()) ASSERT_EQ(ev.eval(k), ev.eval(closed[k])) << "round " << round;
                ASSERT_EQ(ev.eval(formula), ev.eval(substituted)) << "round " << round;
            });
        }
    }
    // Guards against a closure that passes by mapping nearly every key to itself.
    EXPECT_GT(keptSubstitutions, 100);
}

// The whole road: facts of a random conjunction, substitutions from them,
// their closure, and the substituted formula, checked by truth tables.
TEST_F(SubstitutionsTest, FactsAndSubstitutionsAreSoundOnRandomConjunctions) {
    std::mt19937 rng(777);
    std::vector<PTRef> const boolVars{p, q, r};
    std::vector<PTRef> const uVars{x, y, z};
    std::vector<PTRef> allVars = boolVars;
    allVars.insert(allVars.end(), uVars.begin(), uVars.end());
    auto uTerm = [&]() -> PTRef {
        PTRef t = rng() % 6 == 0 ? c : uVars[rng() % uVars.size()];
        for (unsigned d = rng() % 3; d > 0; d--) t = rng() % 2 ? app(f, t) : app(g, t);
        return t;
    };
    auto bvar = [&]() { return boolVars[rng() % boolVars.size()]; };
    // There is no depth limit. Two of the seven cases draw two more literals, on average 4/7 new
    // calls for each one, so the recursion dies out.
    std::function<PTRef()> literal = [&]() -> PTRef {
        PTRef l;
        switch (rng() % 7) {
        case 0:
            l = bvar();
            break;
        case 1:
            l = eq(uTerm(), uTerm());
            break;
        case 2:
            // Gives Bool variables a formula as image; the variable may occur in the or itself,
            // which then meets the occurs check.
            l = eq(bvar(), logic.mkOr(bvar(), bvar()));
            break;
        case 3:
            l = logic.mkXor(bvar(), bvar());
            break;
        case 4:
            l = app(P, uTerm());
            break;
        case 5:
            l = logic.mkOr(literal(), literal());
            break;
        default:
            l = logic.mkAnd(literal(), literal());
            break;
        }
        return rng() % 3 == 0 ? no(l) : l;
    };

    int withSubstitutions = 0, contradictions = 0;
    for (int round = 0; round < 200; round++) {
        std::vector<PTRef> lits;
        for (unsigned n = 1 + rng() % 5; n > 0; n--) lits.push_back(literal());
        PTRef const root = conj(lits);
        Facts facts;
        // After a contradiction the round goes on with the facts entered so far; the loop below
        // then requires that no assignment makes root true.
        bool const consistent = logic.getNewFacts(root, facts);
        vec<PtAsgn> asserted;
        for (PTRef k : facts.getKeys()) asserted.push(PtAsgn(k, facts[k]));
        SubstitutionOutcome outcome = logic.retrieveSubstitutions(asserted);
        Substs& substs = outcome.substitutions;
        bool const refuted = !consistent || outcome.status == l_False;
        if (refuted) contradictions++;
        if (substs.getSize() > 0) withSubstitutions++;
        // Needed before the substitution, as a single pass would leave keys that occur in other
        // images.
        logic.substitutionsTransitiveClosure(substs);
        PTRef const formula = conj({literal(), literal()});
        Substitutor substitutor(logic, substs);
        PTRef const substituted = substitutor.rewrite(formula);

        for (int model = 0; model < 3; model++) {
            Evaluator ev(logic, rng);
            forAllAssignments(ev, allVars, [&]() {
                // Facts and substitutions are consequences of root, so they have to hold only
                // where root does. An assignment that gets past this line also shows root
                // satisfiable, which a refuted root must not be.
                if (!ev.eval(root)) return;
                ASSERT_FALSE(refuted) << "round " << round << ": a satisfiable root was refuted";
                for (PTRef k : facts.getKeys()) ASSERT_EQ(ev.eval(k), facts[k] == l_True ? 1 : 0) << "round " << round;
                for (PTRef k : substs.getKeys()) ASSERT_EQ(ev.eval(k), ev.eval(substs[k])) << "round " << round;
                ASSERT_EQ(ev.eval(formula), ev.eval(substituted)) << "round " << round;
            });
        }
    }
    EXPECT_GT(withSubstitutions, 50);
    EXPECT_GT(contradictions, 0);
}

// ---- learnEqTransitivity, contains ----

TEST_F(SubstitutionsTest, LearnsTheEqualityOfADiamond) {
    // Both branches lead from x to z, one through y and one through w, so x = z follows from the
    // or.
    PTRef const diamond = logic.mkOr(logic.mkAnd(eq(x, y), eq(y, z)), logic.mkAnd(eq(x, w), eq(w, z)));
    EXPECT_EQ(logic.learnEqTransitivity(diamond), logic.mkImpl(diamond, eq(x, z)));
    EXPECT_EQ(logic.learnEqTransitivity(diamond), logic.mkOr(no(diamond), eq(x, z)));
    // Inside a larger formula it is found as well.
    PTRef const larger = logic.mkAnd(p, logic.mkOr(q, diamond));
    // Only the diamond implies x = z; the surrounding formula does not become part of what is
    // learnt.
    EXPECT_EQ(logic.learnEqTransitivity(larger), logic.mkImpl(diamond, eq(x, z)));

    struct Case {
        PTRef formula;
        char const* why;
    };
    // Nothing is learnt from these, and the result is true, which is neutral in a conjunction. In
    // the first, the left branch joins x with z and the right one x with y.
    Case const none[] = {
        {logic.mkOr(logic.mkAnd(eq(x, y), eq(y, z)), logic.mkAnd(eq(x, w), eq(w, y))), "other end points"},
        {logic.mkOr(logic.mkAnd(eq(x, y), eq(z, w)), logic.mkAnd(eq(x, z), eq(z, w))), "no shared term"},
        {logic.mkOr(logic.mkAnd(eq(x, y), p), logic.mkAnd(eq(x, w), eq(w, y))), "not an equality"},
        {logic.mkOr(vec<PTRef>{logic.mkAnd(eq(x, y), eq(y, z)), logic.mkAnd(eq(x, w), eq(w, z)), p}), "three"},
        {p, "a variable"},
    };
    for (Case const& cs : none) EXPECT_EQ(logic.learnEqTransitivity(cs.formula), logic.getTerm_true()) << cs.why;
}

TEST_F(SubstitutionsTest, ContainsTable) {
    struct Case {
        PTRef term, target;
        bool expected;
    };
    // A term contains itself, and whole subterms count, not just variables. The search goes down
    // only, so f(x) does not contain f(f(x)).
    Case const cases[] = {
        {x, x, true},
        {app(f, app(g, x)), x, true},
        {app(f, y), x, false},
        {app(f2, app(f, y), app(g, x)), app(g, x), true},
        {app(f, x), app(f, app(f, x)), false},
        {logic.mkAnd(p, q), q, true},
        {c, x, false},
    };
    for (Case const& cs : cases)
        EXPECT_EQ(logic.contains(cs.term, cs.target), cs.expected) << logic.pp(cs.term) << " / " << logic.pp(cs.target);
}

// ---- instantiateFunctionTemplate ----

TEST_F(SubstitutionsTest, InstantiateFunctionTemplate) {
    TemplateFunction const tf("h", vec<PTRef>{x, y}, u, app(f2, x, y));
    // Replacing one parameter after the other would turn f2(x, y) into f2(y, y) and then f2(x, x).
    EXPECT_EQ(logic.instantiateFunctionTemplate(tf, vec<PTRef>{y, x}), app(f2, y, x)); // all at once
    // The x inside the second argument belongs to the caller and must not be replaced by c.
    EXPECT_EQ(logic.instantiateFunctionTemplate(tf, vec<PTRef>{c, app(f, x)}), app(f2, c, app(f, x)));

    TemplateFunction const constant("k", vec<PTRef>(), b, logic.mkAnd(p, q));
    EXPECT_EQ(logic.instantiateFunctionTemplate(constant, vec<PTRef>()), logic.mkAnd(p, q));

    // Taken before the failing calls to show that a rejected instantiation leaves no new terms
    // behind.
    int const before = logic.getNumberOfTerms();
    try {
        logic.instantiateFunctionTemplate(tf, vec<PTRef>{x});
        ADD_FAILURE() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Function instantiation argument count mismatch");
    }
    try {
        logic.instantiateFunctionTemplate(tf, vec<PTRef>{x, p});
        ADD_FAILURE() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Function instantiation source and target sort mismatch");
    }
    EXPECT_EQ(logic.getNumberOfTerms(), before);
}

// ---- getNestedBoolRoots ----

TEST_F(SubstitutionsTest, NestedBoolRoots) {
    SymRef const fb = logic.declareFun("fb", u, vec<SRef>{b, b});
    PTRef const qr = logic.mkAnd(q, r);
    PTRef const fpq = logic.mkUninterpFun(fb, vec<PTRef>{p, qr});
    auto roots = [&](PTRef t) {
        vec<PTRef> v = logic.getNestedBoolRoots(t);
        return std::vector<PTRef>(v.begin(), v.end());
    };
    // The search ends at a root: q and r inside the second argument are not listed.
    EXPECT_EQ(roots(eq(fpq, c)), (std::vector<PTRef>{p, qr}));
    // Arguments of a top-level and are not under a non-Bool term, so they are not nested roots.
    EXPECT_EQ(roots(logic.mkAnd(p, eq(x, y))), (std::vector<PTRef>{}));
    // The condition of a non-Bool ite, and predicates' Bool arguments.
    PTRef const ite = logic.mkIte(p, x, y);
    EXPECT_EQ(roots(eq(ite, z)), (std::vector<PTRef>{p}));
    // One entry per application the term is an argument of.
    PTRef const fpp = logic.mkUninterpFun(fb, vec<PTRef>{p, p});
    EXPECT_EQ(roots(eq(fpp, c)), (std::vector<PTRef>{p, p}));
}

// ---- auxiliary ite variables ----

TEST_F(SubstitutionsTest, RemoveAuxVarsUsesTheRegistryOnly) {
    PTRef const ite = logic.mkIte(p, x, y);
    // The name is built like that of an auxiliary variable, but only the registration on the next
    // line links it to the ite.
    PTRef const aux = logic.mkVar(u, (".ite" + std::to_string(ite.x)).c_str());
    logic.registerIteAuxVar(aux, ite);
    EXPECT_EQ(logic.getIteForAuxVar(aux), ite);
    EXPECT_EQ(logic.removeAuxVars(app(f, aux)), app(f, ite));
    EXPECT_EQ(logic.removeAuxVars(aux), ite);

    // Names alone mean nothing: a caller's ".ite4" or ".items" is kept.
    PTRef const ite4 = logic.mkVar(u, ".ite4");
    PTRef const items = logic.mkVar(u, ".items");
    PTRef const user = eq(ite4, items);
    EXPECT_EQ(logic.getIteForAuxVar(ite4), PTRef::Undef);
    EXPECT_EQ(logic.removeAuxVars(user), user);
    // Both kinds in one equality: the registered variable turns back into its ite, the
    // unregistered one stays.
    EXPECT_EQ(logic.removeAuxVars(logic.mkAnd(eq(aux, ite4), p)), logic.mkAnd(eq(ite, ite4), p));

    EXPECT_THROW(logic.registerIteAuxVar(app(f, x), ite), ApiException); // not a variable
    EXPECT_THROW(logic.registerIteAuxVar(z, x), ApiException);           // not an ite
    EXPECT_THROW(logic.registerIteAuxVar(p, ite), ApiException);         // other sort
}

} // namespace
} // namespace tallisk
