// Helpers of the main-solver tests: an independent evaluator of Boolean
// formulas, a seeded generator of small random formulas and a brute-force
// satisfiability reference.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Vec.h"
#include "solver/MainSolver.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk::testing {

// Sets an integer option, failing the test when it is refused.
inline void setIntOption(SMTConfig& config, const char* name, int value) {
    const char* msg = nullptr;
    ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << name << ": " << msg;
}

inline void setTextOption(SMTConfig& config, const char* name, const char* value) {
    const char* msg = nullptr;
    ASSERT_TRUE(config.setOption(name, SMTOption(value), msg)) << name << ": " << msg;
}

// The value of a Boolean formula built from connectives over leaves whose
// values leafValue gives. Reads the term structure only, so it does not
// depend on the solver's clausification.
inline bool evalBool(Logic const& logic, PTRef t, std::function<bool(PTRef)> const& leafValue) {
    std::map<uint32_t, bool> memo;
    std::function<bool(PTRef)> ev = [&](PTRef r) -> bool {
        auto it = memo.find(r.x);
        if (it != memo.end()) return it->second;
        Pterm const& p = logic.getPterm(r);
        std::vector<PTRef> args(p.begin(), p.end());
        bool v;
        if (logic.isTrue(r))
            v = true;
        else if (logic.isFalse(r))
            v = false;
        else if (logic.isNot(r))
            v = !ev(args[0]);
        else if (logic.isAnd(r)) {
            v = true;
            for (PTRef a : args) v = ev(a) && v;
        } else if (logic.isOr(r)) {
            v = false;
            for (PTRef a : args) v = ev(a) || v;
        } else if (logic.isXor(r)) {
            v = false;
            for (PTRef a : args) v = v != ev(a);
        } else if (logic.isImplies(r))
            v = !ev(args[0]) || ev(args[1]);
        else if (logic.isIff(r)) {
            v = true;
            for (std::size_t i = 1; i < args.size(); i++) v = v && (ev(args[i - 1]) == ev(args[i]));
        } else if (logic.isIte(r) && logic.hasSortBool(r))
            v = ev(args[0]) ? ev(args[1]) : ev(args[2]);
        else if (logic.isDisequality(r) && logic.hasSortBool(args[0])) {
            // Pairwise distinct Booleans: at most two arguments can be.
            v = true;
            for (std::size_t i = 0; i < args.size(); i++)
                for (std::size_t j = i + 1; j < args.size(); j++) v = v && ev(args[i]) != ev(args[j]);
        } else
            v = leafValue(r);
        memo[r.x] = v;
        return v;
    };
    return ev(t);
}

// Random Boolean formulas over a fixed set of variables.
class RandomBoolFormulas {
    Logic& logic;
    std::mt19937 rng;

public:
    std::vector<PTRef> vars;

    RandomBoolFormulas(Logic& logic, unsigned seed, int nVars) : logic(logic), rng(seed) {
        for (int i = 0; i < nVars; i++) vars.push_back(logic.mkBoolVar(("v" + std::to_string(i)).c_str()));
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    PTRef literal() {
        PTRef const v = vars[static_cast<std::size_t>(pick(static_cast<int>(vars.size())))];
        return pick(2) ? logic.mkNot(v) : v;
    }

    // A formula of at most the given depth; leaves are literals (and rarely
    // constants).
    PTRef formula(int depth) {
        if (depth == 0 || pick(4) == 0) {
            if (pick(20) == 0) return pick(2) ? logic.getTerm_true() : logic.getTerm_false();
            return literal();
        }
        switch (pick(7)) {
        case 0:
            return logic.mkAnd(formula(depth - 1), formula(depth - 1));
        case 1:
            return logic.mkOr(vec<PTRef>{formula(depth - 1), formula(depth - 1), formula(depth - 1)});
        case 2:
            return logic.mkNot(formula(depth - 1));
        case 3:
            return logic.mkXor(formula(depth - 1), formula(depth - 1));
        case 4:
            return logic.mkImpl(formula(depth - 1), formula(depth - 1));
        case 5:
            return logic.mkEq(formula(depth - 1), formula(depth - 1));
        default:
            return logic.mkIte(formula(depth - 1), formula(depth - 1), formula(depth - 1));
        }
    }
};

// Whether some assignment of vars satisfies every formula (vars index the
// bits of the assignment; every leaf must be one of vars).
inline bool bruteForceSat(Logic const& logic, std::vector<PTRef> const& vars, std::vector<PTRef> const& formulas) {
    for (uint32_t bits = 0; bits < (1u << vars.size()); bits++) {
        auto value = [&](PTRef leaf) -> bool {
            for (std::size_t i = 0; i < vars.size(); i++)
                if (vars[i] == leaf) return ((bits >> i) & 1u) != 0;
            throw std::logic_error("unexpected leaf " + logic.pp(leaf));
        };
        bool all = true;
        for (PTRef f : formulas) all = all && evalBool(logic, f, value);
        if (all) return true;
    }
    return false;
}

} // namespace tallisk::testing
