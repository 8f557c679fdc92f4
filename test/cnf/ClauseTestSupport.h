// Shared pieces of the clausifier tests: a clause collector, a reference
// evaluator of Boolean terms, a brute-force satisfiability check over a few
// variables, and a seeded generator of random Boolean formulas.
#pragma once

#include "cnf/Cnfizer.h"
#include "cnf/TermMapper.h"
#include "sat/SolverTypes.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace cnftest {

using Clause = std::vector<int>; // literal codes

// Appends every clause, as literal codes, to the list it points at.
class ClauseCollector : public Cnfizer::ClauseCallBack {
public:
    std::vector<Clause>* sink;
    explicit ClauseCollector(std::vector<Clause>* sink) : sink(sink) {}
    void onClause(vec<Lit>&& clause) override {
        vec<Lit> taken(std::move(clause));
        Clause c;
        for (Lit l : taken) c.push_back(toInt(l));
        sink->push_back(std::move(c));
    }
};

// The value of a Boolean formula built from the variables vars (vars[i] has
// bit i of assignment) with the Boolean connectives, evaluated directly from
// the term's meaning.
inline bool evaluate(Logic const& logic, PTRef t, std::vector<PTRef> const& vars, uint32_t assignment) {
    for (std::size_t i = 0; i < vars.size(); i++)
        if (vars[i] == t) return ((assignment >> i) & 1u) != 0;
    if (logic.isTrue(t)) return true;
    if (logic.isFalse(t)) return false;
    Pterm const& p = logic.getPterm(t);
    std::vector<bool> a;
    for (int i = 0; i < p.size(); i++) a.push_back(evaluate(logic, logic.getPterm(t)[i], vars, assignment));
    if (logic.isNot(t)) return !a.at(0);
    if (logic.isAnd(t)) {
        for (bool b : a)
            if (!b) return false;
        return true;
    }
    if (logic.isOr(t)) {
        for (bool b : a)
            if (b) return true;
        return false;
    }
    if (logic.isXor(t)) return a.at(0) != a.at(1);
    if (logic.isIff(t)) return a.at(0) == a.at(1);
    if (logic.isImplies(t)) return !a.at(0) || a.at(1);
    if (logic.isIte(t)) return a.at(0) ? a.at(1) : a.at(2);
    throw std::logic_error("evaluate: unexpected term " + logic.pp(t));
}

// Clauses over at most 32 variables as bit masks: a clause holds under an
// assignment (bit v = value of variable v) when a positive literal's bit is
// set or a negative literal's bit is clear.
struct MaskClause {
    uint32_t pos = 0;
    uint32_t neg = 0;
};

inline std::vector<MaskClause> toMasks(std::vector<Clause> const& clauses) {
    std::vector<MaskClause> out;
    for (Clause const& c : clauses) {
        MaskClause m;
        for (int l : c) {
            if (l < 0 || (l >> 1) >= 32) throw std::logic_error("toMasks: literal out of range");
            (l & 1 ? m.neg : m.pos) |= 1u << (l >> 1);
        }
        out.push_back(m);
    }
    return out;
}

inline bool holds(std::vector<MaskClause> const& clauses, uint32_t assignment) {
    for (MaskClause const& c : clauses)
        if (((c.pos & assignment) | (c.neg & ~assignment)) == 0) return false;
    return true;
}

// The number of assignments of the free variables (bits of freeMask) that,
// together with the fixed bits of base, satisfy every clause; stops counting
// at limit. The assignment of the last model found goes to model.
inline int countModels(std::vector<MaskClause> const& clauses, uint32_t freeMask, uint32_t base, int limit,
                       uint32_t& model) {
    std::vector<int> freeVars;
    for (int v = 0; v < 32; v++)
        if ((freeMask >> v) & 1u) freeVars.push_back(v);
    int count = 0;
    for (uint64_t k = 0; k < (uint64_t(1) << freeVars.size()); k++) {
        uint32_t a = base & ~freeMask;
        for (std::size_t i = 0; i < freeVars.size(); i++)
            if ((k >> i) & 1u) a |= 1u << freeVars[i];
        if (holds(clauses, a)) {
            model = a;
            if (++count >= limit) break;
        }
    }
    return count;
}

// The SAT variables of the mapped input variables, as a bit mask.
inline uint32_t inputMask(TermMapper const& tm, std::vector<PTRef> const& vars) {
    uint32_t m = 0;
    for (PTRef v : vars)
        if (tm.getVar(v) >= 0) m |= 1u << tm.getVar(v);
    return m;
}

// The SAT assignment of the mapped input variables for an input assignment
// (bit i = value of vars[i]).
inline uint32_t inputBits(TermMapper const& tm, std::vector<PTRef> const& vars, uint32_t input) {
    uint32_t s = 0;
    for (std::size_t i = 0; i < vars.size(); i++)
        if (tm.getVar(vars[i]) >= 0 && ((input >> i) & 1u)) s |= 1u << tm.getVar(vars[i]);
    return s;
}

// The mask of all variables of the map.
inline uint32_t allVars(TermMapper const& tm) { return tm.nVars() >= 32 ? ~0u : (1u << tm.nVars()) - 1; }

// Checks that, for every assignment of vars, the clauses have a model that
// extends it exactly when expected(assignment) holds.
template <class E>
void expectEquisatisfiable(TermMapper const& tm, std::vector<PTRef> const& vars, std::vector<Clause> const& clauses,
                           E const& expected, std::string const& what) {
    ASSERT_LE(tm.nVars(), 24) << what;
    std::vector<MaskClause> const masks = toMasks(clauses);
    uint32_t const freeMask = allVars(tm) & ~inputMask(tm, vars);
    for (uint32_t input = 0; input < (1u << vars.size()); input++) {
        uint32_t model = 0;
        bool const sat = countModels(masks, freeMask, inputBits(tm, vars, input), 1, model) > 0;
        EXPECT_EQ(sat, expected(input)) << what << " under input assignment " << input;
    }
}

// Random Boolean formulas over a fixed set of variables, built through the
// simplifying constructors and, for shapes those never produce (nested
// conjunctions, unary junctions, implications, double
// negations), through mkFun.
class FormulaGenerator {
public:
    FormulaGenerator(Logic& logic, std::vector<PTRef> vars, uint32_t seed)
        : logic(logic), vars(std::move(vars)), rng(seed) {}

    PTRef make(int depth) {
        if (depth == 0 || pick(5) == 0) return leaf();
        auto sub = [&] { return make(depth - 1); };
        switch (pick(14)) {
        case 0:
            return logic.mkNot(sub());
        case 1:
            return logic.mkAnd(list(2 + pick(2), sub));
        case 2:
            return logic.mkOr(list(2 + pick(2), sub));
        case 3:
            return logic.mkXor(list(2, sub));
        case 4:
            return logic.mkImpl(list(2, sub));
        case 5:
            return logic.mkEq(list(2, sub));
        case 6:
            return logic.mkFun(logic.getSym_and(), list(1 + pick(3), sub));
        case 7:
            return logic.mkFun(logic.getSym_or(), list(1 + pick(3), sub));
        case 8:
            return logic.mkFun(logic.getSym_xor(), list(2, sub));
        case 9:
            return logic.mkFun(logic.getSym_implies(), list(2, sub));
        case 10:
            return logic.mkFun(logic.getSym_eq(), list(2, sub));
        case 11:
            return logic.mkFun(logic.getSym_not(), list(1, sub));
        case 12:
            return logic.mkNot(logic.mkFun(logic.getSym_and(), list(2 + pick(2), sub)));
        default:
            return logic.mkAnd(list(2, sub));
        }
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

private:
    Logic& logic;
    std::vector<PTRef> vars;
    std::mt19937 rng;

    PTRef leaf() {
        int const k = pick(static_cast<int>(vars.size()) * 2 + 1);
        if (k == 0) return pick(2) ? logic.getTerm_true() : logic.getTerm_false();
        PTRef const v = vars[(k - 1) / 2];
        return (k - 1) % 2 ? logic.mkNot(v) : v;
    }

    template <class F> vec<PTRef> list(int n, F const& sub) {
        vec<PTRef> out;
        for (int i = 0; i < n; i++) out.push(sub());
        return out;
    }
};

} // namespace cnftest
} // namespace tallisk
