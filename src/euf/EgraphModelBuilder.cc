/*
 * Turns the classes of a finished search into concrete values and function points. The fill step
 * first settles numerals for arithmetic classes, then walks the term enodes, giving variables
 * their class value and recording a point for each uninterpreted application. All these values
 * come through one lookup that caches its choice per class root, so equal terms get the same value
 * wherever they appear. Boolean classes are settled on first demand from the class roots and the
 * values already in the model builder, which therefore has to be registered before the walk.
 */
#include "euf/EgraphModelBuilder.h"

#include "arith/ArithLogic.h"

#include "foundation/Exceptions.h"
#include "solver/model/ModelBuilder.h"
#include "terms/Logic.h"
#include "terms/Logics.h"
#include "terms/SymStore.h"

#include <string>
#include <unordered_set>

namespace tallisk {

void EgraphModelBuilder::fill(ModelBuilder& mb) && {
    LogicProperty const& props = QFLogicToProperties.at(logic.getLogic());
    if (props.hasIntegers || props.hasReals) {
        Map<ERef, PTRef, ERefHash> const numeric = computeNumericValues(mb);
        vec<ERef> const& enodes = enodeStore.getTermEnodes();
        for (int i = 0; i < enodes.size(); i++) {
            ERef const r = model.rootOf[enodes[i]];
            // Seeding the cache here keeps the later lookup from inventing an abstract constant
            // for a numeric class.
            if (numeric.has(r) && !values.has(r)) values.insert(r, numeric[r]);
        }
    }
    useKnownValues(mb);
    vec<ERef> const& enodes = enodeStore.getTermEnodes();
    for (int i = 0; i < enodes.size(); i++) {
        ERef const e = enodes[i];
        PTRef const h = enodeStore[e].getTerm();
        // Other Boolean terms get no entry of their own here; they still count as arguments of
        // applications.
        if (logic.hasSortBool(h) && !logic.isUP(h)) continue;
        if ((logic.isVar(h) || logic.isConstant(h)) && logic.yieldsSortUninterpreted(h)) {
            mb.addVarValue(h, getAbstractValueForERef(e, logic.getSortRef(h)));
            continue;
        }
        // A value already in mb, such as a numeral from another solver, is left as it is.
        if (logic.isVar(h) && !mb.hasVarValue(h)) {
            mb.addVarValue(h, getAbstractValueForERef(e, logic.getSortRef(h)));
            continue;
        }
        if (logic.isUF(h)) addTheoryFunctionEvaluation(mb, h, e);
    }
}

// Classes with a value are collected first, because a fresh number must exceed the largest of
// them. Since max starts at 0, fresh numbers are at least 1, and each raises max, so two classes
// without a value never share one.
Map<ERef, PTRef, ERefHash> EgraphModelBuilder::computeNumericValues(ModelBuilder const& mb) const {
    auto& arith = dynamic_cast<ArithLogic&>(logic);
    Map<ERef, PTRef, ERefHash> result;
    FastRational max(0);
    std::unordered_set<ERef, ERefHash> unvalued;
    vec<ERef> pending; // the same roots in the order they were met
    auto isNumeric = [&arith](PTRef t) {
        SRef const s = arith.getSortRef(t);
        return s == arith.getSort_int() || s == arith.getSort_real();
    };
    vec<ERef> const& enodes = enodeStore.getTermEnodes();
    for (int i = 0; i < enodes.size(); i++) {
        ERef const e = enodes[i];
        ERef const r = model.rootOf[e];
        PTRef const rt = enodeStore[r].getTerm();
        if (!isNumeric(rt) || result.has(r)) continue;
        if (arith.isConstant(rt)) {
            result.insert(r, rt);
            if (max < arith.getNumConst(rt)) max = arith.getNumConst(rt);
            // An earlier member may have listed this class as unvalued; taking it out keeps the
            // last loop from valuing it twice.
            unvalued.erase(r);
            continue;
        }
        PTRef const t = enodeStore[e].getTerm();
        if (arith.isVar(t) && mb.hasVarValue(t)) {
            PTRef const v = mb.getVarValue(t);
            result.insert(r, v);
            if (max < arith.getNumConst(v)) max = arith.getNumConst(v);
            unvalued.erase(r);
            continue;
        }
        // The set tells whether a root is still open, while the vector fixes the order, so that
        // the numbers do not depend on hashing.
        if (unvalued.insert(r).second) pending.push(r);
    }
    for (ERef const r : pending) {
        if (unvalued.count(r) == 0) continue;
        SRef const sort = arith.getSortRef(enodeStore[r].getTerm());
        FastRational candidate = max + 1;
        // For max = 7/2 the candidate is 9/2; an Int class takes ceil(9/2) - 1 = 4, which is
        // integral and still above 7/2. A Real class keeps 9/2.
        if (sort == arith.getSort_int() && !candidate.isInteger()) candidate = candidate.ceil() - 1;
        result.insert(r, arith.mkConst(sort, candidate));
        max = candidate;
    }
    return result;
}

PTRef EgraphModelBuilder::getAbstractValueForERef(ERef er, SRef sort) {
    if (er == ERef_Undef) return logic.getDefaultValuePTRef(sort);
    ERef const r = model.rootOf[er];
    PTRef const rt = enodeStore[r].getTerm();
    if (logic.isConstant(rt)) return rt;
    if (values.has(r)) return values[r];
    PTRef v = PTRef::Undef;
    if (sort == logic.getSort_bool()) {
        // A Boolean argument or result must be true or false: an abstract
        // Bool value would make table lookups undecidable and could disagree
        // with the assignment the search found.
        if (!boolValuesComputed) computeBoolValues();
        // A class that neither the roots nor the known values decide falls back to the default
        // Boolean.
        v = boolValues.has(r) ? boolValues[r] : logic.getDefaultValuePTRef(sort);
    } else {
        v = mkAbstractValue(sort, model.classIndex[r]);
    }
    values.insert(r, v);
    return v;
}

// Strips one negation per round until a term has a value, flipping the answer for an odd number of
// them. For t = not p with only p known to be true, the second round finds true and returns false.
// Undef comes back once an undecided term is no negation.
PTRef EgraphModelBuilder::knownBoolValue(PTRef t) const {
    bool negated = false;
    for (;;) {
        PTRef v = PTRef::Undef;
        if (logic.isTrue(t) || logic.isFalse(t)) {
            v = t;
        } else if (enodeStore.has(t)) {
            ERef const e = enodeStore.getERef(t);
            if (model.rootOf.has(e)) {
                PTRef const rt = enodeStore[model.rootOf[e]].getTerm();
                if (logic.isTrue(rt) || logic.isFalse(rt)) v = rt;
            }
        }
        // The class root is asked first; the registered values only fill in where it says nothing.
        if (v == PTRef::Undef && known != nullptr && known->hasVarValue(t)) {
            PTRef const kv = known->getVarValue(t);
            if (logic.isTrue(kv) || logic.isFalse(kv)) v = kv;
        }
        if (v != PTRef::Undef) {
            if (!negated) return v;
            return logic.isTrue(v) ? logic.getTerm_false() : logic.getTerm_true();
        }
        // A negation has no SAT variable of its own: its value is the
        // opposite of its argument's.
        if (!logic.isNot(t)) return PTRef::Undef;
        t = logic.getPterm(t)[0];
        negated = !negated;
    }
}

void EgraphModelBuilder::computeBoolValues() {
    boolValuesComputed = true;
    vec<ERef> const& enodes = enodeStore.getTermEnodes();
    for (int i = 0; i < enodes.size(); i++) {
        ERef const e = enodes[i];
        PTRef const h = enodeStore[e].getTerm();
        if (!logic.hasSortBool(h) || !model.rootOf.has(e)) continue;
        ERef const r = model.rootOf[e];
        // Only a decided class is skipped, so an undecided one is tried again with its next
        // member.
        if (boolValues.has(r)) continue;
        PTRef const v = knownBoolValue(h);
        if (v != PTRef::Undef) boolValues.insert(r, v);
    }
}

PTRef EgraphModelBuilder::mkAbstractValue(SRef sort, int index) {
    // The name may already stand for an abstract value of another sort (from
    // an earlier model) or for a caller's symbol; making it again with this
    // sort would be refused as a conflicting declaration, or would turn the
    // caller's variable into a value. Such names get a suffix instead; the
    // suffixed names of different classes still differ by their index.
    SymStore const& symbols = logic.getSymStore();
    // A name is free if no symbol has it, or if it is already a constant of this very sort, which
    // lets a later model reuse it.
    auto usable = [&](std::string const& name) {
        if (!symbols.contains(name.c_str())) return true;
        for (SymRef s : symbols.nameToRef(name.c_str())) {
            Symbol const& sym = logic.getSym(s);
            if (sym.nargs() == 0 && sym.rsort() == sort && logic.isConstant(s)) return true;
        }
        return false;
    };
    std::string const base = std::string(Logic::s_abstract_value_prefix) + std::to_string(index);
    std::string name = base;
    // If "@3" is taken, "@3_1" is tried, then "@3_2", until one is usable.
    for (int k = 1; !usable(name); k++) name = base + "_" + std::to_string(k);
    return logic.mkConst(sort, name.c_str());
}

// The arguments are read from the enode of tr, the result from the class of er. With a in class 0
// and f(a) in class 1, both of an uninterpreted sort without constants, f gets the point (@0) ->
// @1. Congruent applications yield the same point.
void EgraphModelBuilder::addTheoryFunctionEvaluation(ModelBuilder& mb, PTRef tr, ERef er) {
    ERef const te = enodeStore.getERef(tr);
    vec<PTRef> args;
    uint32_t const n = enodeStore[te].getArgCount();
    for (uint32_t i = 0; i < n; i++) {
        ERef const a = enodeStore[te][i];
        args.push(getAbstractValueForERef(a, logic.getSortRef(enodeStore[a].getTerm())));
    }
    PTRef const value = getAbstractValueForERef(er, logic.getSortRef(tr));
    mb.addToTheoryFunction(logic.getSymRef(tr), args, value);
}

} // namespace tallisk
