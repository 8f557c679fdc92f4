// Shared pieces of the preprocessing tests: a small vocabulary over one
// uninterpreted sort, a brute-force evaluator over a finite domain with
// seeded function tables, and a seeded generator of random formulas.
#pragma once

#include "foundation/Vec.h"
#include "terms/Logic.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tallisk::pptest {

// A logic with a sort U, Bool and U variables and a few uninterpreted symbols.
struct Vocabulary {
    Logic& logic;
    SRef U;
    std::vector<PTRef> bools; // b0, b1, ...
    std::vector<PTRef> us;    // u0, u1, ...
    SymRef f;                 // U -> U
    SymRef g;                 // U U -> U
    SymRef p;                 // U -> Bool
    SymRef h;                 // Bool U -> U

    Vocabulary(Logic& logic, int nBools, int nUs) : logic(logic) {
        U = logic.declareUninterpretedSort("U");
        for (int i = 0; i < nBools; i++) bools.push_back(logic.mkBoolVar(("b" + std::to_string(i)).c_str()));
        for (int i = 0; i < nUs; i++) us.push_back(logic.mkVar(U, ("u" + std::to_string(i)).c_str()));
        f = logic.declareFun("f", U, vec<SRef>{U});
        g = logic.declareFun("g", U, vec<SRef>{U, U});
        p = logic.declareFun("p", logic.getSort_bool(), vec<SRef>{U});
        h = logic.declareFun("h", U, vec<SRef>{logic.getSort_bool(), U});
    }

    PTRef app(SymRef s, std::initializer_list<PTRef> args) {
        vec<PTRef> a;
        for (PTRef x : args) a.push(x);
        return logic.mkUninterpFun(s, std::move(a));
    }
    // An n-ary distinct term that never falls back to the pairwise form.
    PTRef distinct(std::vector<PTRef> const& args) {
        vec<PTRef> a;
        for (PTRef x : args) a.push(x);
        SRef const s = logic.getSortRef(args[0]);
        if (!distinctSyms.count(s.x)) {
            // The logic hands out its distinct symbol through an application.
            vec<PTRef> probe;
            for (PTRef x : args) probe.push(x);
            PTRef const d = logic.mkDistinct(std::move(probe));
            if (!logic.isDisequality(d)) return d;
            distinctSyms[s.x] = logic.getSymRef(d);
        }
        return logic.mkFun(distinctSyms[s.x], std::move(a));
    }

private:
    std::unordered_map<uint32_t, SymRef> distinctSyms;
};

// Evaluates Bool, U and array terms: variables take the values set, U ranges
// over 0 .. domain-1, an array (U to U) is the base-domain number whose digit
// i is its element at index i, and every uninterpreted application takes a
// value from a table fixed by the seed.
class Evaluator {
    Logic const& logic;
    int domain;
    uint64_t seed;
    std::unordered_map<uint32_t, int> values; // variable handle -> value
    std::unordered_map<uint32_t, int> memo;   // term handle -> value

    int ufValue(PTRef t, std::vector<int> const& args) const {
        uint64_t x = seed * 0x9E3779B97F4A7C15ull + logic.getSymRef(t).x;
        for (int a : args) x = (x ^ static_cast<uint64_t>(a + 1)) * 0xBF58476D1CE4E5B9ull, x ^= x >> 29;
        int const range = logic.hasSortBool(t) ? 2 : domain;
        return static_cast<int>(x % static_cast<uint64_t>(range));
    }

public:
    Evaluator(Logic const& logic, int domain, uint64_t seed) : logic(logic), domain(domain), seed(seed) {}

    void set(PTRef var, int value) {
        values[var.x] = value;
        memo.clear();
    }
    int domainOf(PTRef t) const {
        if (logic.hasSortBool(t)) return 2;
        if (!logic.isArraySort(logic.getSortRef(t))) return domain;
        int n = 1;
        for (int i = 0; i < domain; i++) n *= domain;
        return n;
    }

    int eval(PTRef t) {
        auto it = memo.find(t.x);
        if (it != memo.end()) return it->second;
        Pterm const& term = logic.getPterm(t);
        std::vector<int> a;
        for (PTRef x : term) a.push_back(eval(x));
        int r;
        if (logic.isTrue(t))
            r = 1;
        else if (logic.isFalse(t))
            r = 0;
        else if (term.size() == 0) {
            auto v = values.find(t.x);
            if (v == values.end()) throw std::runtime_error("unassigned variable " + logic.pp(t));
            r = v->second;
        } else if (logic.isNot(t))
            r = !a[0];
        else if (logic.isAnd(t)) {
            r = 1;
            for (int v : a) r = r && v;
        } else if (logic.isOr(t)) {
            r = 0;
            for (int v : a) r = r || v;
        } else if (logic.isXor(t))
            r = a[0] != a[1];
        else if (logic.isImplies(t))
            r = !a[0] || a[1];
        else if (logic.isEquality(t)) {
            r = 1;
            for (int v : a) r = r && v == a[0];
        } else if (logic.isDisequality(t)) {
            r = 1;
            for (std::size_t i = 0; i < a.size(); i++)
                for (std::size_t j = i + 1; j < a.size(); j++) r = r && a[i] != a[j];
        } else if (logic.isIte(t))
            r = a[0] ? a[1] : a[2];
        else if (logic.isArraySelect(t) || logic.isArrayStore(t)) {
            int weight = 1;
            for (int i = 0; i < a[1]; i++) weight *= domain;
            int const old = a[0] / weight % domain;
            r = logic.isArraySelect(t) ? old : a[0] + (a[2] - old) * weight;
        } else
            r = ufValue(t, a);
        memo[t.x] = r;
        return r;
    }
};

// The variables below the roots, each once, in handle order.
inline std::vector<PTRef> variablesOf(Logic const& logic, std::vector<PTRef> const& roots) {
    std::unordered_set<uint32_t> seen;
    std::vector<PTRef> stack(roots.begin(), roots.end());
    std::vector<PTRef> vars;
    while (!stack.empty()) {
        PTRef const t = stack.back();
        stack.pop_back();
        if (!seen.insert(t.x).second) continue;
        Pterm const& term = logic.getPterm(t);
        if (term.size() == 0 && !logic.isConstant(t)) vars.push_back(t);
        for (PTRef a : term) stack.push_back(a);
    }
    std::sort(vars.begin(), vars.end());
    return vars;
}

// Whether some term below root satisfies pred.
inline bool containsTerm(Logic const& logic, PTRef root, std::function<bool(PTRef)> const& pred) {
    std::unordered_set<uint32_t> seen;
    std::vector<PTRef> stack{root};
    while (!stack.empty()) {
        PTRef const t = stack.back();
        stack.pop_back();
        if (!seen.insert(t.x).second) continue;
        if (pred(t)) return true;
        for (PTRef a : logic.getPterm(t)) stack.push_back(a);
    }
    return false;
}

// Calls visit once for every assignment of vars (values set in ev).
inline void forAllAssignments(Evaluator& ev, std::vector<PTRef> const& vars, std::function<void()> const& visit,
                              std::size_t i = 0) {
    if (i == vars.size()) {
        visit();
        return;
    }
    for (int v = 0; v < ev.domainOf(vars[i]); v++) {
        ev.set(vars[i], v);
        forAllAssignments(ev, vars, visit, i + 1);
    }
}

// Seeded random formulas over a vocabulary. The shapes are chosen so that
// terms get shared (a pool of earlier terms is reused).
class FormulaGenerator {
    Vocabulary& voc;
    std::mt19937 rng;
    std::vector<PTRef> boolPool, uPool;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

public:
    bool withIte = true;      // if-then-else terms of both sorts
    bool withDistinct = true; // n-ary distinct terms over U
    bool withTheory = true;   // U terms at all (else purely Boolean)

    FormulaGenerator(Vocabulary& voc, uint32_t seed) : voc(voc), rng(seed) {}

    PTRef uterm(int depth) {
        Logic& l = voc.logic;
        if (depth <= 0 || pick(3) == 0) return voc.us[pick(static_cast<int>(voc.us.size()))];
        if (!uPool.empty() && pick(4) == 0) return uPool[pick(static_cast<int>(uPool.size()))];
        PTRef r;
        switch (pick(withIte ? 5 : 3)) {
        case 0:
            r = voc.app(voc.f, {uterm(depth - 1)});
            break;
        case 1:
            r = voc.app(voc.g, {uterm(depth - 1), uterm(depth - 1)});
            break;
        case 2:
            r = voc.app(voc.h, {formula(depth - 1), uterm(depth - 1)});
            break;
        default:
            r = l.mkIte(formula(depth - 1), uterm(depth - 1), uterm(depth - 1));
            break;
        }
        uPool.push_back(r);
        return r;
    }

    PTRef formula(int depth) {
        Logic& l = voc.logic;
        if (depth <= 0 || pick(4) == 0) {
            PTRef const b = voc.bools[pick(static_cast<int>(voc.bools.size()))];
            return pick(3) == 0 ? l.mkNot(b) : b;
        }
        if (!boolPool.empty() && pick(4) == 0) return boolPool[pick(static_cast<int>(boolPool.size()))];
        int const kinds = withTheory ? 12 : 7;
        PTRef r;
        int k = pick(kinds);
        if (!withIte && k == 6) k = 0;
        switch (k) {
        case 0:
        case 1: {
            vec<PTRef> args;
            int const n = 2 + pick(2);
            for (int i = 0; i < n; i++) args.push(formula(depth - 1));
            r = k == 0 ? l.mkAnd(std::move(args)) : l.mkOr(std::move(args));
            break;
        }
        case 2:
            r = l.mkNot(formula(depth - 1));
            break;
        case 3:
            r = l.mkXor(formula(depth - 1), formula(depth - 1));
            break;
        case 4:
            r = l.mkImpl(formula(depth - 1), formula(depth - 1));
            break;
        case 5:
            r = l.mkBinaryEq(formula(depth - 1), formula(depth - 1));
            break;
        case 6:
            r = l.mkIte(formula(depth - 1), formula(depth - 1), formula(depth - 1));
            break;
        case 7:
        case 8:
            r = l.mkBinaryEq(uterm(depth - 1), uterm(depth - 1));
            break;
        case 9:
            r = voc.app(voc.p, {uterm(depth - 1)});
            break;
        default:
            if (withDistinct) {
                std::vector<PTRef> args;
                int const n = 2 + pick(2);
                for (int i = 0; i < n; i++) args.push_back(uterm(depth - 1));
                r = voc.distinct(args);
            } else {
                r = l.mkBinaryEq(uterm(depth - 1), uterm(depth - 1));
            }
            break;
        }
        boolPool.push_back(r);
        return r;
    }
};

} // namespace tallisk::pptest
