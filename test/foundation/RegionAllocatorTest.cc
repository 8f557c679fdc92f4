#include "foundation/RegionAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TALLISK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLISK_TEST_ASAN 1
#endif
#endif

namespace tallisk {

// Reaches the private counters, to put a region into states near 2^32 cells
// without allocating them.
template <class T> struct RegionAllocatorTestAccess {
    static void setSize(RegionAllocator<T>& r, uint32_t sz) { r.sz = sz; }
    static void setCap(RegionAllocator<T>& r, uint32_t cap) { r.cap = cap; }
    static void setMemory(RegionAllocator<T>& r, T* memory, uint32_t cap) { r.memory = memory, r.cap = cap; }
};

namespace {

using Region = RegionAllocator<uint32_t>;
using Access = RegionAllocatorTestAccess<uint32_t>;

// Capacities that repeated growth by one cell passes through from empty.
const uint32_t kSteps[] = {2, 4, 8, 14, 24, 40, 66, 108, 176, 288, 470, 764, 1242, 2020};
// The largest capacity reachable from empty: the step after it passes 2^32 - 1.
constexpr uint32_t kTopStep = 4280241450u;

TEST(RegionAllocatorTest, GrowthStepsFromEmpty) {
    Region r(0);
    std::vector<uint32_t> caps;
    while (r.getCap() < 2020) {
        r.alloc(1);
        if (caps.empty() || caps.back() != r.getCap()) caps.push_back(r.getCap());
    }
    EXPECT_EQ(caps, std::vector<uint32_t>(std::begin(kSteps), std::end(kSteps)));
}

TEST(RegionAllocatorTest, StartCapacity) {
    struct Case {
        uint32_t start;
        uint32_t cap;
    };
    const Case cases[] = {{0, 0},     {1, 2},     {2, 2},       {3, 4},       {15, 24},
                          {512, 764}, {764, 764}, {1024, 1242}, {1243, 2020}, {1u << 20, 1114192}};
    for (const Case& c : cases) {
        Region r(c.start);
        EXPECT_EQ(r.getCap(), c.cap) << "start " << c.start;
        EXPECT_EQ(r.size(), 0u);
        EXPECT_EQ(r.wasted(), 0u);
        EXPECT_EQ(r.getStartCap(), c.start);
    }
}

TEST(RegionAllocatorTest, FirstAllocationGrowsToTheFirstStepThatFits) {
    struct Case {
        int n;
        uint32_t cap;
    };
    const Case cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {5, 8}, {9, 14}, {15, 24}, {2021, 3284}};
    for (const Case& c : cases) {
        Region r(0);
        EXPECT_EQ(r.alloc(c.n), 0u) << "n " << c.n;
        EXPECT_EQ(r.getCap(), c.cap) << "n " << c.n;
        EXPECT_EQ(r.size(), static_cast<uint32_t>(c.n));
    }
}

TEST(RegionAllocatorTest, CapacityWithinRoomChangesNothing) {
    Region empty(0);
    empty.capacity(0);
    EXPECT_EQ(empty.getCap(), 0u);
    EXPECT_EQ(empty.address(0), nullptr); // still no memory

    Region r(100);
    const uint32_t* before = r.address(0);
    for (uint32_t n : {0u, 1u, 99u, r.getCap()}) {
        r.capacity(n);
        EXPECT_EQ(r.getCap(), 108u) << n;
        EXPECT_EQ(r.address(0), before) << n;
    }
}

TEST(RegionAllocatorTest, RecordsFollowEachOtherAndSurviveGrowth) {
    Region r(0);
    EXPECT_EQ(r.alloc(3), 0u);
    EXPECT_EQ(r.alloc(3), 3u);
    EXPECT_EQ(r.size(), 6u);

    // Records of varying length, each filled with its own pattern, then read
    // back through their refs after many reallocations.
    struct Rec {
        Region::Ref ref;
        int len;
    };
    std::vector<Rec> recs;
    for (int i = 0; i < 3000; i++) {
        int len = i % 7;
        Region::Ref ref = r.alloc(len);
        for (int j = 0; j < len; j++) r[ref + j] = static_cast<uint32_t>(i * 16 + j);
        recs.push_back({ref, len});
    }
    uint32_t expected = 6;
    for (int i = 0; i < 3000; i++) {
        ASSERT_EQ(recs[i].ref, expected) << i;
        expected += static_cast<uint32_t>(recs[i].len);
        for (int j = 0; j < recs[i].len; j++) ASSERT_EQ(r[recs[i].ref + j], static_cast<uint32_t>(i * 16 + j));
    }
    EXPECT_EQ(r.size(), expected);
    EXPECT_EQ(r.refOf(r.address(recs[1234].ref)), recs[1234].ref);
}

TEST(RegionAllocatorTest, FreeingOnlyCountsWaste) {
    Region r(16);
    EXPECT_EQ(r.alloc(4), 0u);
    Region::Ref b = r.alloc(2);
    r[b] = 7;
    r.free(4);
    EXPECT_EQ(r.wasted(), 4u);
    EXPECT_EQ(r.size(), 6u);
    EXPECT_EQ(r.alloc(1), 6u);
    EXPECT_EQ(r[b], 7u);
    r.free(2);
    EXPECT_EQ(r.wasted(), 6u);
}

TEST(RegionAllocatorTest, ClearReturnsToTheStartCapacity) {
    Region r(1024);
    for (int i = 0; i < 500; i++) r.alloc(9);
    r.free(20);
    ASSERT_GT(r.getCap(), 1242u);
    r.clear();
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.wasted(), 0u);
    EXPECT_EQ(r.getCap(), 1242u);
    EXPECT_EQ(r.alloc(2), 0u);
}

TEST(RegionAllocatorTest, HandOverMovesTheCells) {
    Region giver(0), receiver(512);
    receiver.alloc(10); // its own memory must be released
    Region::Ref ref = giver.alloc(5);
    giver[ref + 4] = 42;
    giver.free(1);
    const uint32_t giverCap = giver.getCap();

    giver.moveTo(receiver);
    EXPECT_EQ(receiver.size(), 5u);
    EXPECT_EQ(receiver.wasted(), 1u);
    EXPECT_EQ(receiver.getCap(), giverCap);
    EXPECT_EQ(receiver[ref + 4], 42u);
    EXPECT_EQ(receiver.getStartCap(), 512u);
    EXPECT_EQ(giver.size(), 0u);
    EXPECT_EQ(giver.wasted(), 0u);
    EXPECT_EQ(giver.getCap(), 0u);
    EXPECT_EQ(giver.address(0), nullptr);

    receiver.moveTo(receiver); // handing a region to itself keeps it
    EXPECT_EQ(receiver[ref + 4], 42u);
    // The emptied giver works again.
    EXPECT_EQ(giver.alloc(1), 0u);
}

TEST(RegionAllocatorTest, MoveTakesEverything) {
    Region a(100);
    a.alloc(3);
    a[2] = 9;
    Region b(std::move(a));
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], 9u);
    EXPECT_EQ(b.getStartCap(), 100u);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.getCap(), 0u);
    EXPECT_EQ(a.address(0), nullptr);

    Region c(7);
    c.alloc(1);
    c = std::move(b);
    EXPECT_EQ(c[2], 9u);
    EXPECT_EQ(c.getStartCap(), 100u);
    c.clear();
    EXPECT_EQ(c.getCap(), 108u);
}

// A region whose state must be exactly as before a failed call.
void expectUnchanged(const Region& r, uint32_t size, uint32_t cap, const uint32_t* memory) {
    EXPECT_EQ(r.size(), size);
    EXPECT_EQ(r.getCap(), cap);
    EXPECT_EQ(r.address(0), memory);
}

TEST(RegionAllocatorTest, CapacityPastTheTopStepThrowsWithoutChange) {
    // Growth stops stepping before it allocates, so these cost no memory.
    const uint32_t requests[] = {kTopStep + 1, kTopStep + 2, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (uint32_t n : requests) {
        Region empty(0);
        EXPECT_THROW(empty.capacity(n), OutOfMemoryException) << n;
        expectUnchanged(empty, 0, 0, nullptr);

        Region used(1024);
        used.alloc(2);
        used[1] = 5;
        const uint32_t* memory = used.address(0);
        EXPECT_THROW(used.capacity(n), OutOfMemoryException) << n;
        expectUnchanged(used, 2, 1242, memory);
        EXPECT_EQ(used[1], 5u);
        EXPECT_EQ(used.alloc(1), 2u); // still usable
    }
}

TEST(RegionAllocatorTest, AllocPastTheSizeLimitThrowsWithoutChange) {
    struct Case {
        uint32_t size; // cells already in use (faked)
        int n;
    };
    const Case cases[] = {
        {0xFFFFFFFDu, 3},         // size would reach 2^32
        {0xFFFFFFFFu, 1},         //
        {0x80000001u, INT32_MAX}, // size would reach 2^32
        {0xFFFFFFFDu, 2},         // size fits, capacity 2^32 - 1 cannot be reached
        {0x10u, -1},              // negative lengths are refused
        {0x0u, -1},
        {0x0u, INT32_MIN},
    };
    for (const Case& c : cases) {
        Region r(8);
        r.alloc(2);
        const uint32_t* memory = r.address(0);
        Access::setSize(r, c.size);
        EXPECT_THROW(r.alloc(c.n), OutOfMemoryException) << c.size << " + " << c.n;
        expectUnchanged(r, c.size, 8, memory);
        Access::setSize(r, 2);
        EXPECT_EQ(r.alloc(1), 2u);
    }
}

TEST(RegionAllocatorTest, WrapFromAFakedLargeCapacityThrows) {
    // One step from 0xF0000000 passes 2^32.
    Region r(4);
    uint32_t* memory = r.address(0);
    Access::setCap(r, 0xF0000000u);
    EXPECT_THROW(r.capacity(0xF0000001u), OutOfMemoryException);
    EXPECT_EQ(r.getCap(), 0xF0000000u);
    EXPECT_EQ(r.address(0), memory);
    Access::setCap(r, 4);
}

// Cells too large for any address space: every allocation of them fails.
struct Huge {
    unsigned char bytes[std::size_t(1) << 47];
};
// Cells so large that eight of them exceed the largest object size.
struct Enormous {
    unsigned char bytes[std::size_t(1) << 60];
};

TEST(RegionAllocatorTest, ByteCountOverflowThrows) {
    // Room for 5 cells means 8 cells, 2^63 bytes, more than any object may
    // hold: refused before realloc is asked (at 16 cells the count would wrap to 0).
    RegionAllocator<Enormous> r(0);
    EXPECT_THROW(r.capacity(5), OutOfMemoryException);
    EXPECT_THROW(r.capacity(9), OutOfMemoryException);
    EXPECT_EQ(r.getCap(), 0u);
    EXPECT_EQ(r.address(0), nullptr);
}

TEST(RegionAllocatorTest, FailedReallocThrowsAndKeepsTheBlock) {
#ifdef TALLISK_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's allocator aborts on impossible requests";
#else
    RegionAllocator<Huge> fresh(0);
    EXPECT_THROW(fresh.capacity(1), OutOfMemoryException);
    EXPECT_EQ(fresh.getCap(), 0u);
    EXPECT_EQ(fresh.address(0), nullptr);
    EXPECT_THROW(fresh.alloc(1), OutOfMemoryException);
    EXPECT_EQ(fresh.size(), 0u);

    // A real block standing for one cell: the failed growth must keep it.
    RegionAllocator<Huge> held(0);
    Huge* block = static_cast<Huge*>(std::malloc(64));
    std::memset(block, 0x5a, 64);
    RegionAllocatorTestAccess<Huge>::setMemory(held, block, 1);
    EXPECT_THROW(held.capacity(2), OutOfMemoryException);
    EXPECT_EQ(held.getCap(), 1u);
    ASSERT_EQ(held.address(0), block);
    for (int i = 0; i < 64; i++) ASSERT_EQ(reinterpret_cast<unsigned char*>(block)[i], 0x5a);
        // held frees the block.
#endif
}

} // namespace
} // namespace tallisk
