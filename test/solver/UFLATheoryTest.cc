// The preprocessing of uninterpreted functions mixed with arithmetic:
// purification, equality splitting, interface terms, and read-over-store
// instances over arrays of numbers (terms only).
#include "solver/preprocess/UFLATheory.h"
#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "solver/preprocess/LATheory.h"
#include "solver/preprocess/PreprocessingContext.h"
#include "solver/preprocess/Theory.h"
#include "terms/Logics.h"
#include "theory/UFLATHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Checks how formulas that mix uninterpreted functions with arithmetic are separated into parts
// that each theory can handle. The tests call the steps singly (naming Boolean arguments,
// purifying, splitting equalities, collecting interface terms) or together through
// preprocessAfterSubstitutions, and afterPreprocessing passes the collected terms to the handler.
// Results are compared by handle with terms built by hand, which relies on equal terms having
// equal handles. A variable made by purification is named after the handle of the term it stands
// for, so a test can rebuild it from this name. The tests at the end cover integer division and
// array stores, each with a logic of its own.
std::string purifyName(PTRef t) { return ".purify_" + std::to_string(t.x); }

std::vector<PTRef> toStd(vec<PTRef> const& v) { return std::vector<PTRef>(v.begin(), v.end()); }

// Each test of this fixture runs once over reals and once over integers, so its terms have to be
// valid in both.
class UFLATheoryTest : public ::testing::TestWithParam<Logic_t> {
protected:
    ArithLogic logic{GetParam()};
    SMTConfig config;
    // The theory is constructed from config and logic, so both must be declared before it.
    UFLATheory theory{config, logic};
    SRef num = logic.hasIntegers() ? logic.getSort_int() : logic.getSort_real();
    PTRef x = logic.mkVar(num, "x"), y = logic.mkVar(num, "y"), z = logic.mkVar(num, "z");
    SymRef f = logic.declareFun("f", num, vec<SRef>{num});
    SymRef g = logic.declareFun("g", num, vec<SRef>{num});
    SymRef p = logic.declareFun("p", logic.getSort_bool(), vec<SRef>{num});

    PTRef app(SymRef s, PTRef a) { return logic.mkUninterpFun(s, vec<PTRef>{a}); }
    // Takes the sort from num, so the same numeral is real in one run and integer in the other.
    PTRef c(int n) { return logic.mkConst(num, FastRational(n)); }
    // The variable purification gives t.
    PTRef purified(PTRef t) { return logic.mkVar(logic.getSortRef(t), purifyName(t).c_str()); }
    // The cast is unchecked and holds only as long as this theory creates a UFLATHandler.
    UFLATHandler& handler() { return static_cast<UFLATHandler&>(theory.getTSolverHandler()); }
};

TEST_P(UFLATheoryTest, ApplicationUnderSumIsNamedByItsHandle) {
    PTRef const fx = app(f, x);
    PTRef const atom = logic.mkLeq(c(0), logic.mkPlus(y, fx));
    // Making the variable before purify runs is harmless: both sides ask for the same name and
    // sort and get the same term.
    PTRef const v = purified(fx);
    EXPECT_STREQ(logic.getSymName(logic.getSymRef(v)), purifyName(fx).c_str());
    PTRef const rebuilt = logic.mkLeq(c(0), logic.mkPlus(y, v));
    // 0 <= y + f(x) becomes f(x) = v together with 0 <= y + v, the definition standing before the
    // rebuilt atom.
    EXPECT_EQ(theory.purify(atom), logic.mkAnd(logic.mkBinaryEq(fx, v), rebuilt));
}

TEST_P(UFLATheoryTest, ArithmeticArgumentsOfUninterpretedTermsArePurified) {
    PTRef const sum = logic.mkPlus(x, y);
    PTRef const pSum = logic.mkUninterpFun(p, vec<PTRef>{sum});
    // Here the arithmetic term is the one that gets the name: p(x + y) becomes x + y = v and p(v).
    EXPECT_EQ(theory.purify(pSum),
              logic.mkAnd(logic.mkBinaryEq(sum, purified(sum)), logic.mkUninterpFun(p, vec<PTRef>{purified(sum)})));
    // A numeral or a variable argument is already pure.
    PTRef const p3 = logic.mkUninterpFun(p, vec<PTRef>{c(3)});
    EXPECT_EQ(theory.purify(p3), p3);
    PTRef const px = logic.mkUninterpFun(p, vec<PTRef>{x});
    EXPECT_EQ(theory.purify(px), px);
}

TEST_P(UFLATheoryTest, NestedTermsArePurifiedBottomUpInOrder) {
    PTRef const gy = app(g, y);
    PTRef const p1 = purified(gy);
    // The sum is built over p1 and not over g(y), because the second variable takes its name from
    // the handle of the rebuilt sum. Using x + g(y) here would give another name.
    PTRef const inner = logic.mkPlus(x, p1);
    PTRef const p2 = purified(inner);
    PTRef const formula = logic.mkEq(app(f, logic.mkPlus(x, gy)), z);
    PTRef const result = theory.purify(formula);
    // f(x + g(y)) = z turns into g(y) = p1, x + p1 = p2 and f(p2) = z, so each definition uses
    // only variables defined before it.
    vec<PTRef> expected{logic.mkBinaryEq(gy, p1), logic.mkBinaryEq(inner, p2), logic.mkEq(app(f, p2), z)};
    // The second definition names the sum rebuilt over the first variable.
    EXPECT_EQ(result, logic.mkAnd(std::move(expected)));
}

TEST_P(UFLATheoryTest, EqualitiesArePurifiedOnlyBesideAnUninterpretedSide) {
    PTRef const fx = app(f, x);
    PTRef const y1 = logic.mkPlus(y, c(1));
    PTRef const mixed = logic.mkEq(fx, y1);
    PTRef const v = purified(y1);
    // f(x) = y + 1 has an uninterpreted side, so the sum is named and the equality is left between
    // f(x) and a variable.
    EXPECT_EQ(theory.purify(mixed), logic.mkAnd(logic.mkBinaryEq(y1, v), logic.mkEq(fx, v)));

    PTRef const pure = logic.mkEq(x, y1);
    EXPECT_EQ(theory.purify(pure), pure);
    // With arithmetic on both sides nothing needs a name, and the equality is expressed by two
    // bounds.
    EXPECT_EQ(theory.splitArithmeticEqualities(pure), logic.mkAnd(logic.mkLeq(x, y1), logic.mkLeq(y1, x)));

    PTRef const fxz = logic.mkEq(fx, z);
    EXPECT_EQ(theory.purify(fxz), fxz);
    // The uninterpreted side keeps this equality whole, since it has to remain visible as an
    // equality of terms.
    EXPECT_EQ(theory.splitArithmeticEqualities(fxz), fxz);
}

TEST_P(UFLATheoryTest, CompoundBoolArgumentsGetDefinitions) {
    SymRef const h = logic.declareFun("h", num, vec<SRef>{logic.getSort_bool(), num});
    PTRef const q = logic.mkBoolVar("q"), r = logic.mkBoolVar("r");
    auto H = [&](PTRef b, PTRef a) { return logic.mkUninterpFun(h, vec<PTRef>{b, a}); };
    PTRef const xr = logic.mkXor(vec<PTRef>{q, r});
    PTRef const notXr = logic.mkNot(xr);
    PTRef const xy = logic.mkEq(x, y);
    // Variables, negated variables, constants and atoms other than
    // arithmetic equalities are leaves the search already constrains.
    for (PTRef b : {q, logic.mkNot(q), logic.getTerm_true(), logic.mkLeq(x, y), logic.mkNot(logic.mkLeq(x, y)),
                    logic.mkUninterpFun(p, vec<PTRef>{x})}) {
        PTRef const atom = logic.mkEq(H(b, x), z);
        // Getting the same handle back shows that no definition was added and that nothing was
        // rebuilt.
        EXPECT_EQ(theory.defineBoolArguments(atom), atom) << logic.pp(b);
    }
    // A connective (also under a negation) and an arithmetic equality are
    // named; the definitions come first, in the order made, inner first.
    PTRef const inner = logic.mkEq(H(xr, x), z);
    // notXr contains xr, which the other conjunct already has as an argument, and h is nested in
    // h. This fixes both how a negation is named and in which order.
    PTRef const outer = logic.mkLeq(c(0), app(f, H(notXr, H(xy, y))));
    PTRef const formula = logic.mkAnd(inner, outer);
    auto var = [&](PTRef t) { return logic.mkVar(logic.getSort_bool(), purifyName(t).c_str()); };
    // xr comes from the first conjunct. In the second, the nested h is finished first, so xy comes
    // before notXr. The negation gets a variable of its own, and its definition still contains xr
    // itself, because only direct arguments are replaced.
    PTRef const want = logic.mkAnd(
        vec<PTRef>{logic.mkBinaryEq(xr, var(xr)), logic.mkBinaryEq(xy, var(xy)), logic.mkBinaryEq(notXr, var(notXr)),
                   logic.mkAnd(logic.mkEq(H(var(xr), x), z), logic.mkLeq(c(0), app(f, H(var(notXr), H(var(xy), y)))))});
    EXPECT_EQ(theory.defineBoolArguments(formula), want);
    // Another call on the same argument names it alike.
    EXPECT_EQ(theory.defineBoolArguments(inner),
              logic.mkAnd(logic.mkBinaryEq(xr, var(xr)), logic.mkEq(H(var(xr), x), z)));
}

TEST_P(UFLATheoryTest, PreprocessingLeavesNoCompoundBoolArgument) {
    SymRef const h = logic.declareFun("h", num, vec<SRef>{logic.getSort_bool(), num});
    PTRef const q = logic.mkBoolVar("q");
    // The disjunction hides an arithmetic equality, which splitting can reach only after the
    // argument has been named and its definition stands at the top.
    PTRef const arg = logic.mkOr(q, logic.mkEq(x, logic.mkPlus(y, c(1))));
    PTRef const formula = logic.mkAnd(logic.mkLeq(c(1), logic.mkUninterpFun(h, vec<PTRef>{arg, logic.mkPlus(x, z)})),
                                      logic.mkUninterpFun(p, vec<PTRef>{app(g, x)}));
    PTRef const result = theory.preprocessAfterSubstitutions(formula, PreprocessingContext());
    std::vector<PTRef> todo{result};
    // There is no visited set: shared subterms are checked again, and the walk ends because terms
    // contain no cycles.
    while (!todo.empty()) {
        PTRef const t = todo.back();
        todo.pop_back();
        Pterm const& term = logic.getPterm(t);
        if (logic.isUF(t)) {
            for (PTRef a : term) {
                if (!logic.hasSortBool(a)) continue;
                PTRef b = a;
                lbool sign = l_True;
                // Unlike theory.purify, this one separates a from its negation, giving the inner
                // term b and a sign. A negated variable is allowed as an argument and must not
                // count as a connective below.
                logic.purify(a, b, sign);
                EXPECT_FALSE(logic.isBooleanOperator(b)) << logic.pp(t);
                EXPECT_TRUE(logic.appearsInUF(b)) << logic.pp(t);
            }
        }
        // The named equality reaches the Boolean structure and is split.
        if (logic.isEquality(t)) {
            // This also covers the definition of x + z, the other argument of h: it has no
            // uninterpreted side, so it must have been split as well.
            EXPECT_FALSE(logic.isPlus(term[0]) || logic.isPlus(term[1])) << logic.pp(t);
        }
        for (PTRef a : term) todo.push_back(a);
    }
}

TEST_P(UFLATheoryTest, SplittingStaysInTheBooleanStructure) {
    PTRef const q = logic.mkBoolVar("q");
    PTRef const xy = logic.mkEq(x, y);
    PTRef const split = logic.mkAnd(logic.mkLeq(x, y), logic.mkLeq(y, x));
    // Under connectives the equality is split wherever it occurs.
    EXPECT_EQ(theory.splitArithmeticEqualities(logic.mkOr(q, logic.mkNot(xy))), logic.mkOr(q, logic.mkNot(split)));
    // Inside a numeric if-then-else term (not Boolean structure) it stays.
    PTRef const ite = logic.mkIte(xy, x, y);
    // The equality f(z) = ite(x = y, x, y) has an uninterpreted side and is kept, and the
    // condition inside the numeric term must not be searched for equalities to split.
    PTRef const atom = logic.mkEq(app(f, z), ite);
    EXPECT_EQ(theory.splitArithmeticEqualities(atom), atom);
}

TEST_P(UFLATheoryTest, FormulasWithoutUninterpretedTermsAreUntouched) {
    PTRef const f1 = logic.mkOr(logic.mkLeq(logic.mkPlus(x, y), c(2)), logic.mkLt(z, x));
    EXPECT_EQ(theory.purify(f1), f1);
    // The constant true is the smallest input and has to pass through as it is.
    EXPECT_EQ(theory.purify(logic.getTerm_true()), logic.getTerm_true());
}

TEST_P(UFLATheoryTest, TheSameTermGetsTheSameVariableInEveryCall) {
    PTRef const fx = app(f, x);
    PTRef const a = logic.mkLeq(c(0), logic.mkPlus(y, fx));
    PTRef const b = logic.mkLeq(logic.mkPlus(z, fx), c(5));
    PTRef const ra = theory.purify(a);
    PTRef const rb = theory.purify(b);
    PTRef const v = purified(fx);
    EXPECT_EQ(ra, logic.mkAnd(logic.mkBinaryEq(fx, v), logic.mkLeq(c(0), logic.mkPlus(y, v))));
    // The definition of f(x) is given again and not left out as already known, so each result can
    // be used without the other.
    EXPECT_EQ(rb, logic.mkAnd(logic.mkBinaryEq(fx, v), logic.mkLeq(logic.mkPlus(z, v), c(5))));
}

TEST_P(UFLATheoryTest, InterfaceTermsAreSharedVariablesAndUninterpretedNumerals) {
    PTRef const fy = app(f, y);
    PTRef const formula = logic.mkAnd(logic.mkLeq(c(0), logic.mkPlus(x, fy)), logic.mkEq(app(g, x), z));
    // Purifying comes first, because it creates the variable for f(y) that the interface is
    // expected to contain.
    PTRef const pre = theory.splitArithmeticEqualities(theory.purify(formula));
    std::vector<PTRef> const vars = toStd(theory.getInterfaceVars(span<PTRef const>(&pre, 1)));
    auto has = [&vars](PTRef t) { return std::find(vars.begin(), vars.end(), t) != vars.end(); };
    // x is in the sum and under g, and the variable for f(y) is in the sum and in its definition,
    // so both are shared. y occurs only under f, and z only beside g(x), which does not count as
    // arithmetic.
    EXPECT_TRUE(has(x));
    EXPECT_TRUE(has(purified(fy)));
    EXPECT_FALSE(has(y));
    EXPECT_FALSE(has(z));
    EXPECT_EQ(vars.size(), 2u);

    // A numeral under an uninterpreted function is shared on its own; under
    // arithmetic alone it is not.
    PTRef const onlyUF = logic.mkEq(app(f, c(7)), z);
    std::vector<PTRef> const numeral = toStd(theory.getInterfaceVars(span<PTRef const>(&onlyUF, 1)));
    // 7 is listed although no arithmetic atom mentions it, while z, a variable met only on the
    // uninterpreted side, is not.
    EXPECT_EQ(numeral, std::vector<PTRef>{c(7)});
    PTRef const onlyArith = logic.mkLeq(logic.mkPlus(x, c(7)), y);
    EXPECT_EQ(theory.getInterfaceVars(span<PTRef const>(&onlyArith, 1)).size(), 0);

    // No formulas at all must give an empty list.
    EXPECT_EQ(theory.getInterfaceVars(span<PTRef const>()).size(), 0);
}

TEST_P(UFLATheoryTest, InterfaceTermsAreClassifiedAcrossFormulas) {
    // x is arithmetic in one formula and uninterpreted in the other.
    vec<PTRef> const formulas{logic.mkLeq(x, y), logic.mkEq(app(f, x), z)};
    // The two uses of x count together only because both formulas are in one call. y is purely
    // arithmetic and z purely uninterpreted, so neither is listed.
    std::vector<PTRef> const vars = toStd(theory.getInterfaceVars(span<PTRef const>(formulas.begin(), 2)));
    EXPECT_EQ(vars, std::vector<PTRef>{x});
    // Each one alone shares nothing.
    EXPECT_EQ(theory.getInterfaceVars(span<PTRef const>(formulas.begin(), 1)).size(), 0);
}

TEST_P(UFLATheoryTest, AfterPreprocessingReplacesTheHandlersList) {
    vec<PTRef> first{logic.mkLeq(x, y), logic.mkEq(app(f, x), app(f, y))};
    theory.afterPreprocessing(span<PTRef const>(first.begin(), first.size()));
    std::vector<PTRef> got = toStd(handler().getInterfaceVars());
    // The order of the list is not part of this check, so both sides are sorted.
    std::sort(got.begin(), got.end());
    std::vector<PTRef> want{x, y};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    vec<PTRef> second{logic.mkLeq(z, c(1)), logic.mkEq(app(g, z), x)};
    theory.afterPreprocessing(span<PTRef const>(second.begin(), second.size()));
    // Only z is left. Had the second call added to the list, x and y would still be there.
    EXPECT_EQ(toStd(handler().getInterfaceVars()), std::vector<PTRef>{z});
}

TEST_P(UFLATheoryTest, PreprocessingSeparatesTheTheoriesAndMarksBoolArguments) {
    SymRef const h = logic.declareFun("h", num, vec<SRef>{logic.getSort_bool(), num});
    PTRef const q = logic.mkBoolVar("q");
    PTRef const hq = logic.mkUninterpFun(h, vec<PTRef>{logic.mkNot(q), x});
    // The distinct brings in numeric equalities that must be gone at the end, and the sum contains
    // an application that needs a name.
    PTRef const formula = logic.mkAnd(logic.mkDistinct(vec<PTRef>{x, y, z}), logic.mkLeq(logic.mkPlus(hq, y), c(3)));
    PTRef const result = theory.preprocessAfterSubstitutions(formula, PreprocessingContext());
    ASSERT_TRUE(logic.isAnd(result));
    Pterm const& top = logic.getPterm(result);
    // The definition has to be a direct conjunct of the result, not buried under another
    // connective.
    EXPECT_NE(std::find(top.begin(), top.end(), logic.mkBinaryEq(hq, purified(hq))), top.end());
    // q is an argument only under a negation, and the mark must still reach the variable itself.
    EXPECT_TRUE(logic.appearsInUF(q));

    // Every remaining arithmetic equality has an uninterpreted side, and no
    // uninterpreted term sits under an arithmetic operator.
    std::vector<PTRef> todo{result};
    int equalities = 0;
    while (!todo.empty()) {
        PTRef const t = todo.back();
        todo.pop_back();
        Pterm const& term = logic.getPterm(t);
        // The equality test comes first, because only then is there sure to be an argument 0 whose
        // sort can be asked for.
        if (logic.isEquality(t) && logic.isSortNum(logic.getSortRef(term[0]))) {
            equalities++;
            EXPECT_TRUE(logic.isUF(term[0]) || logic.isUF(term[1])) << logic.pp(t);
        }
        if (logic.isPlus(t) || logic.isTimes(t) || logic.isLeq(t)) {
            for (PTRef a : term) EXPECT_FALSE(logic.isUF(a)) << logic.pp(t);
        }
        for (PTRef a : term) todo.push_back(a);
    }
    // The one equality left is the definition of h(not q, x). The walk counts occurrences, so 1
    // also means that it stands there only once, and that those from the distinct were split.
    EXPECT_EQ(equalities, 1);
}

// The test names are looked up by the numeric value of the logic, so logicToName has to follow the
// order of the enumeration.
INSTANTIATE_TEST_SUITE_P(Logics, UFLATheoryTest, ::testing::Values(Logic_t::QF_UFLRA, Logic_t::QF_UFLIA),
                         [](auto const& info) { return std::string(logicToName[static_cast<int>(info.param)]); });

// Over integers div and mod reach the solvers only as their definitions.
TEST(UFLATheoryDivMod, IntegerDivisionIsRewrittenBeforePurification) {
    ArithLogic logic(Logic_t::QF_UFLIA);
    SMTConfig config;
    UFLATheory theory(config, logic);
    PTRef const x = logic.mkIntVar("x");
    PTRef const two = logic.mkIntConst(FastRational(2));
    // Division and remainder each get a formula, x div 2 <= x and x mod 2 <= x, so neither
    // rewriting can hide a failure of the other.
    for (PTRef fla : {logic.mkLeq(logic.mkIntDiv(x, two), x), logic.mkLeq(logic.mkMod(x, two), x)}) {
        PTRef const out = theory.preprocessAfterSubstitutions(fla, PreprocessingContext());
        EXPECT_FALSE(containsDivMod(logic, out)) << logic.pp(out);
    }
}

// Read-over-store over arrays of integers indexed by integers.
TEST(ReadOverStoreArith, OneInstancePerStoreWithNumericIndices) {
    ArithLogic logic(Logic_t::QF_AUFLIA);
    SRef const arr = logic.getArraySort(logic.getSort_int(), logic.getSort_int());
    PTRef const a = logic.mkVar(arr, "a");
    PTRef const i = logic.mkIntVar("i"), j = logic.mkIntVar("j");
    PTRef const e = logic.mkIntConst(FastRational(5));
    PTRef const ij = logic.mkPlus(i, j);
    PTRef const s1 = logic.mkStore(vec<PTRef>{a, i, e});
    // This store is built on s1 and writes at i + j, so the two stores are nested and their
    // indices are different terms.
    PTRef const s2 = logic.mkStore(vec<PTRef>{s1, ij, j});
    PTRef const read = logic.mkSelect(vec<PTRef>{s2, i});
    PTRef const formula = logic.mkLeq(read, logic.mkIntConst(FastRational(3)));

    vec<PTRef> const stores = collectStores(logic, formula);
    // The size is asserted because the next checks read by position. The inner store is expected
    // before the one built on it.
    ASSERT_EQ(stores.size(), 2);
    EXPECT_EQ(stores[0], s1);
    EXPECT_EQ(stores[1], s2);
    // Each instance reads a store at its own index: s1 at i gives 5, and s2 at i + j gives j. The
    // read of s2 at i in the formula gets no instance, and the formula itself stays as the last
    // conjunct.
    PTRef const r1 = logic.mkSelect(vec<PTRef>{s1, i});
    PTRef const r2 = logic.mkSelect(vec<PTRef>{s2, ij});
    EXPECT_EQ(instantiateReadOverStore(logic, formula),
              logic.mkAnd(vec<PTRef>{logic.mkBinaryEq(r1, e), logic.mkBinaryEq(r2, j), formula}));

    PTRef const noStore = logic.mkLeq(logic.mkSelect(vec<PTRef>{a, j}), i);
    EXPECT_EQ(collectStores(logic, noStore).size(), 0);
    // A formula that only reads comes back with the same handle, not wrapped in a conjunction.
    EXPECT_EQ(instantiateReadOverStore(logic, noStore), noStore);
    // The search also accepts a term that is not a formula, here a plain array variable.
    EXPECT_EQ(collectStores(logic, a).size(), 0);
}

} // namespace
} // namespace tallisk
