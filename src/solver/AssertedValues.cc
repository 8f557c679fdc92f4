#include "solver/AssertedValues.h"

#include "solver/ConnectiveValue.h"
#include "terms/Logic.h"

#include <utility>
#include <vector>

namespace tallisk {

lbool AssertedValues::searchValue(PTRef t) {
    auto const it = searchValues.find(t);
    if (it != searchValues.end()) return it->second;
    Logic const& logic = solver.getLogic();
    lbool v = logic.isTrue(t) ? l_True : logic.isFalse(t) ? l_False : solver.getTermValue(t);
    // A term that preprocessing rewrote away may still have a value through
    // the substitutions and theory facts; each such walk covers the term's
    // whole DAG, so their number is bounded.
    if (v == l_Undef && rewrittenLookups < maxRewrittenLookups) {
        rewrittenLookups++;
        v = solver.getRewrittenTermValue(t);
    }
    searchValues.emplace(t, v);
    return v;
}

void AssertedValues::read() {
    Logic const& logic = solver.getLogic();
    std::vector<std::pair<PTRef, bool>> stack;
    for (PTRef f : solver.getCurrentAssertionsAsAsserted()) stack.emplace_back(f, true);
    while (!stack.empty()) {
        auto const [a, positive] = stack.back();
        stack.pop_back();
        if (!forced.emplace(a, positive).second) continue;
        if (logic.getSortRef(a) != logic.getSort_bool()) continue;
        Pterm const& p = logic.getPterm(a);
        if (logic.isNot(a)) {
            stack.emplace_back(p[0], !positive);
        } else if (positive ? logic.isAnd(a) : logic.isOr(a)) {
            for (PTRef c : p) stack.emplace_back(c, positive);
        } else if (logic.isAnd(a) || logic.isOr(a)) {
            // A true disjunction (false conjunction) whose other
            // arguments are all false (true) in the search.
            lbool const other = logic.isOr(a) ? l_False : l_True;
            PTRef open = PTRef::Undef;
            int opens = 0;
            for (PTRef c : p)
                if (searchValue(c) != other && opens++ == 0) open = c;
            if (opens == 1) stack.emplace_back(open, positive);
        } else if (logic.isImplies(a) && p.size() == 2) {
            if (!positive) {
                stack.emplace_back(p[0], true);
                stack.emplace_back(p[1], false);
            } else if (searchValue(p[0]) == l_True) {
                stack.emplace_back(p[1], true);
            } else if (searchValue(p[1]) == l_False) {
                stack.emplace_back(p[0], false);
            }
        } else if (logic.isIte(a)) {
            lbool const c = searchValue(p[0]);
            if (c != l_Undef) {
                stack.emplace_back(c == l_True ? p[1] : p[2], positive);
                continue;
            }
            // A branch with the other value rules out its side, so the
            // other branch has the ite's value.
            lbool const wrong = positive ? l_False : l_True;
            if (searchValue(p[1]) == wrong) {
                stack.emplace_back(p[0], false);
                stack.emplace_back(p[2], positive);
            } else if (searchValue(p[2]) == wrong) {
                stack.emplace_back(p[0], true);
                stack.emplace_back(p[1], positive);
            }
        } else if (logic.isXor(a) && p.size() == 2) {
            // A true xor gives one side the other value; a false one, the same.
            for (int i = 0; i < 2; i++) {
                lbool const v = searchValue(p[i]);
                if (v == l_Undef) continue;
                stack.emplace_back(p[1 - i], (v == l_True) != positive);
                break;
            }
        } else if (logic.isArraySelect(a) && p.size() == 2 && logic.isArrayStore(p[0]) &&
                   logic.getPterm(p[0]).size() == 3 && logic.getPterm(p[0])[1] == p[1]) {
            // A read of a write at its own index is the written element.
            stack.emplace_back(logic.getPterm(p[0])[2], positive);
        } else if (logic.isEquality(a) && logic.getSortRef(p[0]) == logic.getSort_bool()) {
            // Every argument of a true chain has the value of one; of a
            // false pair, the other value.
            if (!positive && p.size() != 2) continue;
            for (int i = 0; i < p.size(); i++) {
                lbool const v = searchValue(p[i]);
                if (v == l_Undef) continue;
                for (int j = 0; j < p.size(); j++)
                    if (j != i) stack.emplace_back(p[j], (v == l_True) == positive);
                break;
            }
        }
    }
}

lbool AssertedValues::valueOf(PTRef t) {
    if (!readDone) {
        readDone = true;
        read();
    }
    Logic const& logic = solver.getLogic();
    // A negation may be a term of its own ((< x y) is (not (<= y x))).
    bool flip = false;
    while (forced.count(t) == 0 && logic.isNot(t)) {
        t = logic.getPterm(t)[0];
        flip = !flip;
    }
    auto const it = forced.find(t);
    if (it != forced.end()) return it->second != flip ? l_True : l_False;
    lbool const v = fromArguments(t);
    return flip ? v ^ true : v;
}

lbool AssertedValues::fromArguments(PTRef root) {
    // A connective over Bool arguments takes its value from theirs: forced
    // ones and those of the search.
    Logic const& logic = solver.getLogic();
    auto connective = [&](PTRef t) {
        if (!logic.isBooleanOperator(t)) return false;
        for (PTRef c : logic.getPterm(t))
            if (logic.getSortRef(c) != logic.getSort_bool()) return false;
        return logic.getPterm(t).size() > 0;
    };
    if (!connective(root)) return l_Undef;
    std::vector<std::pair<PTRef, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto const [t, expanded] = stack.back();
        stack.pop_back();
        if (derived.count(t) != 0) continue;
        auto const f = forced.find(t);
        bool const leaf = f != forced.end() || !connective(t);
        if (leaf || !expanded) {
            if (leaf) {
                derived.emplace(t, f != forced.end() ? (f->second ? l_True : l_False) : searchValue(t));
                continue;
            }
            stack.emplace_back(t, true);
            for (PTRef c : logic.getPterm(t))
                if (derived.count(c) == 0) stack.emplace_back(c, false);
            continue;
        }
        vec<lbool> args;
        for (PTRef c : logic.getPterm(t)) args.push(derived.at(c));
        lbool v = connectiveValue(logic, logic.getSymRef(t), args);
        if (v == l_Undef) v = searchValue(t);
        derived.emplace(t, v);
    }
    return derived.at(root);
}

} // namespace tallisk
