#include "lra/LASolver.h"
#include "solver/model/ModelBuilder.h"

#include <unordered_map>

namespace tallisk {

vec<PTRef> LASolver::collectEqualitiesFor(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known) {
    std::unordered_map<Delta, vec<PTRef>, DeltaHash> byValue;
    for (PTRef const t : terms) {
        if (logic.isNumConst(t)) {
            byValue[Delta(logic.getNumConst(t))].push(t);
        } else if (laVarMapper.hasVar(t)) {
            LVRef const v = laVarMapper.getVarByPTRef(t);
            // A negated term shares the variable of its negation.
            Delta value = simplex.getValuation(v);
            if (laVarMapper.getVarPTRef(v) != t) value = -value;
            byValue[value].push(t);
        }
    }

    vec<PTRef> result;
    // Terms of different sorts never make an equality (mixed logics).
    auto sameSort = [this](PTRef a, PTRef b) { return logic.getSortRef(a) == logic.getSortRef(b); };

    for (auto const& [value, list] : byValue) {
        for (int i = 0; i < list.size(); i++) {
            for (int j = i + 1; j < list.size(); j++) {
                if (!sameSort(list[i], list[j])) continue;
                PTRef const e = logic.mkBinaryEq(list[i], list[j]);
                if (known.count(e) == 0) result.push(e);
            }
        }
    }
    if (result.size() > 0 || byValue.empty()) return result;

    // Values that become equal for some δ in (0, 1]: at most one equality.
    for (auto const& [q, qList] : byValue) {
        if (q.D().isZero()) continue;
        for (auto const& [k, kList] : byValue) {
            FastRational const D = k.D() - q.D();
            FastRational const R = k.R() - q.R();
            if (D.isZero() || R.isZero() || D.sign() == R.sign()) continue;
            if (R / D < FastRational(-1)) continue;
            for (PTRef const x : qList) {
                for (PTRef const y : kList) {
                    if (!sameSort(x, y)) continue;
                    PTRef const e = logic.mkBinaryEq(x, y);
                    if (known.count(e) != 0) continue;
                    result.push(e);
                    return result;
                }
            }
        }
    }
    return result;
}

lbool LASolver::getPolaritySuggestion(PTRef a) const {
    if (informedAtoms.getSize() == 0 || !informedAtoms.has(a)) return l_Undef;
    LABoundRefPair const pair = getBoundRefPair(a);
    if (pair == LABoundRefPair_Undef) return l_Undef; // declared, solver not initialised yet
    LVRef const v = getVarForLeq(a);
    Delta const x = simplex.getValuation(v);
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
