// Types that theory interpolation passes between the proof code, the
// partition bookkeeping and the theory handlers.
//
// A PartitionMask is a GMP integer used as a bit set: bit i stands for the
// i-th top-level assertion. An icolor_t is the interpolation colour of a term
// or literal, one byte: bit 0 for side A, bit 1 for side B.
#pragma once

#include <cstdint>
#include <gmpxx.h>

namespace tallisk {

using PartitionMask = mpz_class;

enum icolor_t : uint8_t {
    I_UNDEF = 0, // no colour yet
    I_A = 1,     // only in A
    I_B = 2,     // only in B
    I_AB = 3     // shared by A and B
};

// The partition bookkeeping of a main solver.
class PartitionManager;

} // namespace tallisk
