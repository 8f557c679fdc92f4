// PreprocessingContext: what the theory's preprocessing hooks learn about the
// formula they are given: which assertion frame it belongs to and whether
// formulas are preprocessed one by one, each keeping its partition.
//
// The definition lives beside the theory classes; this header is the name the
// main solver's side uses for it.
#pragma once

#if __has_include("solver/preprocess/PreprocessingContext.h")
#include "solver/preprocess/PreprocessingContext.h"
#else
#include <cstddef>

namespace tallisk {

struct PreprocessingContext {
    std::size_t frameIndex = 0; // stack position of the frame being preprocessed; 0 is the base frame
    bool perPartition = false;  // formulas go one by one with their partitions (a resolution proof is recorded)
};

} // namespace tallisk
#endif
