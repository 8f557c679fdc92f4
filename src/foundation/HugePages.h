// adviseHugePages: asks the kernel to back the 2 MB aligned part of a large
// block with huge pages.
//
// The large arrays of the term store (records, id lists, side tables) grow
// by realloc and are touched page by page as terms are made, and read at
// random afterwards. With small pages, each new page is a fault of its own
// and nearly each random read also misses the TLB. The advice is only a
// hint: nothing changes where it is refused or unknown, and the contents
// stay as they are. A block moved or grown by realloc (mremap) keeps it.
#pragma once

#include <cstddef>

namespace tallisk {

// Blocks smaller than this get no advice: their aligned part would be at
// most one huge page, and a small block may share pages with others.
constexpr std::size_t hugePageAdviceMin = std::size_t(4) << 20;

// Advises the block [p, p + bytes) when it is at least hugePageAdviceMin.
void adviseHugePages(void* p, std::size_t bytes);

} // namespace tallisk
