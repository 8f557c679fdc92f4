#include "lra/LAVarMapper.h"

#include "arith/ArithLogic.h"

#include <algorithm>

namespace tallisk {

void LAVarMapper::registerNewMapping(LVRef v, PTRef t) {
    // The negation is built first: it may add a term to the store, and the
    // tables must cover its id as well as t's (it can be the larger one or
    // the smaller one).
    PTRef const neg = logic.mkNeg(t);
    PTId const i = logic.getPterm(t).getId();
    PTId const n = logic.getPterm(neg).getId();

    int const varSlots = static_cast<int>(v.x) + 1;
    while (laVarToPTRef.size() < varSlots) laVarToPTRef.push(PTRef::Undef);
    int const termSlots = static_cast<int>(std::max(i, n)) + 1;
    while (ptermToLavar.size() < termSlots) ptermToLavar.push(LVRef::Undef);

    laVarToPTRef[static_cast<int>(v.x)] = t;
    ptermToLavar[static_cast<int>(i)] = v;
    ptermToLavar[static_cast<int>(n)] = v;
}

LVRef LAVarMapper::getVarByPTRef(PTRef t) const { return getVarByPTId(logic.getPterm(t).getId()); }

bool LAVarMapper::hasVar(PTRef t) const { return hasVar(logic.getPterm(t).getId()); }

bool LAVarMapper::isNegated(PTRef t) const {
    for (;;) {
        if (logic.isNumConst(t)) return logic.getNumConst(t).sign() < 0;
        if (logic.isVar(t) && logic.yieldsSortNum(t)) return false;
        if (logic.isTimes(t)) {
            PTRef const factor = logic.splitTermToVarAndConst(t).second;
            // A product always has its numeral as factor in normal form; a
            // product the split does not take apart is followed through its
            // first argument instead, so the walk still descends.
            t = (factor == t) ? logic.getPterm(t)[0] : factor;
            continue;
        }
        if (logic.isIte(t)) return false;
        Pterm const& p = logic.getPterm(t);
        // A term without arguments (a variable of a non-numeric sort) has no
        // leading coefficient: it counts as not negated.
        if (p.size() == 0) return false;
        t = p[0];
    }
}

} // namespace tallisk
