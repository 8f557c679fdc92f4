#include "proof/ProofNode.h"

#include "foundation/Exceptions.h"

#include <cassert>

namespace tallisk {

int ProofNode::hasOccurrenceBin(SatVar v) const {
    assert(clause);
    // Literals sort by value, so v's two literals are adjacent, positive first.
    auto it = std::lower_bound(clause->begin(), clause->end(), mkLit(v, false));
    if (it == clause->end() || var(*it) != v) return -1;
    return sign(*it) ? 1 : 0;
}

bool ProofNode::checkPolarityAnt() const {
    assert(ant1 && ant1->clause);
    for (Lit l : *ant1->clause)
        if (var(l) == pivot) return !sign(l);
    throw InternalException("Pivot not found in node's clause");
}

} // namespace tallisk
