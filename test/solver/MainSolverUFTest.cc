// QF_UF decided end to end through the main solver.
#include "MainSolverTestSupport.h"

#include "solver/MainSolver.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace tallisk::testing {
namespace {

// Terms shared by the tests below. Members are initialised in declaration order, so logic has to
// stay first, and u ahead of the variables and symbols that use it. GoogleTest builds a new
// fixture for each test, so terms one test adds to the logic do not reach the next.
class UFSolverTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    SRef u = logic.declareUninterpretedSort("U");
    PTRef x = logic.mkVar(u, "x");
    PTRef y = logic.mkVar(u, "y");
    PTRef z = logic.mkVar(u, "z");
    SymRef fSym = logic.declareFun("f", u, vec<SRef>{u});
    SymRef pSym = logic.declareFun("P", logic.getSort_bool(), vec<SRef>{u});
    // Takes a Boolean, so that whole formulas can stand as arguments of an uninterpreted function.
    SymRef gSym = logic.declareFun("g", u, vec<SRef>{logic.getSort_bool()});

    PTRef f(PTRef t) { return logic.mkUninterpFun(fSym, vec<PTRef>{t}); }
    PTRef P(PTRef t) { return logic.mkUninterpFun(pSym, vec<PTRef>{t}); }
    PTRef g(PTRef t) { return logic.mkUninterpFun(gSym, vec<PTRef>{t}); }
    PTRef eq(PTRef a, PTRef b) { return logic.mkEq(a, b); }
    PTRef ite(PTRef c, PTRef a, PTRef b) { return logic.mkIte(vec<PTRef>{c, a, b}); }
    PTRef neq(PTRef a, PTRef b) { return logic.mkNot(logic.mkEq(a, b)); }
};

// Each case goes to a new solver in three configurations over the one shared logic. The terms are
// built once and reused, so the modes differ only in their options.
TEST_F(UFSolverTest, SmallProblems) {
    struct Case {
        // Asserted one after another, so the list is read as a conjunction.
        std::vector<PTRef> formulas;
        sstat expected;
    };
    PTRef const p = logic.mkBoolVar("p");
    PTRef const q = logic.mkBoolVar("q");
    // In the case with three and five applications of f, f(f(f(x))) = x shortens the five to
    // f(f(x)) = x; putting that back into the first equation leaves f(x) = x, which the last
    // formula denies. Small changes flip an answer: without f(x) != f(z), the clause x = y or x =
    // z is met by x = z.
    std::vector<Case> const cases = {
        {{eq(x, y), neq(f(x), f(y))}, s_False},
        {{eq(f(x), f(y)), neq(x, y)}, s_True},
        {{eq(x, y), eq(y, z), neq(x, z)}, s_False},
        {{logic.mkOr(eq(x, y), eq(x, z)), neq(f(x), f(y)), neq(f(x), f(z))}, s_False},
        {{logic.mkOr(eq(x, y), eq(x, z)), neq(f(x), f(y))}, s_True},
        {{eq(f(f(f(x))), x), eq(f(f(f(f(f(x))))), x), neq(f(x), x)}, s_False},
        {{eq(x, y), P(x), logic.mkNot(P(y))}, s_False},
        {{logic.mkDistinct(vec<PTRef>{x, y, z}), logic.mkOr(eq(x, y), eq(y, z))}, s_False},
        {{logic.mkDistinct(vec<PTRef>{x, y, z})}, s_True},
        // Boolean arguments of uninterpreted functions take part in congruence.
        {{logic.mkEq(p, q), neq(g(p), g(q))}, s_False},
        {{p, q, neq(g(p), g(q))}, s_False},
        {{neq(g(p), g(q))}, s_True},
        // The classic diamond: transitivity over a disjunction of paths.
        {{logic.mkOr(logic.mkAnd(eq(x, y), eq(y, z)), logic.mkAnd(eq(x, f(x)), eq(f(x), z))), neq(x, z)}, s_False},
        // If-then-else terms of every sort, eliminated before preprocessing.
        {{eq(z, ite(p, x, y)), p, neq(x, z)}, s_False},
        {{eq(z, ite(p, x, y)), logic.mkNot(p), eq(y, z)}, s_True},
        {{eq(z, ite(p, x, y)), neq(z, x), neq(z, y)}, s_False},
        {{eq(z, ite(p, x, ite(q, y, f(x)))), neq(z, x), neq(z, y), neq(z, f(x))}, s_False},
        {{eq(z, ite(p, x, ite(q, y, f(x)))), neq(z, x), neq(z, y)}, s_True},
        {{neq(f(ite(p, x, y)), f(x)), p}, s_False},
        {{neq(f(ite(p, x, y)), f(x))}, s_True},
        {{P(ite(ite(p, q, logic.mkNot(q)), x, y)), logic.mkNot(P(x)), logic.mkNot(P(y))}, s_False},
        {{logic.mkIte(vec<PTRef>{p, eq(x, y), eq(x, z)}), neq(x, y), neq(x, z)}, s_False},
        {{logic.mkIte(vec<PTRef>{p, eq(x, y), eq(x, z)}), neq(x, y)}, s_True},
    };
    for (std::size_t k = 0; k < cases.size(); k++) {
        // Substitutions on, off, and the per-formula mode of unsat cores.
        for (int mode : {1, 0, 2}) {
            SMTConfig cfg;
            // Mode 0 turns substitutions off; modes 1 and 2 keep them on, and mode 2 adds unsat
            // cores. The options have to be in place before the solver is built from cfg.
            setIntOption(cfg, SMTConfig::o_do_substitutions, mode == 0 ? 0 : 1);
            if (mode == 2) setIntOption(cfg, SMTConfig::o_produce_unsat_cores, 1);
            MainSolver s(logic, cfg, "uf");
            for (PTRef fla : cases[k].formulas) s.insertFormula(fla);
            ASSERT_EQ(s.check(), cases[k].expected) << "case " << k << " mode " << mode;
            // An unsatisfiable case has no model to check.
            if (cases[k].expected != s_True) continue;
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, cases[k].formulas)) << "case " << k;
        }
    }
}

// The base frame holds f(x) != f(z), the next x = y, the third y = z. All three together force x =
// z and so f(x) = f(z) by congruence; any two of them are consistent, so the answer must change
// with each push and pop.
TEST_F(UFSolverTest, FramesOverEqualities) {
    MainSolver s(logic, config, "uf");
    s.insertFormula(neq(f(x), f(z)));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    s.push();
    s.insertFormula(eq(x, y));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    s.push();
    s.insertFormula(eq(y, z));
    EXPECT_EQ(s.check(), s_False);
    // The contradiction needs y = z from frame 2, so frame 1 on its own must not be marked.
    EXPECT_FALSE(s.isFrameUnsat(1));
    EXPECT_TRUE(s.isFrameUnsat(2));
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // This goes into frame 1, which already has x = y. Together they give f(x) = f(y) = f(z)
    // against the base frame, so now frame 1 itself is unsatisfiable.
    s.insertFormula(eq(f(y), f(z)));
    EXPECT_EQ(s.check(), s_False);
    EXPECT_TRUE(s.isFrameUnsat(1));
    EXPECT_TRUE(s.pop());
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    // The equality popped with frame 2 returns in the base frame with its sides swapped. It is
    // consistent there because x = y has been popped: x can differ from y and z.
    s.insertFormula(eq(z, y));
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s));
}

// Every partition of {0, .., n-1} into blocks, as a block number per element.
void forEachPartition(int n, std::function<void(std::vector<int> const&)> const& fn) {
    std::vector<int> block(static_cast<std::size_t>(n), 0);
    // Blocks are numbered in order of first use: element i joins one of the used blocks 0 to used
    // - 1 or opens block number used. This yields each partition once. For n = 3 the vectors are
    // 000, 001, 010, 011 and 012; for n = 4 there are 15.
    std::function<void(int, int)> rec = [&](int i, int used) {
        if (i == n) {
            // The same vector is overwritten as the recursion goes on, so a callback that wants to
            // keep a partition must copy it.
            fn(block);
            return;
        }
        for (int b = 0; b <= used; b++) {
            block[static_cast<std::size_t>(i)] = b;
            rec(i + 1, b == used ? used + 1 : used);
        }
    };
    rec(0, 0);
}

// Random Boolean combinations of equalities between four variables, with
// pushes and pops. Answers are compared with every partition of the
// variables (which covers every model of pure equality); a sat answer's
// atom values must satisfy the formulas and be realised by a partition.
TEST_F(UFSolverTest, RandomEqualityProblemsMatchBruteForce) {
    PTRef const w = logic.mkVar(u, "w");
    std::vector<PTRef> const vars{x, y, z, w};
    auto varIndex = [&](PTRef t) -> int {
        for (std::size_t i = 0; i < vars.size(); i++)
            if (vars[i] == t) return static_cast<int>(i);
        // The callers use the result as an index without testing it, so atoms must be equalities
        // between the four variables.
        return -1;
    };
    // The value of an equality atom under a partition.
    auto atomValue = [&](std::vector<int> const& block, PTRef atom) -> bool {
        Pterm const& t = logic.getPterm(atom);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
        // returning bool does not allow.
        EXPECT_TRUE(logic.isEquality(atom)) << logic.pp(atom);
        int const i = varIndex(t[0]);
        int const j = varIndex(t[1]);
        return block[static_cast<std::size_t>(i)] == block[static_cast<std::size_t>(j)];
    };
    auto satisfiable = [&](std::vector<PTRef> const& formulas) {
        bool found = false;
        forEachPartition(4, [&](std::vector<int> const& block) {
            // The enumeration cannot be stopped from inside, so once a partition fits, the
            // remaining calls return at once. With no formulas the first partition already fits,
            // and the answer is satisfiable.
            if (found) return;
            bool all = true;
            for (PTRef fla : formulas)
                all = all && evalBool(logic, fla, [&](PTRef atom) { return atomValue(block, atom); });
            found = all;
        });
        return found;
    };

    int checks = 0;
    int unsats = 0;
    for (unsigned seed = 1; seed <= 40; seed++) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        std::function<PTRef(int)> formula = [&](int depth) -> PTRef {
            // Depth 0 forces a literal, which ends the recursion; above that a literal still comes
            // up one time in three. Starting from depth 2, a formula has at most four atoms.
            if (depth == 0 || pick(3) == 0) {
                int const i = pick(4);
                int j = pick(3);
                // Draws j from the three indices other than i by stepping over i: for i = 1 the
                // draws 0, 1, 2 become 0, 2, 3. No equality has the same variable on both sides.
                if (j >= i) j++;
                PTRef const e = eq(vars[static_cast<std::size_t>(i)], vars[static_cast<std::size_t>(j)]);
                return pick(2) ? logic.mkNot(e) : e;
            }
            switch (pick(3)) {
            case 0:
                return logic.mkAnd(formula(depth - 1), formula(depth - 1));
            case 1:
                return logic.mkOr(formula(depth - 1), formula(depth - 1));
            default:
                return logic.mkNot(formula(depth - 1));
            }
        };
        bool const substitute = seed % 2 == 0;
        SMTConfig cfg;
        if (!substitute) setIntOption(cfg, SMTConfig::o_do_substitutions, 0);
        MainSolver s(logic, cfg, "uf");
        // Mirrors the solver's assertion stack, starting with the base frame. Every insert, push
        // and pop below is applied to both, so that the reference sees the same formulas as the
        // solver.
        std::vector<std::vector<PTRef>> frames(1);
        for (int step = 0; step < 30; step++) {
            // Of ten equally likely actions, five insert a formula, one pushes, one pops and three
            // check.
            int const action = pick(10);
            if (action < 5) {
                PTRef const fla = formula(2);
                s.insertFormula(fla);
                frames.back().push_back(fla);
            } else if (action == 5) {
                s.push();
                frames.emplace_back();
            } else if (action == 6) {
                // Popping with only the base frame left must be refused with false. The comparison
                // reads the size before the mirror is popped.
                EXPECT_EQ(s.pop(), frames.size() > 1);
                if (frames.size() > 1) frames.pop_back();
            } else {
                std::vector<PTRef> all;
                for (auto const& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
                bool const expected = satisfiable(all);
                checks++;
                ASSERT_EQ(s.check(), expected ? s_True : s_False) << "seed " << seed << " step " << step;
                if (!expected) {
                    unsats++;
                    continue;
                }
                ASSERT_TRUE(test::modelSatisfiesAssertions(s, all)) << "seed " << seed << " step " << step;
                if (substitute) continue; // substituted atoms need not have a SAT variable
                // Every atom of the formulas was clausified: its SAT value
                // must make the formulas true and be realised by a partition.
                std::vector<PTRef> atoms;
                for (PTRef fla : all) {
                    // This pass only collects atoms: the value returned to evalBool is a dummy and
                    // its result is dropped. An atom may be listed more than once, which does no
                    // harm below.
                    evalBool(logic, fla, [&](PTRef atom) {
                        atoms.push_back(atom);
                        return true;
                    });
                }
                for (PTRef fla : all) {
                    ASSERT_TRUE(evalBool(logic, fla, [&](PTRef atom) { return s.getTermValue(atom) == l_True; }))
                        << "seed " << seed << " step " << step << ": model violates " << logic.pp(fla);
                }
                bool realised = false;
                forEachPartition(4, [&](std::vector<int> const& block) {
                    bool ok = true;
                    // The partition has to agree with false atoms as well as true ones. Values x =
                    // y and y = z true but x = z false fit no partition, as transitivity is
                    // broken.
                    for (PTRef atom : atoms) ok = ok && atomValue(block, atom) == (s.getTermValue(atom) == l_True);
                    realised = realised || ok;
                });
                ASSERT_TRUE(realised) << "seed " << seed << " step " << step;
            }
        }
    }
    // Guards against a run that tests next to nothing. About 360 checks are expected from 40 seeds
    // of 30 steps, and both answers must come up more than five times.
    EXPECT_GT(checks, 60);
    EXPECT_GT(unsats, 5);
    EXPECT_LT(unsats, checks - 5);
}

} // namespace
} // namespace tallisk::testing
