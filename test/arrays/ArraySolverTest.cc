// QF_AX end to end through the main solver: read over write with equal and
// different indices, extensionality, store chains, Bool indices and
// elements, push/pop, and the refused model request.
#include "arrays/ArraySolver.h"
#include "solver/MainSolver.h"
#include "solver/model/Model.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tallisk {
namespace {

// Feeds small array formulas to a complete main solver and compares its verdict with one that can
// be worked out by hand. Every test runs on its own fixture object, so logic, terms and solver
// start anew, and within a test the assertions pile up in that one solver unless they are popped.
// The first fixture uses uninterpreted index and element sorts, whose size is left open. The
// second brings in Bool as index or element, where the count of possible values is fixed and can
// itself make a formula unsatisfiable.
class ArrayEndToEndTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{Logic_t::QF_AX};
    SRef I = logic.declareUninterpretedSort("I");
    SRef E = logic.declareUninterpretedSort("E");
    SRef A = logic.getArraySort(I, E);
    PTRef a = logic.mkVar(A, "a"), b = logic.mkVar(A, "b"), c = logic.mkVar(A, "c");
    PTRef i = logic.mkVar(I, "i"), j = logic.mkVar(I, "j"), k = logic.mkVar(I, "k");
    PTRef v = logic.mkVar(E, "v"), w = logic.mkVar(E, "w");
    MainSolver solver{logic, config, "arrays"};

    PTRef sel(PTRef x, PTRef y) { return logic.mkSelect(vec<PTRef>{x, y}); }
    PTRef sto(PTRef x, PTRef y, PTRef z) { return logic.mkStore(vec<PTRef>{x, y, z}); }
    PTRef eq(PTRef x, PTRef y) { return logic.mkBinaryEq(x, y); }
    PTRef neq(PTRef x, PTRef y) { return logic.mkNot(eq(x, y)); }
    // Adds the formulas to whatever the solver already holds and checks the whole. Nothing is
    // popped, so a second call in one test decides the conjunction of both lists.
    sstat run(std::initializer_list<PTRef> fs) {
        for (PTRef f : fs) solver.insertFormula(f);
        return solver.check();
    }
};

// Reading a[i := v] at i gives v whatever a is, so the negation alone is contradictory.
TEST_F(ArrayEndToEndTest, ReadOverWriteSameIndex) { EXPECT_EQ(run({neq(sel(sto(a, i, v), i), v)}), s_False); }

TEST_F(ArrayEndToEndTest, ReadOverWriteOtherIndex) {
    // b = a[j := v], i != j, a[i] != b[i] is unsat; without i != j it is sat.
    EXPECT_EQ(run({eq(b, sto(a, j, v)), neq(sel(a, i), sel(b, i))}), s_True);
    // The two earlier formulas are still asserted. With i != j the store leaves cell i alone, so
    // b[i] = a[i] clashes with the disequality.
    EXPECT_EQ(run({neq(i, j)}), s_False);
}

TEST_F(ArrayEndToEndTest, ReadOverWriteIndexEqualityForced) {
    // a[i] != b[i] with b = a[j := v] forces i = j, so b[i] = v.
    EXPECT_EQ(run({eq(b, sto(a, j, v)), neq(sel(a, i), sel(b, i)), neq(sel(b, i), v)}), s_False);
}

// Writing back the value just read changes no cell, and arrays that agree on each index are equal.
TEST_F(ArrayEndToEndTest, Extensionality) { EXPECT_EQ(run({neq(a, sto(a, i, sel(a, i)))}), s_False); }

TEST_F(ArrayEndToEndTest, ExtensionalityThroughEqualReads) {
    // The store lets b differ from a at index i only, and the equal reads rule out that one place.
    EXPECT_EQ(run({eq(b, sto(a, i, v)), eq(sel(a, i), sel(b, i)), neq(a, b)}), s_False);
}

TEST_F(ArrayEndToEndTest, UnrelatedArraysWithEqualReadsMayDiffer) {
    EXPECT_EQ(run({neq(a, b), eq(sel(a, i), sel(b, i))}), s_True);
}

TEST_F(ArrayEndToEndTest, StoreChainsCommuteOnDistinctIndices) {
    PTRef const s1 = sto(sto(a, i, v), j, w);
    PTRef const s2 = sto(sto(a, j, w), i, v);
    // With i != j both chains hold v at i, w at j and the cells of a elsewhere, so the order of
    // the stores does not matter.
    EXPECT_EQ(run({neq(i, j), neq(s1, s2)}), s_False);
}

TEST_F(ArrayEndToEndTest, StoreChainsOnOneIndexMayDiffer) {
    // Equal indices: the later store wins, so the two chains can differ.
    PTRef const s1 = sto(sto(a, i, v), j, w);
    // When i = j, s1 holds w in that cell and s2 holds v, so v != w is enough to separate them.
    PTRef const s2 = sto(sto(a, j, w), i, v);
    EXPECT_EQ(run({neq(v, w), neq(s1, s2)}), s_True);
}

TEST_F(ArrayEndToEndTest, ReadThroughAChain) {
    PTRef const s = sto(sto(sto(a, i, v), j, w), k, w);
    // The read at i passes the store at k, then the one at j, and stops at the innermost store,
    // which gives v. Whether j equals k is left open because it does not affect the result.
    EXPECT_EQ(run({neq(k, i), neq(j, i), neq(sel(s, i), v)}), s_False);
}

TEST_F(ArrayEndToEndTest, PushPopRestoresSatisfiability) {
    solver.insertFormula(eq(b, sto(a, j, v)));
    solver.insertFormula(neq(sel(a, i), sel(b, i)));
    EXPECT_EQ(solver.check(), s_True);
    solver.push();
    solver.insertFormula(neq(i, j));
    // The conflict depends on i != j, which belongs to the pushed frame. Anything derived from it
    // has to go with the pop, or the next check would wrongly stay unsatisfiable.
    EXPECT_EQ(solver.check(), s_False);
    solver.pop();
    EXPECT_EQ(solver.check(), s_True);
    solver.push();
    // The base formulas already force i = j, so asserting it adds no restriction.
    solver.insertFormula(eq(i, j));
    EXPECT_EQ(solver.check(), s_True);
    solver.pop();
}

TEST_F(ArrayEndToEndTest, ModelIsRefusedWithAClearError) {
    // The check has to succeed first, so that the refusal is met in a state where a model exists.
    EXPECT_EQ(run({eq(b, sto(a, j, v))}), s_True);
    try {
        solver.getModel();
        // Reached only if getModel returns; the try block is used instead of EXPECT_THROW because
        // the message text is compared too.
        FAIL() << "a model was produced";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "Model computation not supported for the used theory yet!");
    }
}

// Fixture for arrays with Bool as index or element sort. The array sorts vary between tests and
// are built there; p and q serve both as formulas and as indices or elements.
class ArrayBoolSortsTest : public ::testing::Test {
protected:
    SMTConfig config;
    Logic logic{Logic_t::QF_AX};
    SRef B = logic.getSort_bool();
    SRef U = logic.declareUninterpretedSort("U");
    PTRef p = logic.mkVar(B, "p"), q = logic.mkVar(B, "q");
    PTRef u = logic.mkVar(U, "u");
    MainSolver solver{logic, config, "arrays"};
    PTRef sel(PTRef x, PTRef y) { return logic.mkSelect(vec<PTRef>{x, y}); }
    PTRef sto(PTRef x, PTRef y, PTRef z) { return logic.mkStore(vec<PTRef>{x, y, z}); }
};

TEST_F(ArrayBoolSortsTest, BoolIndicesWithEqualValuesReadTheSameCell) {
    PTRef const a = logic.mkVar(logic.getArraySort(B, U), "a");
    solver.insertFormula(p);
    solver.insertFormula(q);
    // Asserting p and q makes both indices true, so the two reads address one cell.
    solver.insertFormula(logic.mkNot(logic.mkBinaryEq(sel(a, p), sel(a, q))));
    EXPECT_EQ(solver.check(), s_False);
}

TEST_F(ArrayBoolSortsTest, BoolElementsOfEqualArrays) {
    SRef const A = logic.getArraySort(U, B);
    PTRef const a = logic.mkVar(A, "a"), b = logic.mkVar(A, "b");
    solver.insertFormula(logic.mkBinaryEq(a, b));
    // A read from an array with Bool elements is itself a formula and can be asserted without an
    // equality around it.
    solver.insertFormula(sel(a, u));
    solver.insertFormula(logic.mkNot(sel(b, u)));
    EXPECT_EQ(solver.check(), s_False);
}

TEST_F(ArrayBoolSortsTest, StoreOfABoolElementIsRead) {
    SRef const A = logic.getArraySort(B, B);
    PTRef const a = logic.mkVar(A, "a"), b = logic.mkVar(A, "b");
    // a[p] is the stored q, so asserting q while denying a[p] is a conflict whichever value p
    // takes.
    solver.insertFormula(logic.mkBinaryEq(a, sto(b, p, q)));
    solver.insertFormula(q);
    solver.insertFormula(logic.mkNot(sel(a, p)));
    EXPECT_EQ(solver.check(), s_False);
}

TEST_F(ArrayBoolSortsTest, FiniteSortsCountTheirValues) {
    // Each case is decided from scratch; the answers follow from counting
    // the values of Bool and of arrays over Bool.
    SRef const UB = logic.getArraySort(U, B);
    SRef const BB = logic.getArraySort(B, B);
    SRef const BU = logic.getArraySort(B, U);
    PTRef const c = logic.mkVar(UB, "c");
    vec<PTRef> bb;
    // An array from Bool to Bool has two cells of two values, hence 2 * 2 = 4 different arrays:
    // four variables can be pairwise distinct, a fifth cannot.
    for (const char* n : {"b0", "b1", "b2", "b3", "b4"}) bb.push(logic.mkVar(BB, n));
    PTRef const g = logic.mkVar(BU, "g"), h = logic.mkVar(BU, "h");
    PTRef const x = logic.mkVar(U, "x"), y = logic.mkVar(U, "y");
    PTRef const t = logic.getTerm_true(), f = logic.getTerm_false();
    auto distinct = [this](std::initializer_list<PTRef> ts) { return logic.mkDistinct(vec<PTRef>(ts)); };
    struct Case {
        const char* what;
        PTRef formula;
        sstat expected;
    };
    // The three arrays of the first case agree outside u, and cell u has two values, so two of
    // them coincide. Writing at both true and false overwrites the whole array and leaves no trace
    // of g or h, while writing at true alone still lets them differ at false.
    Case const cases[] = {
        {"three Bool values at one index", distinct({c, sto(c, u, p), sto(c, u, t)}), s_False},
        {"two Bool values at one index", distinct({c, sto(c, u, p)}), s_True},
        {"four arrays over Bool", distinct({bb[0], bb[1], bb[2], bb[3]}), s_True},
        {"five arrays over Bool", distinct({bb[0], bb[1], bb[2], bb[3], bb[4]}), s_False},
        {"agreeing at both indices",
         logic.mkAnd(vec<PTRef>{logic.mkBinaryEq(sel(bb[0], t), sel(bb[1], t)),
                                logic.mkBinaryEq(sel(bb[0], f), sel(bb[1], f)),
                                logic.mkNot(logic.mkBinaryEq(bb[0], bb[1]))}),
         s_False},
        {"written at both indices", logic.mkNot(logic.mkBinaryEq(sto(sto(g, t, x), f, y), sto(sto(h, t, x), f, y))),
         s_False},
        {"written at one index", logic.mkNot(logic.mkBinaryEq(sto(g, t, x), sto(h, t, x))), s_True},
    };
    for (Case const& k : cases) {
        // A new solver for each case keeps the formulas from adding up; the terms stay usable
        // because the logic is shared.
        MainSolver fresh(logic, config, "arrays");
        fresh.insertFormula(k.formula);
        EXPECT_EQ(fresh.check(), k.expected) << k.what;
    }
}

} // namespace
} // namespace tallisk
