#include "lra/LASolver.h"
#include "solver/model/ModelBuilder.h"

#include <unordered_map>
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
                                       bool allPairs) {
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
    FastRational const delta = simplex.computeDelta();
    std::unordered_map<Delta, std::vector<Delta const*>, DeltaHash> byConcrete;
    for (auto const& entry : byValue)
        byConcrete[Delta(entry.first.R() + entry.first.D() * delta)].push_back(&entry.first);
    for (auto const& [c, values] : byConcrete) {
        for (std::size_t i = 0; i < values.size(); i++) {
            for (std::size_t j = i + 1; j < values.size(); j++) {
                for (PTRef const x : byValue[*values[i]]) {
                    for (PTRef const y : byValue[*values[j]]) {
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
