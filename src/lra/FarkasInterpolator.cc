#include "lra/FarkasInterpolator.h"

#include "arith/LAExpression.h"
#include "foundation/Exceptions.h"
#include "lra/LocalTermColorInfo.h"

namespace tallisk {

FarkasInterpolator::Stats FarkasInterpolator::stats;

FarkasInterpolator::FarkasInterpolator(ArithLogic& logic, vec<PtAsgn>&& explanations,
                                       std::vector<FastRational>&& coeffs, std::map<PTRef, icolor_t>&& labels,
                                       std::unique_ptr<TermColorInfo> termColorInfo)
    : logic(logic), explanations(std::move(explanations)), explanationCoeffs(std::move(coeffs)),
      labels(std::move(labels)), termColorInfo(std::move(termColorInfo)) {}

icolor_t FarkasInterpolator::getGlobalColorFor(PTRef t) const {
    if (termColorInfo == nullptr) throw InternalException("No color detected for term");
    return termColorInfo->getColorFor(t);
}

icolor_t FarkasInterpolator::colorOf(PTRef t) const {
    auto it = labels.find(t);
    return it != labels.end() ? it->second : getGlobalColorFor(t);
}

PTRef FarkasInterpolator::weightedSum(std::vector<std::pair<PtAsgn, FastRational>> const& pairs) {
    if (pairs.empty()) return logic.getTerm_true();
    SRef const sort = logic.getUniqueArgSort(logic.getSymRef(pairs[0].first.tr));
    LAExpression sum(logic);
    bool strict = false;
    for (auto const& [lit, factor] : pairs) {
        // A literal that takes no part in the sum cannot make it strict.
        if (factor.isZero()) continue;
        LAExpression const e(logic, lit.tr, false);
        if (lit.sgn == l_False) {
            sum.addExprWithCoeff(e, factor);
            strict = true;
        } else {
            sum.addExprWithCoeff(e, -factor);
        }
    }
    if (sum.getCoefficients().size() == 1) {
        FastRational const k = sum.getCoeff(PTRef::Undef);
        return !strict && k.sign() >= 0 ? logic.getTerm_true() : logic.getTerm_false();
    }
    if (logic.isSortInt(sort)) {
        // Integral coefficients, so that no fractional Int numeral is made;
        // a positive factor keeps the inequality.
        FastRational m(1);
        for (auto const& entry : sum.getCoefficients()) m = lcm(m, entry.second.get_den());
        if (!m.isOne()) {
            LAExpression scaled(logic);
            scaled.addExprWithCoeff(sum, m);
            sum = scaled;
        }
    }
    PTRef const s = sum.toPTRef(sort);
    PTRef const zero = logic.getZeroForSort(sort);
    return strict ? logic.mkLt(zero, s) : logic.mkLeq(zero, s);
}

PTRef FarkasInterpolator::getFarkasInterpolant(icolor_t color) {
    std::vector<std::pair<PtAsgn, FastRational>> kept;
    for (int i = 0; i < explanations.size(); i++) {
        icolor_t const c = colorOf(explanations[i].tr);
        if (c == color || c == I_AB) kept.emplace_back(explanations[i], explanationCoeffs[static_cast<std::size_t>(i)]);
    }
    PTRef const sum = weightedSum(kept);
    return color == I_B ? logic.mkNot(sum) : sum;
}

namespace {

// A weighted sum read as a bound on its term: bound <= term, or bound <
// term when strict.
struct Bound {
    FastRational value;
    PTRef term;
    bool strict;
};

Bound readBound(ArithLogic& logic, PTRef ineq) {
    if (logic.isNot(ineq)) {
        // not(c <= t) is -c < -t.
        PTRef const inner = logic.getPterm(ineq)[0];
        return {-logic.getNumConst(logic.getConstantFromLeq(inner)), logic.mkNeg(logic.getTermFromLeq(inner)), true};
    }
    return {logic.getNumConst(logic.getConstantFromLeq(ineq)), logic.getTermFromLeq(ineq), false};
}

} // namespace

PTRef FarkasInterpolator::getFlexibleInterpolant(FastRational const& factor) {
    if (factor.sign() < 0 || factor >= FastRational(1)) throw ApiException("LRA strength factor has to be in [0,1)");
    std::vector<std::pair<PtAsgn, FastRational>> sideA, sideB;
    for (int i = 0; i < explanations.size(); i++) {
        icolor_t const c = colorOf(explanations[i].tr);
        auto const pair = std::make_pair(explanations[i], explanationCoeffs[static_cast<std::size_t>(i)]);
        if ((c & I_A) != 0)
            sideA.push_back(pair);
        else if (c == I_B)
            sideB.push_back(pair);
    }
    PTRef const itpA = weightedSum(sideA);
    if (itpA == logic.getTerm_true() || itpA == logic.getTerm_false()) return itpA;
    PTRef const itpB = weightedSum(sideB);
    // A says a <= t (or a < t); B says t <= -b (or t < -b), so a >= -b.
    Bound a = readBound(logic, itpA);
    Bound b = readBound(logic, itpB);
    SRef const sort = logic.getSortRef(a.term);
    if (logic.isSortInt(sort)) {
        // Over the integers a strict bound is the next non-strict one.
        if (a.strict) a.value += 1;
        if (b.strict) b.value += 1;
        a.strict = false;
    }
    FastRational v = a.value + factor * ((-b.value) - a.value);
    if (logic.isSortInt(sort)) v = v.ceil();
    PTRef const bound = logic.mkConst(sort, v);
    // At the Farkas bound itself a strict sum stays strict: the contradiction
    // with B may rest on that strictness alone.
    if (a.strict && v == a.value) return logic.mkLt(bound, a.term);
    return logic.mkBinaryLeq(bound, a.term);
}

bool FarkasInterpolator::ensureHasColorForAllTerms() {
    if (termColorInfo != nullptr) return true;
    if (labels.empty()) return false;
    auto local = std::make_unique<LocalTermColorInfo>();
    local->setColor(logic.getTerm_true(), I_AB);
    local->setColor(logic.getTerm_false(), I_AB);
    local->computeColorsForAllSubterms(labels, logic);
    termColorInfo = std::move(local);
    return true;
}

} // namespace tallisk
