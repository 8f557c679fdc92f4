#include "foundation/HugePages.h"
#include "foundation/RegionAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tallisk {

namespace {

// The number of lines of /proc/self/maps that overlap [p, p + bytes), or -1
// where the file cannot be read.
int mappingsOver(void const* p, std::size_t bytes) {
    std::ifstream maps("/proc/self/maps");
    if (!maps) return -1;
    auto const lo = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t const hi = lo + bytes;
    int n = 0;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        in >> std::hex >> start >> dash >> end;
        if (start < hi && end > lo) n++;
    }
    return n;
}

} // namespace

// A block far above malloc's mapping threshold is a mapping of its own.
// Advice on a part of it would split that mapping, and realloc could then
// no longer grow it by remapping: it would copy, with both copies alive.
TEST(HugePages, AdviceKeepsALargeBlockOneMappingThatGrowsInPlace) {
    std::size_t const bytes = std::size_t(96) << 20;
    auto* p = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < bytes; i += 4096) p[i] = static_cast<unsigned char>(i >> 12);
    int const before = mappingsOver(p, bytes);
    if (before < 0) {
        std::free(p);
        GTEST_SKIP() << "no /proc/self/maps";
    }
    adviseHugePages(p + 16, bytes - 16); // not page aligned, as a heap block starts
    EXPECT_EQ(mappingsOver(p, bytes), before);
    auto* q = static_cast<unsigned char*>(std::realloc(p, 2 * bytes));
    ASSERT_NE(q, nullptr);
    for (std::size_t i = 0; i < bytes; i += 4096) ASSERT_EQ(q[i], static_cast<unsigned char>(i >> 12)) << i;
    std::free(q);
}

// Small blocks, null and empty ranges are left alone; a growing region
// keeps its cells across advised reallocations.
TEST(HugePages, GrowingRegionsKeepTheirCells) {
    adviseHugePages(nullptr, std::size_t(64) << 20);
    char small[64];
    adviseHugePages(small, sizeof small);
    RegionAllocator<uint32_t> region(16);
    uint32_t const n = uint32_t(6) << 20;
    for (uint32_t i = 0; i < n; i++) region[region.alloc(1)] = i * 2654435761u;
    for (uint32_t i = 0; i < n; i++) ASSERT_EQ(region[i], i * 2654435761u) << i;
}

} // namespace tallisk
