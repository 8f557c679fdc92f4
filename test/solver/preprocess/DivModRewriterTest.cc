// Div/mod rewriting: the definitions it builds, the registry of its
// auxiliary variables and their removal, and its place in the preprocessing
// of the pure arithmetic theories. Meaning is checked against a reference
// evaluator in GMP integers with the Euclidean div and mod.
#include "solver/preprocess/DivModRewriter.h"
#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "solver/preprocess/LATheory.h"
#include "terms/Rewriter.h"
#include "terms/TermVisitor.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {
namespace {

// (q, r) with a = b*q + r and 0 <= r < |b|.
std::pair<mpz_class, mpz_class> euclid(mpz_class const& a, mpz_class const& b) {
    // The remainder is taken by |b| because flooring by a positive divisor lands in 0..|b|-1 for a
    // negative dividend too. For a = -7, b = -3 the remainder by 3 is 2, the difference is -9, and
    // q is -9 / -3 = 3, which checks as -3*3 + 2 = -7.
    mpz_class const absB = abs(b);
    mpz_class r;
    mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), absB.get_mpz_t());
    mpz_class const diff = a - r;
    mpz_class q;
    // mpz_divexact is only defined when the division leaves no rest. It leaves none here, since a
    // - r is a multiple of |b| and so of b. Dividing by the signed b gives q its sign. b must not
    // be zero.
    mpz_divexact(q.get_mpz_t(), diff.get_mpz_t(), b.get_mpz_t());
    return {q, r};
}

using Point = std::unordered_map<PTRef, mpz_class, PTRefHash>;

// Evaluates original and rewritten formulas at a point of the caller's
// variables. A div or mod term gets its Euclidean value; a registered
// auxiliary variable gets the value of the term it stands for, unless
// overridden (the point "extended with d = x div y, m = x mod y").
class Evaluator {
    ArithLogic& l;

public:
    Point point;
    Point overrides; // values forced on auxiliary variables

    explicit Evaluator(ArithLogic& l) : l(l) {}

    // Evaluates recursively in rationals, since numerals may be fractional. Integrality is checked
    // only where div and mod need it, in divMod.
    mpq_class value(PTRef t) {
        if (l.isNumConst(t)) return mpq_class(l.getNumConst(t).get_str(), 10);
        Pterm const& term = l.getPterm(t);
        if (l.isPlus(t)) {
            mpq_class s = 0;
            for (PTRef a : term) s += value(a);
            return s;
        }
        if (l.isTimes(t)) {
            mpq_class s = 1;
            for (PTRef a : term) s *= value(a);
            return s;
        }
        if (l.isIntDiv(t) || l.isMod(t)) {
            bool const isDiv = l.isIntDiv(t);
            return divMod(value(term[0]), value(term[1]), isDiv);
        }
        if (l.isVar(t)) {
            // The lookup order matters. A forced value must win over the defined one, or the
            // uniqueness checks would test nothing, and the registry is asked only for variables
            // the point does not set.
            if (auto it = overrides.find(t); it != overrides.end()) return mpq_class(it->second);
            if (auto it = point.find(t); it != point.end()) return mpq_class(it->second);
            // The operands go through value() again, so a div term or another auxiliary variable
            // inside the dividend gets its value in the same way.
            if (auto aux = l.getDivModForAuxVar(t))
                return divMod(value(aux->operands.dividend), value(aux->operands.divisor), aux->isDiv);
        }
        // ADD_FAILURE does not stop the test. The returned 0 only lets the evaluation finish, and
        // the test is already marked as failed.
        ADD_FAILURE() << "no value for " << l.pp(t);
        return 0;
    }

    // Handles just the connectives and the two arithmetic relations listed here. Formulas built
    // with mkLt also come through, so they have to arrive in one of these shapes; any other shape
    // is reported as a failure.
    bool holds(PTRef t) {
        if (l.isTrue(t)) return true;
        if (l.isFalse(t)) return false;
        Pterm const& term = l.getPterm(t);
        std::vector<PTRef> args(term.begin(), term.end());
        if (l.isNot(t)) return !holds(args[0]);
        if (l.isAnd(t)) {
            for (PTRef a : args)
                if (!holds(a)) return false;
            return true;
        }
        if (l.isOr(t)) {
            for (PTRef a : args)
                if (holds(a)) return true;
            return false;
        }
        if (l.isLeq(t)) return value(args[0]) <= value(args[1]);
        if (l.isNumEq(t)) return value(args[0]) == value(args[1]);
        ADD_FAILURE() << "cannot evaluate " << l.pp(t);
        return false;
    }

private:
    // euclid works on integers, so both values must have denominator 1 before their numerators are
    // used. The divisor must also be nonzero.
    static mpq_class divMod(mpq_class const& a, mpq_class const& b, bool isDiv) {
        EXPECT_EQ(a.get_den(), 1);
        EXPECT_EQ(b.get_den(), 1);
        auto const [q, r] = euclid(a.get_num(), b.get_num());
        return mpq_class(isDiv ? q : r);
    }
};

// Collects the div terms of a formula in the post-order of the walks.
struct DivCollector : DefaultVisitorConfig {
    ArithLogic const& l;
    std::vector<PTRef> found;
    explicit DivCollector(ArithLogic const& l) : l(l) {}
    void visit(PTRef t) override {
        if (l.isIntDiv(t)) found.push_back(t);
    }
};

// Googletest builds a fresh fixture for each test, so each one starts with its own logic and
// without auxiliary pairs from another test.
class DivModRewriterTest : public ::testing::Test {
protected:
    ArithLogic logic{Logic_t::QF_LIA};
    PTRef x = logic.mkIntVar("x");
    PTRef y = logic.mkIntVar("y");
    PTRef z = logic.mkIntVar("z");

    PTRef n(long k) { return logic.mkIntConst(FastRational(k)); }
    PTRef div(PTRef a, long k) { return logic.mkIntDiv(a, n(k)); }
    PTRef mod(PTRef a, long k) { return logic.mkMod(a, n(k)); }
    std::string name(PTRef v) { return logic.getSymName(logic.getSymRef(v)); }
    // The part of an auxiliary variable's name that encodes its operands: handles 12 and 7 give
    // "_12_7".
    static std::string handles(PTRef a, PTRef b) { return "_" + std::to_string(a.x) + "_" + std::to_string(b.x); }

    // x = y*d + m, 0 <= m, m <= |y| - 1, built as the rewriting builds it.
    PTRef definition(PTRef a, long k, PTRef d, PTRef m) {
        // The bound uses the absolute value of the divisor: for k = -3 it is m <= 2. Over the
        // integers that equals m < 3. The tests compare term handles, so the shape and nesting
        // here must follow the rewriting exactly, not just mean the same.
        PTRef const bounds =
            logic.mkAnd(vec<PTRef>{logic.mkBinaryLeq(n(0), m), logic.mkBinaryLeq(m, n((k < 0 ? -k : k) - 1))});
        // Here the divisor keeps its sign, unlike in the bounds.
        PTRef const eq = logic.mkBinaryEq(a, logic.mkPlus(vec<PTRef>{logic.mkTimes(vec<PTRef>{n(k), d}), m}));
        return logic.mkAnd(vec<PTRef>{eq, bounds});
    }

    // The rewritten formula without the definitions, and the definitions.
    std::pair<PTRef, std::vector<PTRef>> rewriteParts(PTRef f) {
        // The rewriter fills cfg with definitions while it walks f, so they can be read only after
        // rewrite() has returned. They are copied because cfg ends with this function.
        DivModConfig cfg(logic);
        PTRef const body = Rewriter<DivModConfig>(logic, cfg).rewrite(f);
        std::vector<PTRef> defs(cfg.getDefinitions().begin(), cfg.getDefinitions().end());
        return {body, defs};
    }
};

TEST_F(DivModRewriterTest, OnePairAndOneDefinitionPerOperands) {
    for (long k : {3L, -3L, 7L, -2L}) {
        PTRef const f = logic.mkAnd(logic.mkEq(div(x, k), y), logic.mkLeq(mod(x, k), z));
        PTRef const r = rewriteDivMod(logic, f);
        // The pair is looked up after the rewriting because the rewriting is what registers it.
        // Before that the lookup gives PTRef::Undef.
        DivModAuxVars const vars = logic.getDivModAuxVarsFor(x, n(k));
        ASSERT_NE(vars.divVar, PTRef::Undef) << k;
        EXPECT_EQ(name(vars.divVar), ".div" + handles(x, n(k)));
        EXPECT_EQ(name(vars.modVar), ".mod" + handles(x, n(k)));
        EXPECT_TRUE(logic.yieldsSortInt(vars.divVar) && logic.yieldsSortInt(vars.modVar));
        PTRef const body = logic.mkAnd(logic.mkEq(vars.divVar, y), logic.mkLeq(vars.modVar, z));
        // The body comes first and the single definition second, although f uses both div and mod:
        // the two share one pair because their operands are equal.
        EXPECT_EQ(r, logic.mkAnd(vec<PTRef>{body, definition(x, k, vars.divVar, vars.modVar)})) << logic.pp(r);
        EXPECT_FALSE(containsDivMod(logic, r));
        // A second call makes the same variables and conjoins the definition again.
        EXPECT_EQ(rewriteDivMod(logic, f), r);
    }
}

TEST_F(DivModRewriterTest, DefinitionsFollowThePostOrder) {
    // Both terms divide by 3, so the dividend alone tells the two pairs apart.
    PTRef const f = logic.mkLt(div(y, 3), div(x, 3));
    DivCollector collect(logic);
    // The expected order is taken from a walk over the built term, not from the way the formula is
    // written above, so the test does not depend on how mkLt arranges its arguments.
    TermVisitor<DivCollector>(logic, collect).visit(f);
    ASSERT_EQ(collect.found.size(), 2u);
    auto const [body, defs] = rewriteParts(f);
    ASSERT_EQ(defs.size(), 2u);
    for (std::size_t i = 0; i < 2; i++) {
        PTRef const a = logic.getPterm(collect.found[i])[0];
        DivModAuxVars const vars = logic.getDivModAuxVarsFor(a, n(3));
        EXPECT_EQ(defs[i], definition(a, 3, vars.divVar, vars.modVar)) << i;
    }
    EXPECT_EQ(rewriteDivMod(logic, f), logic.mkAnd(vec<PTRef>{body, defs[0], defs[1]}));
}

TEST_F(DivModRewriterTest, FormulaWithoutDivModIsUnchanged) {
    // With no definitions to conjoin, the result must be the same handle as the input, also for
    // the constant true.
    for (PTRef f : {logic.mkLeq(x, y), logic.mkOr(logic.mkEq(x, n(2)), logic.mkLt(y, z)), logic.getTerm_true()})
        EXPECT_EQ(rewriteDivMod(logic, f), f) << logic.pp(f);
}

TEST_F(DivModRewriterTest, OnlyFormulasAreRewritten) {
    for (PTRef t : {x, div(x, 3), PTRef::Undef}) {
        // The exception is caught by hand because the message is compared too, which EXPECT_THROW
        // alone would not do.
        try {
            rewriteDivMod(logic, t);
            ADD_FAILURE() << "no error";
        } catch (ApiException const& e) {
            EXPECT_STREQ(e.what(), "Div/Mod rewriting should only be called on formulas, not terms!");
        }
    }
}

TEST_F(DivModRewriterTest, RemoveAuxVarsGivesBackTheOriginals) {
    PTRef const nested = div(logic.mkPlus(mod(div(x, 3), -2), y), 5); // three levels
    std::vector<PTRef> const formulas = {
        logic.mkEq(div(x, 3), mod(x, 3)),
        logic.mkLeq(nested, logic.mkPlus(mod(z, 7), n(1))),
        logic.mkOr(logic.mkNot(logic.mkEq(div(div(x, 2), 2), y)), logic.mkLt(mod(x, -4), n(3))),
    };
    // Only the body is mapped back. The full result also holds the definitions, which would stay
    // as extra conjuncts and never equal f.
    for (PTRef f : formulas) {
        auto const [body, defs] = rewriteParts(f);
        EXPECT_FALSE(containsDivMod(logic, body)) << logic.pp(body);
        // For nested terms this asks for complete expansion: the variable for div(div(x, 2), 2)
        // must come back with the inner div restored, not with the inner auxiliary variable.
        EXPECT_EQ(logic.removeAuxVars(body), f) << logic.pp(body);
    }
    // This pair exists because the first formula of the loop contains both x div 3 and x mod 3.
    DivModAuxVars const vars = logic.getDivModAuxVarsFor(x, n(3));
    EXPECT_EQ(tryGetOriginalDivModTerm(logic, vars.divVar), div(x, 3));
    EXPECT_EQ(tryGetOriginalDivModTerm(logic, vars.modVar), mod(x, 3));
    EXPECT_EQ(tryGetOriginalDivModTerm(logic, x), std::nullopt);
    // Only registered variables have an original. A div term is already one, so it gives no
    // result, just like the caller's x.
    EXPECT_EQ(tryGetOriginalDivModTerm(logic, div(x, 3)), std::nullopt);
    // Within a larger term, and with the caller's variables untouched.
    PTRef const sum = logic.mkPlus(vars.divVar, logic.mkTimes(n(2), y));
    EXPECT_EQ(logic.removeAuxVars(sum), logic.mkPlus(div(x, 3), logic.mkTimes(n(2), y)));
}

TEST_F(DivModRewriterTest, NamesAloneAreNeverDecoded) {
    // Declared before any rewriting: the last one names real handles.
    std::vector<std::string> const names = {".div_5",
                                            ".div_5_7x",
                                            ".div",
                                            ".mod",
                                            ".div_12_7",
                                            ".modulus",
                                            ".div" + handles(x, n(3)),
                                            ".mod" + handles(x, n(3))};
    std::vector<PTRef> users;
    // Entries 6 and 7 carry exactly the names the rewriting would pick for x and 3. This works
    // because n(3) gives the same handle each time, so the names built above stay accurate.
    for (std::string const& s : names) users.push_back(logic.mkIntVar(s.c_str()));
    for (PTRef u : users) {
        EXPECT_EQ(tryGetOriginalDivModTerm(logic, u), std::nullopt) << name(u);
        EXPECT_EQ(logic.removeAuxVars(u), u) << name(u);
    }

    // The rewriting does not take over the caller's ".div_X_3" and ".mod_X_3".
    PTRef const f = logic.mkEq(div(x, 3), users[6]);
    PTRef const r = rewriteDivMod(logic, f);
    DivModAuxVars const vars = logic.getDivModAuxVarsFor(x, n(3));
    EXPECT_NE(vars.divVar, users[6]);
    EXPECT_NE(vars.modVar, users[7]);
    // A taken name gets a numeric suffix, so the rewriting makes a new variable instead of giving
    // the caller's variable a second meaning.
    EXPECT_EQ(name(vars.divVar), ".div" + handles(x, n(3)) + ".1");
    EXPECT_EQ(name(vars.modVar), ".mod" + handles(x, n(3)) + ".1");
    EXPECT_EQ(r, logic.mkAnd(logic.mkEq(vars.divVar, users[6]), definition(x, 3, vars.divVar, vars.modVar)));
    EXPECT_EQ(logic.removeAuxVars(logic.mkEq(vars.divVar, users[6])), f);
    // Even now that a pair for x and 3 exists, the caller's variable of nearly the same name stays
    // itself: the registry decides, not the name.
    EXPECT_EQ(logic.removeAuxVars(users[6]), users[6]);
}

TEST_F(DivModRewriterTest, RegistryRefusesWhatCannotBeAnAuxiliaryPair) {
    PTRef const three = n(3);
    PTRef const d = logic.mkIntVar("d");
    PTRef const m = logic.mkIntVar("m");
    PTRef const b = logic.mkBoolVar("b");
    // The last row of the table needs this term to be newer than d and m, so it must stay below
    // them. A dividend older than its variables cannot contain them, which rules out a variable
    // standing for a term that includes itself.
    PTRef const late = logic.mkPlus(x, y); // made after d and m
    struct Case {
        char const* why;
        PTRef dividend, divisor, divVar, modVar;
    };
    // Each row breaks one requirement and keeps the other operands valid, so a missing check shows
    // up under its own label.
    std::vector<Case> const cases = {
        {"same variable twice", x, three, d, d},
        {"not a variable", x, three, logic.mkPlus(d, n(1)), m},
        {"not Int", x, three, d, b},
        {"undefined variable", x, three, PTRef::Undef, m},
        {"divisor not a numeral", x, y, d, m},
        {"zero divisor", x, n(0), d, m},
        {"undefined dividend", PTRef::Undef, three, d, m},
        {"Bool dividend", b, three, d, m},
        {"variables older than the dividend", late, three, d, m},
    };
    for (Case const& c : cases)
        EXPECT_THROW(logic.registerDivModAuxVars(c.dividend, c.divisor, c.divVar, c.modVar), ApiException) << c.why;
    // The refused calls must leave nothing behind. Otherwise x div 3 would already have a pair,
    // and the valid registration below could fail for the wrong reason.
    EXPECT_EQ(logic.getDivModAuxVarsFor(x, three).divVar, PTRef::Undef);

    logic.registerDivModAuxVars(x, three, d, m);
    // Registering the identical pair again is accepted, which differs from the conflicting calls
    // that follow.
    EXPECT_NO_THROW(logic.registerDivModAuxVars(x, three, d, m));
    // The second variable is new, so the refusal can only come from d, which already has a
    // meaning.
    EXPECT_THROW(logic.registerDivModAuxVars(x, n(5), d, logic.mkIntVar("m2")), ApiException); // d stands for x div 3
    EXPECT_THROW(logic.registerDivModAuxVars(x, three, m, d), ApiException);                   // roles swapped
    EXPECT_EQ(logic.removeAuxVars(logic.mkPlus(d, m)), logic.mkPlus(div(x, 3), mod(x, 3)));
}

TEST_F(DivModRewriterTest, RegistryMovesWithTheLogic) {
    rewriteDivMod(logic, logic.mkEq(div(x, 3), y));
    DivModAuxVars const vars = logic.getDivModAuxVarsFor(x, n(3));
    // From here on the numerals are requested from the moved logic. The helpers n(), div() and
    // mod() would use the fixture's member, which has been moved from. The handles of x and of the
    // variables remain usable in the new object.
    ArithLogic moved(std::move(logic));
    EXPECT_EQ(moved.getDivModAuxVarsFor(x, moved.mkIntConst(FastRational(3))).divVar, vars.divVar);
    EXPECT_EQ(moved.removeAuxVars(vars.modVar), moved.mkMod(x, moved.mkIntConst(FastRational(3))));
}

TEST(DivModRewriterMixedTest, RealNumeralDivisorsAreTakenAsIntegers) {
    ArithLogic logic{Logic_t::QF_AUFLIRA};
    PTRef const x = logic.mkIntVar("x");
    PTRef const y = logic.mkIntVar("y");
    // The same number as a Real and as an Int gives two different terms in this mixed logic. The
    // div term holds the Real one, while the definition has to use the Int one to be well sorted.
    PTRef const threeReal = logic.mkRealConst(FastRational(3));
    PTRef const threeInt = logic.mkIntConst(FastRational(3));
    PTRef const f = logic.mkEq(logic.mkIntDiv(x, threeReal), y);
    PTRef const r = rewriteDivMod(logic, f);
    // The lookup uses the Real numeral, as it stands in the div term, and the removal below must
    // also restore that numeral to give back f.
    DivModAuxVars const vars = logic.getDivModAuxVarsFor(x, threeReal);
    ASSERT_NE(vars.divVar, PTRef::Undef);
    PTRef const eq =
        logic.mkBinaryEq(x, logic.mkPlus(vec<PTRef>{logic.mkTimes(vec<PTRef>{threeInt, vars.divVar}), vars.modVar}));
    PTRef const bounds = logic.mkAnd(vec<PTRef>{logic.mkBinaryLeq(logic.getTerm_IntZero(), vars.modVar),
                                                logic.mkBinaryLeq(vars.modVar, logic.mkIntConst(FastRational(2)))});
    EXPECT_EQ(r, logic.mkAnd(vec<PTRef>{logic.mkEq(vars.divVar, y), logic.mkAnd(vec<PTRef>{eq, bounds})}));
    EXPECT_EQ(logic.removeAuxVars(logic.mkEq(vars.divVar, y)), f);

    // A fractional divisor has no integer meaning.
    PTRef const frac = logic.mkEq(logic.mkIntDiv(x, logic.mkRealConst(FastRational(5, 2))), y);
    EXPECT_THROW(rewriteDivMod(logic, frac), ApiException);
}

// Random formulas over x, y, z with div and mod by positive and negative
// numerals, nested up to two levels.
class RandomDivMod {
    ArithLogic& l;
    // Held by reference, so the draws advance the caller's engine and the coordinates drawn
    // between formulas come from the same sequence.
    std::mt19937& rng;
    std::vector<PTRef> vars;

    // Both bounds are inclusive, hence the size minus one where an index is drawn.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

public:
    RandomDivMod(ArithLogic& l, std::mt19937& rng, std::vector<PTRef> vars) : l(l), rng(rng), vars(std::move(vars)) {}

    PTRef leaf(int depth) {
        // No divisor is zero, as euclid requires. The index drawn below runs from 0 to 5 and must
        // be changed together with this list.
        static constexpr long divisors[] = {2, 3, 5, -2, -3, -7};
        // At depth 0 a leaf is always a variable, which ends the mutual recursion with term().
        // Above that, two draws in three give a div or mod whose dividend is one level shallower.
        if (depth > 0 && pick(0, 2) != 0) {
            PTRef const k = l.mkIntConst(FastRational(divisors[pick(0, 5)]));
            PTRef const a = term(depth - 1);
            return pick(0, 1) == 0 ? l.mkIntDiv(a, k) : l.mkMod(a, k);
        }
        return vars[pick(0, static_cast<int>(vars.size()) - 1)];
    }

    PTRef term(int depth) {
        vec<PTRef> summands;
        int const count = pick(1, 3);
        for (int i = 0; i < count; i++) {
            int c = pick(-3, 3);
            // A zero coefficient would drop the leaf, and any div or mod in it, from the sum.
            if (c == 0) c = 1;
            summands.push(l.mkTimes(l.mkIntConst(FastRational(c)), leaf(depth)));
        }
        summands.push(l.mkIntConst(FastRational(pick(-5, 5))));
        return l.mkPlus(std::move(summands));
    }

    PTRef atom() {
        PTRef const a = term(2);
        PTRef const b = term(1);
        switch (pick(0, 3)) {
        case 0:
            return l.mkLeq(a, b);
        case 1:
            return l.mkLt(a, b);
        case 2:
            return l.mkEq(a, b);
        default:
            return l.mkNot(l.mkEq(a, b));
        }
    }

    PTRef formula(int depth) {
        // Depth 0 forces an atom, and one draw in three stops earlier, so the formulas vary in
        // size.
        if (depth == 0 || pick(0, 2) == 0) return atom();
        switch (pick(0, 2)) {
        case 0:
            return l.mkAnd(formula(depth - 1), formula(depth - 1));
        case 1:
            return l.mkOr(formula(depth - 1), formula(depth - 1));
        default:
            return l.mkNot(formula(depth - 1));
        }
    }
};

// The registered auxiliary variables occurring in t.
std::vector<PTRef> auxVarsIn(ArithLogic& l, PTRef t) {
    struct Config : DefaultVisitorConfig {
        ArithLogic& l;
        std::vector<PTRef> found;
        explicit Config(ArithLogic& l) : l(l) {}
        void visit(PTRef s) override {
            // Reports div and mod variables alike; a caller that wants one entry per pair has to
            // filter by isDiv.
            if (l.isVar(s) && l.getDivModForAuxVar(s)) found.push_back(s);
        }
    } cfg(l);
    TermVisitor<Config>(l, cfg).visit(t);
    return cfg.found;
}

TEST_F(DivModRewriterTest, RandomFormulasKeepTheirMeaning) {
    std::mt19937 rng(20240611);
    RandomDivMod gen(logic, rng, {x, y, z});
    std::uniform_int_distribution<int> coord(-25, 25);
    Evaluator eval(logic);
    int differentDefinitionsChecked = 0;
    for (int round = 0; round < 100; round++) {
        PTRef const f = gen.formula(2);
        auto const [body, defs] = rewriteParts(f);
        // Rewriting f a second time finds the variables registered by rewriteParts, so the body
        // and definitions from the first run can be compared with this result.
        PTRef const r = rewriteDivMod(logic, f);
        vec<PTRef> all{body};
        for (PTRef d : defs) all.push(d);
        ASSERT_EQ(r, logic.mkAnd(std::move(all)));
        ASSERT_FALSE(containsDivMod(logic, r)) << logic.pp(r);
        EXPECT_EQ(logic.removeAuxVars(body), f) << logic.pp(f);
        vec<PTRef> defsVec;
        for (PTRef d : defs) defsVec.push(d);
        // For an f without div or mod this is an empty conjunction, which has to evaluate to true
        // for the check below.
        PTRef const defsOnly = logic.mkAnd(std::move(defsVec));
        // The div variables of r, one per operand pair.
        std::vector<DivModAuxVars> pairs;
        for (PTRef v : auxVarsIn(logic, r)) {
            DivModAuxVar const aux = *logic.getDivModForAuxVar(v);
            // Keeping just the div variables avoids listing a pair twice, once for each of its
            // members.
            if (aux.isDiv) pairs.push_back(logic.getDivModAuxVarsFor(aux.operands.dividend, aux.operands.divisor));
        }

        for (int p = 0; p < 12; p++) {
            eval.point = {{x, coord(rng)}, {y, coord(rng)}, {z, coord(rng)}};
            eval.overrides.clear();
            // No auxiliary value is forced here, so each one takes the value of its term. The
            // definitions then hold, and r must agree with f.
            ASSERT_EQ(eval.holds(r), eval.holds(f)) << logic.pp(f) << " at point " << p;
            ASSERT_TRUE(eval.holds(defsOnly));
            // The search around the solution is the costly part, so it runs for the first point of
            // each formula only. A divisor of size 7 already needs 3 * 17 - 1 = 50 evaluations per
            // pair.
            if (p > 0) continue;
            // No other values of a div and mod pair satisfy the definitions.
            for (DivModAuxVars const& pair : pairs) {
                // The true values have to be read while no override is set. That is why the
                // overrides are cleared again after each pair.
                mpz_class const d = eval.value(pair.divVar).get_num();
                mpz_class const m = eval.value(pair.modVar).get_num();
                PTRef const y = logic.getDivModForAuxVar(pair.divVar)->operands.divisor;
                // The size of the divisor sets how far the remainder is moved.
                long const k = mpz_class(abs(mpq_class(logic.getNumConst(y).get_str(), 10).get_num())).get_si();
                // Moving d by one can be made up for by moving m by k, so the range must reach
                // past k. With x = 5 and k = 3 the solution is d = 1, m = 2. The values d = 0, m =
                // 5 still satisfy the equation, and only the bound m <= 2 rejects them.
                for (long dd = -1; dd <= 1; dd++)
                    for (long dm = -k - 1; dm <= k + 1; dm++) {
                        if (dd == 0 && dm == 0) continue;
                        eval.overrides = {{pair.divVar, d + dd}, {pair.modVar, m + dm}};
                        EXPECT_FALSE(eval.holds(defsOnly)) << logic.pp(pair.divVar) << " off by " << dd << ", " << dm;
                        differentDefinitionsChecked++;
                    }
                eval.overrides.clear();
            }
        }
    }
    // Guards against a vacuous pass: if the generator stopped producing div terms, the loops above
    // would check nothing and still succeed.
    EXPECT_GT(differentDefinitionsChecked, 1000);
}

TEST_F(DivModRewriterTest, AuxiliaryPairsAreUniqueSolutions) {
    // Both variables off at once, over every small dividend and divisor.
    for (long k : {2L, 3L, 5L, -2L, -3L, -5L}) {
        // Both terms have the operands x and k, so they must share a single definition.
        auto const [body, defs] = rewriteParts(logic.mkLeq(mod(x, k), div(x, k)));
        ASSERT_EQ(defs.size(), 1u);
        DivModAuxVars const vars = logic.getDivModAuxVarsFor(x, n(k));
        Evaluator eval(logic);
        for (long a = -12; a <= 12; a++) {
            eval.point = {{x, a}};
            auto const [q, r] = euclid(a, k);
            // The grid contains the solution for each a and k: the quotient is at most 6 in size,
            // as for 12 and 2, and the remainder at most 4. The definition must therefore hold at
            // exactly one grid point per dividend.
            for (long d = -15; d <= 15; d++)
                for (long m = -6; m <= 6; m++) {
                    eval.overrides = {{vars.divVar, d}, {vars.modVar, m}};
                    EXPECT_EQ(eval.holds(defs[0]), d == q && m == r) << a << " " << k << ": " << d << ", " << m;
                }
        }
    }
}

// ---- the pure arithmetic theory ----

TEST_F(DivModRewriterTest, IntegerTheoryRewritesDivModBeforeSplittingEqualities) {
    SMTConfig config;
    LATheory<ArithLogic, LATHandler> theory(config, logic);
    std::mt19937 rng(7);
    RandomDivMod gen(logic, rng, {x, y});
    std::uniform_int_distribution<int> coord(-20, 20);
    Evaluator eval(logic);
    for (int round = 0; round < 60; round++) {
        PTRef const f = gen.formula(1);
        // The output is evaluated like a rewritten formula: auxiliary variables in it take their
        // values from the registry, so the theory must have registered them in this same logic.
        PTRef const out = theory.preprocessAfterSubstitutions(f, PreprocessingContext{});
        ASSERT_FALSE(containsDivMod(logic, out)) << logic.pp(out);
        for (int p = 0; p < 15; p++) {
            eval.point = {{x, coord(rng)}, {y, coord(rng)}};
            ASSERT_EQ(eval.holds(out), eval.holds(f)) << logic.pp(f);
        }
    }
    // (mod x 3) = 2 and (div x 3) = 1 force x = 5.
    PTRef const f = logic.mkAnd(logic.mkEq(mod(x, 3), n(2)), logic.mkEq(div(x, 3), n(1)));
    PTRef const out = theory.preprocessAfterSubstitutions(f, PreprocessingContext{});
    // The remainder and quotient give 3*1 + 2 = 5, and the other 40 values of x must make the
    // output false.
    for (long a = -20; a <= 20; a++) {
        eval.point = {{x, a}, {y, 0}};
        EXPECT_EQ(eval.holds(out), a == 5) << a;
    }
}

TEST(DivModTheoryTest, RealTheoryNeverRewritesDivMod) {
    ArithLogic logic{Logic_t::QF_LRA};
    SMTConfig config;
    LATheory<ArithLogic, LATHandler> theory(config, logic);
    // The constructors let an Int div through in a real logic; the theory
    // leaves it to the solver's refusal rather than define it.
    PTRef const x = logic.mkVar(logic.getSort_int(), "x");
    PTRef const three = logic.mkConst(logic.getSort_int(), "3");
    PTRef const f = logic.mkLeq(logic.mkIntDiv(x, three), logic.mkConst(logic.getSort_int(), "1"));
    PTRef const out = theory.preprocessAfterSubstitutions(f, PreprocessingContext{});
    EXPECT_TRUE(containsDivMod(logic, out));
    // The div term staying in the output is not enough: the theory must not have registered a pair
    // for it either.
    EXPECT_EQ(logic.getDivModAuxVarsFor(x, three).divVar, PTRef::Undef);
}

} // namespace
} // namespace tallisk
