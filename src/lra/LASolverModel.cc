#include "lra/LASolver.h"
#include "solver/model/ModelBuilder.h"

#include <algorithm>
#include <cassert>

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallisk {

vec<PTRef> LASolver::collectEqualitiesFor(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known) {
    return collectEqualities(terms, known, true);
}

vec<PTRef> LASolver::collectSpanningEqualitiesFor(vec<PTRef> const& terms,
                                                  std::unordered_set<PTRef, PTRefHash> const& known) {
    return collectEqualities(terms, known, false);
}

vec<PTRef> LASolver::collectSpanningEqualitiesFor(vec<PTRef> const& terms,
                                                  std::unordered_set<PTRef, PTRefHash> const& known,
                                                  std::function<bool(PTRef, PTRef)> const& join) {
    return collectEqualities(terms, known, false, &join);
}

bool LASolver::getTermValue(PTRef t, Delta& out) const {
    if (logic.isNumConst(t)) {
        out = Delta(logic.getNumConst(t));
        return true;
    }
    if (!laVarMapper.hasVar(t)) return false;
    LVRef const v = laVarMapper.getVarByPTRef(t);
    out = simplex.getValuation(v);
    // A negated term shares the variable of its negation.
    if (laVarMapper.getVarPTRef(v) != t) out = -out;
    return true;
}

vec<PTRef> LASolver::collectEqualities(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known,
                                       bool allPairs, std::function<bool(PTRef, PTRef)> const* join) {
    std::unordered_map<Delta, vec<PTRef>, DeltaHash> byValue;
    Delta value;
    for (PTRef const t : terms)
        if (getTermValue(t, value)) byValue[value].push(t);

    vec<PTRef> result;
    // Terms of different sorts never make an equality (mixed logics).
    auto sameSort = [this](PTRef a, PTRef b) { return logic.getSortRef(a) == logic.getSortRef(b); };

    std::vector<std::pair<SRef, PTRef>> firstOfSort;
    for (auto const& [v, list] : byValue) {
        if (allPairs) {
            for (int i = 0; i < list.size(); i++) {
                for (int j = i + 1; j < list.size(); j++) {
                    if (!sameSort(list[i], list[j])) continue;
                    PTRef const e = logic.mkBinaryEq(list[i], list[j]);
                    if (known.count(e) == 0) result.push(e);
                }
            }
            continue;
        }
        // Each term is paired with the first term of its sort.
        firstOfSort.clear();
        for (PTRef const t : list) {
            SRef const s = logic.getSortRef(t);
            auto first = firstOfSort.begin();
            while (first != firstOfSort.end() && first->first != s) ++first;
            if (first == firstOfSort.end()) {
                firstOfSort.emplace_back(s, t);
                continue;
            }
            if (first->second == t) continue; // a term listed twice is no equality
            if (join != nullptr && !(*join)(first->second, t)) continue;
            PTRef const e = logic.mkBinaryEq(first->second, t);
            if (known.count(e) == 0) result.push(e);
        }
    }
    if (result.size() > 0 || byValue.empty()) return result;

    // Values that differ only in δ and meet at the δ the model takes
    // (computeDelta of this same state): at most one equality. Values that
    // meet at another δ stay apart in the model; proposing those too cost a
    // round of search each, and with the terms of earlier checks most
    // rounds went to them.
    // Values without a δ part meet no other value at any δ: with none of
    // those, δ is not computed.
    bool anyDelta = false;
    for (auto const& entry : byValue) anyDelta = anyDelta || !entry.first.D().isZero();
    if (!anyDelta) return result;
    FastRational const delta = simplex.computeDelta();
    using Entry = std::pair<Delta const, vec<PTRef>>;
    std::unordered_map<Delta, std::vector<Entry const*>, DeltaHash> byConcrete;
    for (Entry const& entry : byValue) byConcrete[Delta(entry.first.R() + entry.first.D() * delta)].push_back(&entry);
    for (auto const& [c, values] : byConcrete) {
        for (std::size_t i = 0; i < values.size(); i++) {
            for (std::size_t j = i + 1; j < values.size(); j++) {
                for (PTRef const x : values[i]->second) {
                    for (PTRef const y : values[j]->second) {
                        if (!sameSort(x, y)) continue;
                        PTRef const e = logic.mkBinaryEq(x, y);
                        if (known.count(e) != 0) continue;
                        result.push(e);
                        return result;
                    }
                }
            }
        }
    }
    return result;
}

namespace {

// At most this many non-basic variables of a basic term's row are tried, and
// this many integral targets on each side: the search for room is cheap
// next to the equalities it saves.
constexpr int maxRowTries = 8;
constexpr int maxTargetTries = 64;

} // namespace

void LASolver::separateValues(vec<PTRef> const& terms, vec<PTRef> const& classes) {
    assert(terms.size() == classes.size());
    if (status != LASolverStatus::Sat) return;
    // Each value is claimed by the class of the first term that has it (its
    // owner); a class keeps the first value one of its terms claimed.
    struct Claim {
        PTRef cls;
        PTRef owner;
    };
    std::unordered_map<Delta, Claim, DeltaHash> taken;
    std::unordered_map<PTRef, Delta, PTRefHash> classValue;
    vec<int> clashing;
    Delta value;
    for (int i = 0; i < terms.size(); i++) {
        if (!getTermValue(terms[i], value)) continue;
        auto const [it, claimed] = taken.emplace(value, Claim{classes[i], terms[i]});
        if (claimed)
            classValue.emplace(classes[i], value);
        else if (it->second.cls != classes[i])
            clashing.push(i);
    }
    if (clashing.size() == 0) return;

    Tableau const& tableau = simplex.getTableau();
    // A variable moves only when it and every basic variable of its column
    // are real.
    auto movable = [this, &tableau](LVRef x) {
        if (int_vars_map.has(x)) return false;
        for (LVRef const r : tableau.getColumn(x))
            if (int_vars_map.has(r)) return false;
        return true;
    };
    // How much v changes when the non-basic x moves by 1 (0 when not).
    auto rate = [&tableau](LVRef v, LVRef x) -> FastRational {
        if (v == x) return 1;
        if (!tableau.isBasic(v)) return 0;
        Tableau::Polynomial const& row = tableau.getRowPoly(v);
        auto it = std::lower_bound(row.begin(), row.end(), x,
                                   [](Tableau::Polynomial::Term const& t, LVRef y) { return t.var.x < y.x; });
        return it != row.end() && it->var == x ? it->coeff : FastRational(0);
    };
    // Moves the non-basic x so that the term t of variable v (sign: -1 for
    // a negated term) of class cls leaves its current value for its class's
    // value or a value no term has; false when the bounds leave none.
    FastRational upHint = 1;
    auto moveBy = [&](LVRef x, LVRef v, FastRational const& sign, PTRef t, PTRef cls) {
        if (!movable(x)) return false;
        Simplex::StepRange range = simplex.stepRange(x);
        if (range.empty()) {
            // Rows fixed by their bounds may tie x to other variables that
            // can move with it.
            if (!simplex.releaseFixedRows(x, movable) || !movable(x)) return false;
            range = simplex.stepRange(x);
            if (range.empty()) return false;
        }
        FastRational const c = sign * rate(v, x);
        if (c.isZero()) return false;
        Delta current;
        getTermValue(t, current);
        auto tryTarget = [&](FastRational const& target) {
            if (target == current.R()) return false;
            FastRational const d = (target - current.R()) / c;
            if (!range.contains(d)) return false;
            Delta fresh(target, current.D());
            auto const found = taken.find(fresh);
            if (found != taken.end() && found->second.cls != cls) return false;
            simplex.moveNonBasic(x, d);
            if (found == taken.end()) {
                classValue.emplace(cls, fresh);
                taken.emplace(std::move(fresh), Claim{cls, t});
            }
            return true;
        };
        // The value of t's class first.
        auto const own = classValue.find(cls);
        if (own != classValue.end() && own->second.D() == current.D() && tryTarget(own->second.R())) return true;
        bool const positive = c.sign() > 0;
        // Whether the term can rise or fall at all, and rise without limit.
        bool const upOpen =
            positive ? !range.hasUpper || range.upper.sign() > 0 : !range.hasLower || range.lower.sign() < 0;
        bool const downOpen =
            positive ? !range.hasLower || range.lower.sign() < 0 : !range.hasUpper || range.upper.sign() > 0;
        bool const upUnbounded = positive ? !range.hasUpper : !range.hasLower;
        // Integral targets first, upwards then downwards.
        if (upOpen) {
            FastRational target = current.R().floor() + 1;
            if (upUnbounded && target < upHint) target = upHint;
            for (int i = 0; i < maxTargetTries && range.contains((target - current.R()) / c); i++, target += 1) {
                if (!tryTarget(target)) continue;
                if (upUnbounded) upHint = target + 1;
                return true;
            }
        }
        if (downOpen) {
            FastRational target = current.R().ceil() - 1;
            for (int i = 0; i < maxTargetTries && range.contains((target - current.R()) / c); i++, target -= 1)
                if (tryTarget(target)) return true;
        }
        // Within a narrow interval: fractions of the way to a limit.
        for (bool const up : {true, false}) {
            if (!(up ? upOpen : downOpen)) continue;
            bool const limitIsUpper = up == positive;
            if (!(limitIsUpper ? range.hasUpper : range.hasLower)) continue;
            FastRational const reach = (limitIsUpper ? range.upper : range.lower) * c;
            for (int k = 2; k < 6; k++)
                if (tryTarget(current.R() + reach / k)) return true;
        }
        return false;
    };
    // Moves the term t of class cls off its current value: its variable, or
    // for a basic one a variable of its row.
    std::vector<LVRef> rowVars;
    auto moveTerm = [&](PTRef t, PTRef cls) {
        if (logic.isNumConst(t)) return false;
        LVRef const v = laVarMapper.getVarByPTRef(t);
        if (int_vars_map.has(v)) return false;
        FastRational const sign = laVarMapper.getVarPTRef(v) == t ? 1 : -1;
        if (tableau.isNonBasic(v)) return moveBy(v, v, sign, t, cls);
        if (!tableau.isBasic(v)) return false;
        // Moving a variable of the row may pivot and rewrite it: a copy.
        rowVars.clear();
        for (auto const& term : tableau.getRowPoly(v)) {
            if (static_cast<int>(rowVars.size()) == maxRowTries) break;
            rowVars.push_back(term.var);
        }
        for (LVRef const x : rowVars)
            if (tableau.isBasic(v) && tableau.isNonBasic(x) && moveBy(x, v, sign, t, cls)) return true;
        return false;
    };

    for (int const i : clashing) {
        PTRef const t = terms[i];
        PTRef const cls = classes[i];
        // An earlier move may have settled t already.
        getTermValue(t, value);
        auto const claim = taken.find(value);
        if (claim == taken.end() || claim->second.cls == cls || moveTerm(t, cls)) continue;
        // t cannot leave the value: its owner may (when its value is still
        // this one), and t's class takes the value over.
        Claim const owner = claim->second;
        Delta ownerValue;
        if (!getTermValue(owner.owner, ownerValue) || ownerValue != value) continue;
        auto const ownerClassValue = classValue.find(owner.cls);
        if (ownerClassValue != classValue.end() && ownerClassValue->second == value) classValue.erase(ownerClassValue);
        if (!moveTerm(owner.owner, owner.cls)) {
            classValue.emplace(owner.cls, value);
            continue;
        }
        taken.erase(value);
        taken.emplace(value, Claim{cls, t});
        classValue.emplace(cls, value);
    }
}

lbool LASolver::getPolaritySuggestion(PTRef a) const {
    if (informedAtoms.getSize() == 0 || !informedAtoms.has(a)) return l_Undef;
    LABoundRefPair const pair = getBoundRefPair(a);
    if (pair == LABoundRefPair_Undef) return l_Undef; // declared, solver not initialised yet
    LVRef const v = getVarForLeq(a);
    // Read in place: a wide value would take a pooled rational to copy.
    Delta const& x = simplex.getValuation(v);
    auto satisfies = [this, &x](LABoundRef b) {
        LABound const& bound = boundStore[b];
        return bound.isLower() ? bound.getValue() <= x : x <= bound.getValue();
    };
    if (satisfies(pair.pos)) return l_True;
    if (satisfies(pair.neg)) return l_False;
    return l_Undef;
}

void LASolver::computeModel() {
    FastRational const delta = simplex.computeDelta();
    for (LVRef const v : laVarStore) computeConcreteModel(v, delta);
}

void LASolver::computeConcreteModel(LVRef v, FastRational const& delta) {
    while (concrete_model.size() <= v.x) concrete_model.emplace_back(0);
    // Read through the simplex: the stored value of a lazily kept row may be
    // stale.
    Delta const value = simplex.getValuation(v);
    concrete_model[v.x] = value.R() + value.D() * delta;
}

void LASolver::fillTheoryFunctions(ModelBuilder& mb) const {
    for (LVRef const v : laVarStore) {
        PTRef const term = laVarMapper.getVarPTRef(v);
        if (term == PTRef::Undef || !logic.isVar(term)) continue;
        SRef const sort = logic.getSortRef(term);
        if (!logic.isSortNum(sort)) continue;
        if (mb.hasVarValue(term)) continue;
        mb.addVarValue(term, logic.mkConst(sort, concrete_model[v.x]));
    }
}

} // namespace tallisk
