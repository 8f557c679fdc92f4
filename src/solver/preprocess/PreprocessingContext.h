// PreprocessingContext: what the preprocessing pipeline tells the theory's
// hooks about the formulas it hands them.
#pragma once

#include <cstddef>

namespace tallisk {

struct PreprocessingContext {
    std::size_t frameIndex = 0; // stack position of the frame being preprocessed; 0 is the base frame
    bool perPartition = false;  // formulas are preprocessed one by one, each with its partition
};

} // namespace tallisk
