/*
 * Writes clause records into the arena, moves them between arenas, tests clauses for subsumption
 * and prints literals. A record is built in stages: allocRecord reserves the words and sets the
 * header, the literals are copied in, and finishRecord fills the extra word, which for an
 * abstraction needs the literals in place.
 */
#include "sat/SolverTypes.h"

#include <ostream>

namespace tallisk {

std::ostream& operator<<(std::ostream& out, Lit p) {
    if (sign(p)) out << "-";
    return out << var(p);
}

ClauseRef ClauseAllocator::allocRecord(int n, bool learnt) {
    bool const extra = learnt || keepAbstractions;
    ClauseRef const r = RegionAllocator<uint32_t>::alloc(static_cast<int>(clauseWords(n, learnt)));
    Clause& c = (*this)[r];
    c.header = (learnt ? Clause::learntBit : 0u) | (extra ? Clause::extraBit : 0u) | (7u << Clause::glueShift) |
               (static_cast<uint32_t>(n) << Clause::sizeShift);
    return r;
}

void ClauseAllocator::finishRecord(Clause& c) {
    if (!c.has_extra()) return;
    if (c.learnt())
        c.activity() = 0.0f;
    else
        *c.word(c.size()) = Clause::abstractionOf(c.begin(), c.size());
}

ClauseRef ClauseAllocator::alloc(Lit const* lits, int n, bool learnt) {
    if (n < 0 || n > Clause::maxSize) throw OutOfMemoryException();
    ClauseRef const r = allocRecord(n, learnt);
    Clause& c = (*this)[r];
    for (int i = 0; i < n; i++) c.begin()[i] = lits[i];
    finishRecord(c);
    return r;
}

void ClauseAllocator::reloc(ClauseRef& r, ClauseAllocator& to) {
    Clause& c = (*this)[r];
    if (c.reloced()) {
        r = c.relocation();
        return;
    }
    // The copy must come before the forwarding reference is stored, as that overwrites the first
    // literal.
    ClauseRef const nr = to.alloc(c.begin(), c.size(), c.learnt());
    Clause& d = to[nr];
    d.mark(c.mark());
    if (c.learnt()) {
        d.setGlue(c.glue());
        d.activity() = c.activity();
    }
    // The abstraction of a clause that is not learnt was computed by alloc.
    c.header |= Clause::relocBit;
    *c.word(0) = nr;
    r = nr;
}

Lit Clause::subsumes(Clause const& other) const {
    // The abstraction only rules clauses out: variables 1 and 33 share bit 1, so passing it still
    // requires the literal scan.
    if (other.size() < size() || (has_extra() && other.has_extra() && !learnt() && !other.learnt() &&
                                  (abstraction() & ~other.abstraction()) != 0))
        return Lit_Error;
    Lit ret = Lit_Undef;
    Lit const* c = begin();
    Lit const* d = other.begin();
    for (int i = 0; i < size(); i++) {
        bool found = false;
        for (int j = 0; j < other.size(); j++) {
            if (c[i] == d[j]) {
                found = true;
                break;
            }
            // Only one literal may match negated. For (a or b) against (not a or not b), a takes
            // that place and b then fails, giving Lit_Error.
            if (ret == Lit_Undef && c[i] == ~d[j]) {
                ret = c[i];
                found = true;
                break;
            }
        }
        if (!found) return Lit_Error;
    }
    return ret;
}

} // namespace tallisk
