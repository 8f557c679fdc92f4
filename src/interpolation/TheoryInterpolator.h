// TheoryInterpolator: the interface of a theory's interpolator for one
// conflict of its solver.
//
// The destructor is protected and not virtual: interpolators are owned by
// their concrete type and never deleted through this base.
#pragma once

#include "terms/pterms/PTRef.h"
#include "theory/InterpolationTypes.h"

#include <map>

namespace tallisk {

class TheoryInterpolator {
public:
    // The interpolant of the conflict for the A partitions of mask, labels
    // giving the colour of each conflict literal's atom.
    virtual PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                                 PartitionManager& pmanager) = 0;

protected:
    TheoryInterpolator() = default;
    ~TheoryInterpolator() = default;
    TheoryInterpolator(TheoryInterpolator const&) = default;
    TheoryInterpolator& operator=(TheoryInterpolator const&) = default;
};

} // namespace tallisk
