// The theory classes' preprocessing hooks, read-over-store instantiation and
// the marking of Bool arguments of uninterpreted functions.
#include "solver/preprocess/Theory.h"

#include "PreprocessTestSupport.h"
#include "config/SMTConfig.h"
#include "solver/preprocess/DistinctRewriter.h"
#include "solver/preprocess/UFTheory.h"

#if __has_include("theory/ArrayTHandler.h")
#include "solver/preprocess/ArrayTheory.h"
// Set only where the handler header is found. The last test, which builds an ArrayTheory, is
// compiled under it; the other read-over-store tests are compiled either way.
#define TALLISK_HAVE_ARRAY_THEORY 1
#endif

#include <gtest/gtest.h>

#include <random>

namespace tallisk {
namespace {

using namespace pptest;

// Builds the context a hook is called with. Only the frame index and the partition flag are set,
// and the rest keeps its defaults. Index 0 is the base frame.
PreprocessingContext frame(std::size_t index, bool perPartition = false) {
    PreprocessingContext c;
    c.frameIndex = index;
    c.perPartition = perPartition;
    return c;
}

// The members are initialised in declaration order and depend on it: voc needs logic, uf needs
// config and logic, and the term handles are read from voc. GoogleTest builds a new fixture for
// each test, so marks left in logic by one test are not seen by another.
class UFTheoryTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{QF_UF};
    Vocabulary voc{logic, 3, 5};
    UFTheory uf{config, logic};
    // The hooks are called through the base class, as a caller that knows only Theory would do.
    Theory& theory = uf;
    PTRef a = voc.us[0], b = voc.us[1], c = voc.us[2], d = voc.us[3], e = voc.us[4];
    PTRef p = voc.bools[0], q = voc.bools[1];

    PTRef neq(PTRef x, PTRef y) { return logic.mkNot(logic.mkBinaryEq(x, y)); }
    // The expansion expected for a distinct term over three arguments. Tests compare it by handle
    // with a hook's result, which works because building the same term again gives the same PTRef.
    PTRef pairwise(PTRef x, PTRef y, PTRef z) { return logic.mkAnd(vec<PTRef>{neq(x, y), neq(x, z), neq(y, z)}); }
};

TEST_F(UFTheoryTest, AccessorsReachTheLogicAndTheHandler) {
    EXPECT_EQ(&theory.getLogic(), &logic);
    EXPECT_EQ(&static_cast<Theory const&>(theory).getLogic(), &logic);
    UFTheory const& constUf = uf;
    // The cast brings both addresses to the base handler type, so the comparison is about the same
    // object and not about the static types of the two accessors.
    EXPECT_EQ(&theory.getTSolverHandler(), static_cast<TSolverHandler const*>(&constUf.getTSolverHandler()));
    EXPECT_EQ(&theory.getTSolverHandler().getLogic(), &logic);
    EXPECT_NE(constUf.getTSolverHandler().getEgraph(), nullptr);
}

TEST_F(UFTheoryTest, TransitivityLemmasBeforeSubstitutions) {
    // Two paths lead from a to c, one through b and one through d. Either disjunct forces a = c,
    // though that equality does not occur in f.
    PTRef const f = logic.mkOr(logic.mkAnd(logic.mkBinaryEq(a, b), logic.mkBinaryEq(b, c)),
                               logic.mkAnd(logic.mkBinaryEq(a, d), logic.mkBinaryEq(d, c)));
    // With partitions the formula stays as it is.
    EXPECT_EQ(theory.preprocessBeforeSubstitutions(f, frame(0, true)), f);

    PTRef const r = theory.preprocessBeforeSubstitutions(f, frame(0));
    ASSERT_NE(r, f);
    EXPECT_TRUE(logic.isAnd(r));
    // Since f lacks a = c, finding it in r shows that the lemma was added.
    EXPECT_TRUE(containsTerm(logic, r, [&](PTRef t) { return t == logic.mkBinaryEq(a, c); }));
    // The lemma follows from equality, so the result means what f means.
    std::vector<PTRef> const vars = variablesOf(logic, {f});
    Evaluator ev(logic, 3, 1);
    // Four variables over three elements give 3^4 = 81 assignments. An ASSERT inside the lambda
    // returns only from the lambda, so a mismatch does not by itself end the enumeration.
    forAllAssignments(ev, vars, [&] { ASSERT_EQ(ev.eval(r), ev.eval(f)); });

    // Without the pattern: (and f true), which folds to f.
    PTRef const g = logic.mkOr(p, logic.mkBinaryEq(a, b));
    EXPECT_EQ(theory.preprocessBeforeSubstitutions(g, frame(0)), g);
    EXPECT_EQ(theory.preprocessBeforeSubstitutions(g, frame(2)), g);
}

// Per partition the lemmas come after substitutions, from each formula
// alone: they stay in that formula's partition.
TEST_F(UFTheoryTest, TransitivityLemmasOfEachFormulaPerPartition) {
    PTRef const f = logic.mkOr(logic.mkAnd(logic.mkBinaryEq(a, b), logic.mkBinaryEq(b, c)),
                               logic.mkAnd(logic.mkBinaryEq(a, d), logic.mkBinaryEq(d, c)));
    // The same formula as in the previous test, but now the flag is set and the later hook has to
    // add the lemma.
    PTRef const r = theory.preprocessAfterSubstitutions(f, frame(0, true));
    ASSERT_NE(r, f);
    EXPECT_TRUE(containsTerm(logic, r, [&](PTRef t) { return t == logic.mkBinaryEq(a, c); }));
    std::vector<PTRef> const vars = variablesOf(logic, {f});
    Evaluator ev(logic, 3, 1);
    forAllAssignments(ev, vars, [&] { ASSERT_EQ(ev.eval(r), ev.eval(f)); });
    // Without partitions they were learnt before substitutions already.
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, frame(0)), f);
}

TEST_F(UFTheoryTest, DistinctTermsAfterSubstitutions) {
    PTRef const top = voc.distinct({a, b, c});
    PTRef const nested = voc.distinct({c, d, e});
    // One distinct term is a top-level conjunct and the other sits below a disjunction, so a
    // single formula shows both treatments.
    PTRef const f = logic.mkAnd(top, logic.mkOr(nested, p));
    // The base frame keeps the top-level distinct term, also per partition.
    PTRef const base = logic.mkAnd(top, logic.mkOr(pairwise(c, d, e), p));
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, frame(0)), base);
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, frame(0, true)), base);
    // Any other frame expands both.
    PTRef const both = logic.mkAnd(pairwise(a, b, c), logic.mkOr(pairwise(c, d, e), p));
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, frame(1)), both);
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, frame(1, true)), both);
    // The base hooks leave the formula alone.
    EXPECT_EQ(theory.Theory::preprocessBeforeSubstitutions(f, frame(0)), f);
    // The qualified name selects the base class body even though the object is a UFTheory.
    EXPECT_EQ(theory.Theory::preprocessAfterSubstitutions(f, frame(0)), f);
    // There is no result to compare; the call only has to accept a span of one formula and return.
    theory.afterPreprocessing(span<PTRef const>(&f, 1));
}

TEST_F(UFTheoryTest, BoolArgumentsOfUninterpretedFunctionsAreMarked) {
    SymRef const k = logic.declareFun("k", voc.U, vec<SRef>{logic.getSort_bool(), logic.getSort_bool(), voc.U});
    PTRef const r = voc.bools[2];
    // The first argument is negated on purpose: the mark is expected on p, not on (not p). The
    // argument a is not Bool and must not be listed, which leaves two entries.
    PTRef const app = logic.mkUninterpFun(k, vec<PTRef>{logic.mkNot(p), q, a});
    // Nothing is marked by a purely Boolean formula.
    theory.preprocessAfterSubstitutions(logic.mkAnd(p, q), frame(0));
    // This has to come before the next hook call, because the marks are kept in logic and stay
    // there.
    EXPECT_EQ(logic.getTermsInUF().size(), 0);

    PTRef const f = logic.mkAnd(logic.mkBinaryEq(app, b), r);
    // Marking changes what logic records about the terms, not the formula, so the same handle
    // comes back.
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, frame(0)), f);
    // An ASSERT, because the next lines index the list.
    ASSERT_EQ(logic.getTermsInUF().size(), 2);
    EXPECT_EQ(logic.getTermsInUF()[0], p);
    EXPECT_EQ(logic.getTermsInUF()[1], q);
    EXPECT_TRUE(logic.appearsInUF(p));
    EXPECT_TRUE(logic.appearsInUF(q));
    // r is a Bool conjunct of f but no function's argument, so it stays unmarked.
    EXPECT_FALSE(logic.appearsInUF(r));
    EXPECT_TRUE(logic.isTheoryTerm(p));

    // The marking covers Bool terms below non-Bool ones, after distinct
    // expansion has rewritten them too.
    PTRef const g = logic.mkBinaryEq(voc.app(voc.h, {logic.mkOr(voc.distinct({c, d, e}), r), a}), b);
    theory.preprocessAfterSubstitutions(g, frame(1));
    auto neq = [this](PTRef x, PTRef y) { return logic.mkNot(logic.mkBinaryEq(x, y)); };
    PTRef const expanded = logic.mkOr(logic.mkAnd(vec<PTRef>{neq(c, d), neq(c, e), neq(d, e)}), r);
    // The marked term is the argument as it stands after expansion. Marking before the rewrite
    // would record the old disjunction instead, which the next line rules out.
    EXPECT_TRUE(logic.appearsInUF(expanded));
    EXPECT_FALSE(logic.appearsInUF(logic.mkOr(voc.distinct({c, d, e}), r)));
}

// ---- read-over-store ----

class ReadOverStoreTest : public ::testing::Test {
protected:
    Logic logic{QF_AX};
    Vocabulary voc{logic, 2, 4};
    // Index and element sort are both U, so each of i, j, x and y can serve as an index or as a
    // stored value.
    SRef arr = logic.getArraySort(voc.U, voc.U);
    PTRef A = logic.mkVar(arr, "A"), B = logic.mkVar(arr, "B");
    PTRef i = voc.us[0], j = voc.us[1], x = voc.us[2], y = voc.us[3];

    PTRef store(PTRef s, PTRef idx, PTRef val) { return logic.mkStore(vec<PTRef>{s, idx, val}); }
    PTRef select(PTRef s, PTRef idx) { return logic.mkSelect(vec<PTRef>{s, idx}); }
};

TEST_F(ReadOverStoreTest, OneInstancePerStoreInPostOrder) {
    PTRef const s1 = store(A, i, x);
    PTRef const s2 = store(s1, j, y);
    // The read at x matches neither store index syntactically. The instances come from the stores
    // themselves, each read at its own index, and not from the reads in f.
    PTRef const f = logic.mkBinaryEq(select(s2, x), y);
    vec<PTRef> const stores = collectStores(logic, f);
    ASSERT_EQ(stores.size(), 2);
    // s1 is the array argument of s2, so post-order puts it first.
    EXPECT_EQ(stores[0], s1);
    EXPECT_EQ(stores[1], s2);
    EXPECT_EQ(instantiateReadOverStore(logic, f),
              logic.mkAnd(vec<PTRef>{logic.mkBinaryEq(select(s1, i), x), logic.mkBinaryEq(select(s2, j), y), f}));

    // A shared store is instantiated once.
    PTRef const g = logic.mkAnd(logic.mkBinaryEq(s1, B), logic.mkBinaryEq(select(s1, j), y));
    EXPECT_EQ(collectStores(logic, g).size(), 1);
}

TEST_F(ReadOverStoreTest, FormulasWithoutStoresAreUnchanged) {
    PTRef const f = logic.mkOr(logic.mkBinaryEq(select(A, i), x), voc.bools[0]);
    EXPECT_EQ(collectStores(logic, f).size(), 0);
    EXPECT_EQ(instantiateReadOverStore(logic, f), f);
    // The root may also be an array term, not just a formula.
    EXPECT_EQ(collectStores(logic, A).size(), 0);
    EXPECT_EQ(instantiateReadOverStore(logic, voc.bools[0]), voc.bools[0]);
}

// The instances are valid in the theory of arrays: on random formulas over
// stores, selects and equalities the result has the input's value under
// every assignment (arrays over a domain of 2 elements).
TEST_F(ReadOverStoreTest, RandomFormulasKeepTheirValue) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // y is left out to keep the enumeration small: three elements with 2 values each and two
    // arrays with 4 each give at most 8 * 16 = 128 assignments.
    std::vector<PTRef> elems{i, j, x};
    // A std::function, since the lambda calls itself. Each call lowers depth, and depth 0 yields A
    // or B, so the recursion ends.
    std::function<PTRef(int)> array = [&](int depth) -> PTRef {
        if (depth == 0 || pick(3) == 0) return pick(2) ? A : B;
        return store(array(depth - 1), elems[pick(3)], pick(2) ? elems[pick(3)] : select(array(depth - 1), i));
    };
    std::function<PTRef(int)> atom = [&](int depth) -> PTRef {
        switch (pick(3)) {
        case 0:
            return logic.mkBinaryEq(array(depth), array(depth));
        case 1:
            return logic.mkBinaryEq(select(array(depth), elems[pick(3)]), elems[pick(3)]);
        default:
            return logic.mkNot(logic.mkBinaryEq(select(array(depth), elems[pick(3)]), select(array(depth), j)));
        }
    };
    int withStores = 0;
    for (int round = 0; round < 40; round++) {
        PTRef const f = logic.mkOr(logic.mkAnd(atom(3), atom(2)), atom(3));
        PTRef const r = instantiateReadOverStore(logic, f);
        // A formula without stores comes back as the same handle, so a different one means that
        // instances were added.
        if (r != f) withStores++;
        // The variables of f suffice for r as well, because an instance is built only from the
        // parts of a store already in f.
        std::vector<PTRef> const vars = variablesOf(logic, {f});
        Evaluator ev(logic, 2, 0);
        forAllAssignments(ev, vars, [&] { ASSERT_EQ(ev.eval(r), ev.eval(f)) << logic.pp(f); });
    }
    // Guards against an empty success: if most of the 40 formulas had no store, comparing r with f
    // would show nothing.
    EXPECT_GT(withStores, 30);
}

#ifdef TALLISK_HAVE_ARRAY_THEORY
TEST_F(ReadOverStoreTest, ArrayTheoryExpandsDistinctsThenInstantiates) {
    SMTConfig config;
    ArrayTheory theory(config, logic);
    PTRef const s1 = store(A, i, x);
    PTRef const f = logic.mkAnd(voc.distinct({select(s1, j), x, y}), voc.bools[0]);
    // The expected result reuses the rewriter, so this test checks the order of the two steps and
    // their combination, not the expansion itself. The store s1 lies inside the distinct term and
    // must still get its instance afterwards.
    PTRef const expanded = rewriteDistincts(logic, f);
    EXPECT_EQ(theory.preprocessAfterSubstitutions(f, PreprocessingContext()),
              logic.mkAnd(logic.mkBinaryEq(select(s1, i), x), expanded));
    EXPECT_EQ(&theory.getLogic(), &logic);
}
#endif

} // namespace
} // namespace tallisk
