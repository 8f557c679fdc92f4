/*
 * Turns arithmetic atoms into maps from term to rational coefficient, combines and scales those
 * maps, and builds terms from them again. Reading an atom walks its two sides with an explicit
 * stack and sums into the map, optionally scaling the result afterwards. The arithmetic methods
 * rely on the constant entry staying in the map even at 0, because a size of at most 1 is their
 * test for having no leading term. Solving and building a substitution rescale the expression
 * itself, so later reads see the divided coefficients.
 */
#include "arith/LAExpression.h"

#include "arith/ArithLogic.h"
#include "foundation/Vec.h"

#include <ostream>
#include <vector>

namespace tallisk {

namespace {

// The entry of t, created with 0 when absent.
FastRational& entry(LAExpression::Coefficients& coeffs, PTRef t) {
    return coeffs.emplace(t, FastRational(0)).first->second;
}

} // namespace

LAExpression::LAExpression(ArithLogic& logic) : logic(&logic), relation(Relation::none) {
    coefficients.emplace(PTRef::Undef, FastRational(0));
}

LAExpression::LAExpression(ArithLogic& logic, PTRef atom, bool canon) : logic(&logic), relation(Relation::none) {
    if (logic.isNumEq(atom))
        relation = Relation::equal;
    else if (logic.isLeq(atom))
        relation = Relation::lessOrEqual;
    initialize(atom, canon);
}

void LAExpression::initialize(PTRef atom, bool canon) {
    ArithLogic& l = *logic;
    std::vector<std::pair<PTRef, FastRational>> stack;
    {
        Pterm const& t = l.getPterm(atom);
        // The pair order puts b on top: it is read first.
        stack.emplace_back(t[0], FastRational(1));
        stack.emplace_back(t[1], FastRational(-1));
    }
    while (!stack.empty()) {
        PTRef const t = stack.back().first;
        FastRational const c = std::move(stack.back().second);
        stack.pop_back();
        if (l.isPlus(t)) {
            for (PTRef a : l.getPterm(t)) stack.emplace_back(a, c);
        } else if (l.isTimes(t)) {
            auto [v, n] = l.splitTermToVarAndConst(t);
            // The factor goes back on the stack with the multiplied coefficient, so a sum under a
            // product is still flattened: 3 * (x + y) gives 3x and 3y.
            stack.emplace_back(v, c * l.getNumConst(n));
        } else if (l.isConstant(t)) {
            entry(coefficients, PTRef::Undef) += c * l.getNumConst(t);
        } else {
            FastRational& a = entry(coefficients, t);
            a += c;
            // Occurrences on both sides can cancel, as in x + y <= x, and a zero entry left here
            // could later be picked as the leading term and divided by.
            if (a.isZero()) coefficients.erase(t);
        }
    }
    // Without numerals in the atom nothing has created the constant entry yet.
    entry(coefficients, PTRef::Undef);
    if (canon) canonize();
}

LAExpression::Coefficients::const_iterator LAExpression::leading() const {
    auto it = coefficients.begin();
    if (it != coefficients.end() && it->first == PTRef::Undef) ++it;
    return it;
}

void LAExpression::divideAll(FastRational const& c) {
    for (auto& [t, a] : coefficients) a /= c;
}

void LAExpression::canonize() {
    if (coefficients.size() <= 1) return;
    // This must be a copy: a reference into the map would become 1 halfway through divideAll,
    // leaving later entries undivided.
    FastRational c = leading()->second;
    // For -2x + 4 <= 0 the divisor is 2, giving -x + 2 <= 0; dividing by -2 would reverse the
    // inequality.
    if (relation == Relation::lessOrEqual && c.sign() < 0) c = -c;
    divideAll(c);
}

void LAExpression::addExprWithCoeff(LAExpression const& other, FastRational const& c) {
    for (auto const& [t, a] : other.coefficients) {
        FastRational p = c * a;
        auto it = coefficients.find(t);
        if (it != coefficients.end()) {
            it->second += p;
            // A cancelled term leaves the map, but the constant stays even at 0.
            if (t != PTRef::Undef && it->second.isZero()) coefficients.erase(it);
        } else if (!p.isZero() || t == PTRef::Undef) {
            coefficients.emplace(t, std::move(p));
        }
    }
}

PTRef LAExpression::solve() {
    if (coefficients.size() <= 1) return PTRef::Undef;
    auto const lead = leading();
    PTRef const x = lead->first;
    FastRational const c = lead->second;
    divideAll(c);
    return x;
}

std::pair<PTRef, PTRef> LAExpression::getSubst() {
    if (coefficients.size() <= 1) return {PTRef::Undef, PTRef::Undef};
    PTRef const x = solve();
    ArithLogic& l = *logic;
    SRef const s = l.getSortRef(x);
    vec<PTRef> summands;
    for (auto const& [t, a] : coefficients) {
        if (t == PTRef::Undef || t == x) continue;
        // Moving a summand across the equation flips its sign: 2x - 4y + 6 = 0 with x leading is
        // scaled to x - 2y + 3 = 0 and yields x = 2y - 3.
        summands.push(l.mkTimes(l.mkConst(s, -a), t));
    }
    summands.push(l.mkConst(s, -getCoeff(PTRef::Undef)));
    return {x, l.mkPlus(std::move(summands))};
}

PTRef LAExpression::toPTRef(SRef s) const {
    ArithLogic& l = *logic;
    FastRational k(0);
    vec<PTRef> products;
    for (auto const& [t, a] : coefficients) {
        if (t == PTRef::Undef) {
            k = a;
            continue;
        }
        products.push(l.mkTimes(l.mkConst(s, a), t));
    }
    // Keeps the sum from being empty when only the constant is present.
    if (products.size() == 0) products.push(l.getZeroForSort(s));
    switch (relation) {
    case Relation::equal:
        return l.mkBinaryEq(l.mkPlus(std::move(products)), l.mkConst(s, -k));
    case Relation::lessOrEqual:
        return l.mkBinaryLeq(l.mkPlus(std::move(products)), l.mkConst(s, -k));
    case Relation::none:
        break;
    }
    // Reached only without a relation, so products has not been moved from and the constant joins
    // as the last summand.
    products.push(l.mkConst(s, k));
    return l.mkPlus(std::move(products));
}

bool LAExpression::isTrue() const {
    if (coefficients.size() > 1) return false;
    // The constant entry is always there; a missing one reads as 0.
    FastRational const k = getCoeff(PTRef::Undef);
    if (coefficients.size() == 1 && coefficients.begin()->first != PTRef::Undef) return false;
    return relation == Relation::equal ? k.isZero() : k.sign() >= 0;
}

FastRational LAExpression::getCoeff(PTRef t) const {
    auto it = coefficients.find(t);
    return it == coefficients.end() ? FastRational(0) : it->second;
}

void LAExpression::print(std::ostream& out) const {
    if (relation == Relation::equal)
        out << "(=";
    else if (relation == Relation::lessOrEqual)
        out << "(<=";
    FastRational rhs(0);
    if (coefficients.size() == 1) {
        out << " ";
        coefficients.at(PTRef::Undef).print(out);
    } else {
        out << " (+";
        for (auto const& [t, a] : coefficients) {
            if (t == PTRef::Undef) continue;
            out << " (* ";
            a.print(out);
            out << " " << logic->printTerm_(t, false, false) << ")";
        }
        out << ")";
        // The constant moves to the right-hand side, hence the negation; a constant-only
        // expression instead keeps it on the left against 0.
        rhs = -coefficients.at(PTRef::Undef);
    }
    if (relation != Relation::none) {
        out << " ";
        rhs.print(out);
        out << ")";
    }
    out << "\n";
}

} // namespace tallisk
