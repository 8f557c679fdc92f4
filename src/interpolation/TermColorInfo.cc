/*
 * Turns sets of partitions into interpolation colours: maskColor does the bit test against the A
 * mask, and getColorFor applies it to the partitions recorded for a term, refusing terms it cannot
 * colour.
 */
#include "interpolation/TermColorInfo.h"

#include "foundation/Exceptions.h"
#include "solver/PartitionManager.h"

#include <utility>

namespace tallisk {

TermColorInfo::~TermColorInfo() = default;

GlobalTermColorInfo::GlobalTermColorInfo(PartitionManager& pmanager, PartitionMask mask)
    : pmanager(pmanager), mask(std::move(mask)) {}

icolor_t maskColor(PartitionMask const& p, PartitionMask const& aMask) {
    bool const inA = (p & aMask) != 0;
    bool const inB = (p & ~aMask) != 0;
    if (inA && inB) return I_AB;
    if (inA) return I_A;
    if (inB) return I_B;
    return I_UNDEF;
}

icolor_t GlobalTermColorInfo::getColorFor(PTRef t) const {
    PartitionMask const* p = pmanager.getPartitionInfo().findIPartitions(t);
    // A term without a record and an empty mask end in the same exception.
    icolor_t const c = p == nullptr ? I_UNDEF : maskColor(*p, mask);
    if (c == I_UNDEF) throw InternalException("No color detected for term");
    return c;
}

} // namespace tallisk
