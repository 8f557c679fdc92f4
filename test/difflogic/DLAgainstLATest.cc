// Difference-logic scripts decided twice: by the main solver in QF_IDL or
// QF_RDL, and by the same main solver in QF_LRA over the same formulas. The
// answers must agree on every check, and every model must satisfy every
// assertion of its solver. QF_IDL scripts also run against QF_LIA.
//
// For QF_IDL the arithmetic side keeps the integer meaning of each atom by a
// selector p per atom u - v <= k: p implies u - v <= k, not p implies
// u - v >= k + 1. Every Boolean choice then leaves a system of difference
// constraints with integral constants, which has a rational solution exactly
// when it has an integral one.
#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "solver/MainSolver.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tallisk {
namespace {

// Builds the terms of one side.
class Side {
public:
    ArithLogic logic;
    SMTConfig config;
    std::unique_ptr<MainSolver> solver;
    bool ints;      // the integer meaning is wanted
    bool selectors; // atoms go through integer selectors (QF_LRA for QF_IDL)
    std::vector<PTRef> numVars, boolVars;
    std::vector<std::vector<PTRef>> frames{{}}; // formulas as written, per frame
    std::map<std::tuple<PTRef, PTRef, long>, PTRef> selectorOf;
    std::vector<PTRef> pendingSide; // selector definitions to assert with the next formula
    int selectorCount = 0;          // selectors made so far: names are never reused

    Side(Logic_t l, bool ints, bool selectors, int nNum, int nBool) : logic(l), ints(ints), selectors(selectors) {
        for (int i = 0; i < nNum; i++) {
            std::string const name = "x" + std::to_string(i);
            numVars.push_back(ints && !selectors ? logic.mkIntVar(name.c_str()) : logic.mkRealVar(name.c_str()));
        }
        for (int i = 0; i < nBool; i++) boolVars.push_back(logic.mkBoolVar(("b" + std::to_string(i)).c_str()));
        solver = std::make_unique<MainSolver>(logic, config, "dl");
    }

    SRef numSort() const { return ints && !selectors ? logic.getSort_int() : logic.getSort_real(); }
    PTRef num(long k) { return logic.mkConst(numSort(), FastRational(k)); }
    PTRef zero() { return num(0); }

    // u - v <= k with the integer meaning kept.
    PTRef leq(PTRef u, PTRef v, long k) {
        if (!selectors) return logic.mkLeq(logic.mkMinus(u, v), num(k));
        auto key = std::make_tuple(u, v, k);
        auto it = selectorOf.find(key);
        if (it != selectorOf.end()) return it->second;
        PTRef const p = logic.mkBoolVar(("sel" + std::to_string(selectorCount++)).c_str());
        pendingSide.push_back(logic.mkImpl(p, logic.mkLeq(logic.mkMinus(u, v), num(k))));
        pendingSide.push_back(logic.mkImpl(logic.mkNot(p), logic.mkGeq(logic.mkMinus(u, v), num(k + 1))));
        selectorOf.emplace(key, p);
        return p;
    }

    // u - v op k, op one of <= < >= > = distinct.
    PTRef atom(int op, PTRef u, PTRef v, long k) {
        if (!ints) {
            PTRef const d = logic.mkMinus(u, v);
            PTRef const c = num(k);
            switch (op) {
            case 0:
                return logic.mkLeq(d, c);
            case 1:
                return logic.mkLt(d, c);
            case 2:
                return logic.mkGeq(d, c);
            case 3:
                return logic.mkGt(d, c);
            case 4:
                return logic.mkEq(d, c);
            default:
                return logic.mkNot(logic.mkEq(d, c));
            }
        }
        switch (op) {
        case 0:
            return leq(u, v, k);
        case 1:
            return leq(u, v, k - 1);
        case 2:
            return leq(v, u, -k);
        case 3:
            return leq(v, u, -k - 1);
        case 4:
            return logic.mkAnd(leq(u, v, k), leq(v, u, -k));
        default:
            return logic.mkNot(logic.mkAnd(leq(u, v, k), leq(v, u, -k)));
        }
    }

    void assertFormula(PTRef f) {
        frames.back().push_back(f);
        solver->insertFormula(f);
        for (PTRef s : pendingSide) solver->insertFormula(s);
        pendingSide.clear();
    }
    void push() {
        frames.emplace_back();
        solver->push();
    }
    void pop() {
        frames.pop_back();
        solver->pop();
        // Selectors made in the frame lost their definitions: fresh ones from
        // here on.
        selectorOf.clear();
    }
    std::vector<PTRef> asserted() const {
        std::vector<PTRef> out;
        for (auto const& f : frames) out.insert(out.end(), f.begin(), f.end());
        return out;
    }
};

// The same random choices, replayed on a side.
class Script {
    unsigned seed;
    int nNum, nBool;

public:
    Script(unsigned seed, int nNum, int nBool) : seed(seed), nNum(nNum), nBool(nBool) {}

    struct Gen {
        std::mt19937 rng;
        Side& side;
        int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

        PTRef numTerm(int depth) {
            int const n = static_cast<int>(side.numVars.size());
            int const k = pick(n + 3);
            if (k < n) return side.numVars[static_cast<std::size_t>(k)];
            if (k == n || depth == 0) return side.zero();
            // A numeric ite: preprocessing names it by a fresh variable.
            return side.logic.mkIte(boolTerm(depth - 1), numTerm(depth - 1), numTerm(depth - 1));
        }
        PTRef boolTerm(int depth) {
            if (depth == 0 || pick(3) == 0) {
                if (side.boolVars.empty() || pick(4) != 0) {
                    PTRef u = numTerm(depth > 0 ? 1 : 0);
                    PTRef v = numTerm(depth > 0 ? 1 : 0);
                    int const op = pick(6);
                    long const k = static_cast<long>(pick(9)) - 4;
                    if (u == v) v = side.zero() == u ? side.numVars[0] : side.zero();
                    return side.atom(op, u, v, k);
                }
                PTRef const b = side.boolVars[static_cast<std::size_t>(pick(static_cast<int>(side.boolVars.size())))];
                return pick(2) ? side.logic.mkNot(b) : b;
            }
            switch (pick(5)) {
            case 0:
                return side.logic.mkAnd(boolTerm(depth - 1), boolTerm(depth - 1));
            case 1:
                return side.logic.mkOr(boolTerm(depth - 1), boolTerm(depth - 1));
            case 2:
                return side.logic.mkNot(boolTerm(depth - 1));
            case 3:
                return side.logic.mkImpl(boolTerm(depth - 1), boolTerm(depth - 1));
            default:
                return side.logic.mkIte(boolTerm(depth - 1), boolTerm(depth - 1), boolTerm(depth - 1));
            }
        }
    };

    // Runs the script on both sides, comparing as it goes.
    void run(Side& dl, Side& la, int steps) {
        Gen a{std::mt19937(seed), dl};
        Gen b{std::mt19937(seed), la};
        std::mt19937 control(seed * 7919u + 1u);
        int level = 0;
        for (int step = 0; step < steps; step++) {
            int const what = std::uniform_int_distribution<int>(0, 9)(control);
            if (what == 0) {
                dl.push();
                la.push();
                level++;
            } else if (what == 1 && level > 0) {
                dl.pop();
                la.pop();
                level--;
            } else if (what <= 3) {
                sstat const r1 = dl.solver->check();
                sstat const r2 = la.solver->check();
                ASSERT_NE(r1, s_Error) << "step " << step;
                ASSERT_EQ(r1, r2) << "step " << step;
                if (r1 == s_True) {
                    EXPECT_TRUE(test::modelSatisfiesAssertions(*dl.solver, dl.asserted())) << "step " << step;
                    EXPECT_TRUE(test::modelSatisfiesAssertions(*la.solver, la.asserted())) << "step " << step;
                }
            } else {
                int const depth = std::uniform_int_distribution<int>(1, 3)(control);
                dl.assertFormula(a.boolTerm(depth));
                la.assertFormula(b.boolTerm(depth));
            }
        }
        sstat const r1 = dl.solver->check();
        ASSERT_EQ(r1, la.solver->check()) << "final";
        if (r1 == s_True) {
            EXPECT_TRUE(test::modelSatisfiesAssertions(*dl.solver, dl.asserted()));
        }
    }
};

TEST(DLAgainstLATest, IntegerScripts) {
    for (unsigned seed = 1; seed <= 150; seed++) {
        SCOPED_TRACE(seed);
        int const nNum = 2 + static_cast<int>(seed % 4);
        int const nBool = static_cast<int>(seed % 3);
        Side dl(Logic_t::QF_IDL, true, false, nNum, nBool);
        Side la(Logic_t::QF_LRA, true, true, nNum, nBool);
        Script(seed, nNum, nBool).run(dl, la, 18);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The same integer scripts against the LA solver's own integer reasoning.
TEST(DLAgainstLATest, IntegerScriptsAgainstLIA) {
    for (unsigned seed = 1; seed <= 150; seed++) {
        SCOPED_TRACE(seed);
        int const nNum = 2 + static_cast<int>(seed % 4);
        int const nBool = static_cast<int>(seed % 3);
        Side dl(Logic_t::QF_IDL, true, false, nNum, nBool);
        Side lia(Logic_t::QF_LIA, true, false, nNum, nBool);
        Script(seed, nNum, nBool).run(dl, lia, 18);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(DLAgainstLATest, RealScripts) {
    for (unsigned seed = 1; seed <= 150; seed++) {
        SCOPED_TRACE(seed);
        int const nNum = 2 + static_cast<int>(seed % 4);
        int const nBool = static_cast<int>(seed % 3);
        Side dl(Logic_t::QF_RDL, false, false, nNum, nBool);
        Side la(Logic_t::QF_LRA, false, false, nNum, nBool);
        Script(seed + 5000, nNum, nBool).run(dl, la, 18);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

} // namespace
} // namespace tallisk
