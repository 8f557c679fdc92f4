// Test helpers of the arithmetic tests: an exact evaluator of linear terms
// and atoms at a point, and builders of linear terms from coefficient lists.
#pragma once

#include "arith/ArithLogic.h"
#include "foundation/FastRational.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace tallisk {
namespace lineartest {

using Point = std::unordered_map<PTRef, FastRational, PTRefHash>;

// The value of a numeric term at p; every leaf that is not a numeral (a
// variable, an uninterpreted application) must have a value in p.
inline FastRational value(ArithLogic const& l, PTRef t, Point const& p) {
    if (l.isNumConst(t)) return l.getNumConst(t);
    if (l.isPlus(t)) {
        FastRational s(0);
        for (PTRef a : l.getPterm(t)) s += value(l, a, p);
        return s;
    }
    if (l.isTimes(t)) {
        FastRational s(1);
        for (PTRef a : l.getPterm(t)) s *= value(l, a, p);
        return s;
    }
    auto it = p.find(t);
    if (it == p.end()) {
        ADD_FAILURE() << "no value for " << l.pp(t);
        return FastRational(0);
    }
    return it->second;
}

// The truth of a Boolean combination of arithmetic atoms at p.
inline bool holds(ArithLogic const& l, PTRef t, Point const& p) {
    if (l.isTrue(t)) return true;
    if (l.isFalse(t)) return false;
    Pterm const& term = l.getPterm(t);
    if (l.isNot(t)) return !holds(l, term[0], p);
    if (l.isAnd(t)) {
        for (PTRef a : term)
            if (!holds(l, a, p)) return false;
        return true;
    }
    if (l.isOr(t)) {
        for (PTRef a : term)
            if (holds(l, a, p)) return true;
        return false;
    }
    if (l.isLeq(t)) return value(l, term[0], p) <= value(l, term[1], p);
    if (l.isNumEq(t)) return value(l, term[0], p) == value(l, term[1], p);
    ADD_FAILURE() << "cannot evaluate " << l.pp(t);
    return false;
}

// sum(coeffs[i] * vars[i]) + k, built through the logic's constructors.
inline PTRef linear(ArithLogic& l, SRef s, std::vector<PTRef> const& vars, std::vector<FastRational> const& coeffs,
                    FastRational const& k) {
    vec<PTRef> summands;
    for (std::size_t i = 0; i < vars.size(); i++)
        if (!coeffs[i].isZero()) summands.push(l.mkTimes(l.mkConst(s, coeffs[i]), vars[i]));
    summands.push(l.mkConst(s, k));
    return l.mkPlus(std::move(summands));
}

// A small random rational (integer when integral) in [-range, range].
inline FastRational smallValue(std::mt19937& rng, int range, bool integral) {
    std::uniform_int_distribution<int> num(-range, range);
    if (integral) return FastRational(num(rng));
    std::uniform_int_distribution<int> den(1, 4);
    return FastRational(num(rng)) / FastRational(den(rng));
}

} // namespace lineartest
} // namespace tallisk
