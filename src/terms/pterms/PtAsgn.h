// Theory literals: a theory atom with its polarity (PtAsgn), and a deduced
// one with the term that explains it (PtAsgn_reason).
#pragma once

#include "terms/Lbool.h"
#include "terms/pterms/PTRef.h"

#include <cstdint>

namespace tallisk {

struct PtAsgn {
    PTRef tr;  // the atom
    lbool sgn; // its value

    PtAsgn() : tr(PTRef::Undef), sgn(l_Undef) {}
    constexpr PtAsgn(PTRef tr, lbool sgn) : tr(tr), sgn(sgn) {}

    // Same atom and same value; any two undefined values count as equal.
    constexpr bool operator==(PtAsgn const& o) const { return tr == o.tr && sgn == o.sgn; }
    constexpr bool operator!=(PtAsgn const& o) const { return !(*this == o); }
};

// 4 * tr.x + the value's code. Every undefined code hashes as 2, so values
// that compare equal hash alike.
struct PtAsgnHash {
    uint32_t operator()(PtAsgn const& p) const {
        uint32_t code = p.sgn.isUndef() ? 2u : p.sgn.code();
        return 4u * p.tr.x + code;
    }
};

// Orders by the atom's handle alone.
struct LessThan_PtAsgn {
    bool operator()(PtAsgn a, PtAsgn b) const { return a.tr.x < b.tr.x; }
};

struct PtAsgn_reason {
    PTRef tr;     // the atom
    PTRef reason; // the term that explains it
    lbool sgn;    // its value

    PtAsgn_reason() : tr(PTRef::Undef), reason(PTRef::Undef), sgn(l_Undef) {}
    constexpr PtAsgn_reason(PTRef tr, lbool sgn, PTRef reason) : tr(tr), reason(reason), sgn(sgn) {}
};

// The undefined assignment.
constexpr PtAsgn PtAsgn_Undef(PTRef::Undef, l_Undef);
// The answer of a theory solver with no further deduction.
constexpr PtAsgn_reason PtAsgn_reason_Undef(PTRef::Undef, l_Undef, PTRef::Undef);

} // namespace tallisk
