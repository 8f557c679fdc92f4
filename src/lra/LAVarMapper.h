// LAVarMapper: the two-way map between arithmetic terms and solver variables.
//
// A term and its arithmetic negation share one variable, so x and -x, or
// 2y + z and -2y - z, are one simplex column. The sign rule (isNegated)
// decides which of the two is the variable's representative: the one whose
// leading coefficient is not negative.
//
// Layout: a vector indexed by term id giving the variable (LVRef::Undef when
// none), and a vector indexed by variable number giving the representative
// term (PTRef::Undef when none). Invariant: the ids of the representative and
// of its negation both map to the variable; between two clears both vectors
// only grow.
#pragma once

#include "foundation/Vec.h"
#include "lra/LARefs.h"
#include "terms/pterms/PTRef.h"

namespace tallisk {

class ArithLogic;

class LAVarMapper {
    vec<LVRef> ptermToLavar; // by term id: its variable, or LVRef::Undef
    vec<PTRef> laVarToPTRef; // by variable number: its representative, or PTRef::Undef
    ArithLogic& logic;

public:
    explicit LAVarMapper(ArithLogic& logic) : logic(logic) {}
    LAVarMapper(LAVarMapper const&) = delete;
    LAVarMapper& operator=(LAVarMapper const&) = delete;

    // Makes t the representative of v and maps the ids of t and of its
    // negation (built through the logic when new) to v. Throws what
    // ArithLogic::mkNeg throws for a non-numeric t, and OutOfMemoryException.
    void registerNewMapping(LVRef v, PTRef t);

    // The variable of the term id; unchecked (ask hasVar first).
    LVRef getVarByPTId(PTId id) const { return ptermToLavar[static_cast<int>(id)]; }
    // The variable of t; unchecked (ask hasVar first).
    LVRef getVarByPTRef(PTRef t) const;
    // True when the id lies inside the table and has a variable.
    bool hasVar(PTId id) const {
        return id < static_cast<uint32_t>(ptermToLavar.size()) && ptermToLavar[static_cast<int>(id)] != LVRef::Undef;
    }
    // hasVar of t's id.
    bool hasVar(PTRef t) const;

    // The sign rule: true when the leading coefficient of t is negative (a
    // negative numeral, a product with a negative factor, or a sum whose first
    // summand is one of these). Numeric variables, if-then-else terms and
    // terms without arguments that are neither are not negated.
    bool isNegated(PTRef t) const;

    // The representative of v, or PTRef::Undef when v has none.
    PTRef getVarPTRef(LVRef v) const {
        return v.x < static_cast<uint32_t>(laVarToPTRef.size()) ? laVarToPTRef[static_cast<int>(v.x)] : PTRef::Undef;
    }
    // The representatives by variable number.
    vec<PTRef> const& getVarToTermTable() const { return laVarToPTRef; }

    // Empties both tables; their memory stays allocated.
    void clear() {
        ptermToLavar.clear();
        laVarToPTRef.clear();
    }
};

} // namespace tallisk
