// Term colours for interpolation: whether a term belongs to side A only, to
// side B only, or to both (AB), for one partition mask.
//
// TermColorInfo is the interface the theory interpolators ask; the
// GlobalTermColorInfo answers from the partition masks that the partition
// manager keeps per term: A when the term's mask meets only the partitions of
// the A mask, B when it meets only the others, AB when it meets both. The
// terms true and false carry every partition and are therefore always AB.
#pragma once

#include "terms/pterms/PTRef.h"
#include "theory/InterpolationTypes.h"

namespace tallisk {

class TermColorInfo {
public:
    // The colour of t. Implementations throw InternalException "No color
    // detected for term" for a term they cannot colour.
    virtual icolor_t getColorFor(PTRef t) const = 0;
    virtual ~TermColorInfo();
};

class GlobalTermColorInfo : public TermColorInfo {
    PartitionManager& pmanager;
    PartitionMask mask; // the partitions of side A

public:
    GlobalTermColorInfo(PartitionManager& pmanager, PartitionMask mask);
    // Throws InternalException "No color detected for term" when the term's
    // mask is empty (a term of no partition).
    icolor_t getColorFor(PTRef t) const override;
    PartitionMask const& getMask() const { return mask; }
};

// The colour of a partition mask p for the A mask: A when p meets only the
// A mask, B when only its complement, AB when both, I_UNDEF when p is empty.
icolor_t maskColor(PartitionMask const& p, PartitionMask const& aMask);

} // namespace tallisk
