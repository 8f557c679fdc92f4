/*
 * Tests vec from its growth rule up to its element handling, and then the non-owning span. The
 * growth tests check the capacity rule both through real vectors and through the pure function
 * grownCapacity, which reaches the 32-bit limit without allocating. Failure tests compare a vector
 * before and after a refused request, by way of State or single fields, to show that it kept its
 * storage and contents. The content tests cover copying, moving, clearing and shrinking, count
 * live objects, and finally run random operations in step with std::vector.
 */
#include "foundation/Vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// ---------------------------------------------------------------- growth

TEST(VecGrowth, RepeatedPushStepsThroughTheCapacitySequence) {
    // Each step adds half the old capacity plus two, rounded down to even: 14 gives 7 + 2 = 9, cut
    // to 8, hence 22. The loop pushes 1418 elements so that it ends exactly full; one more push
    // would add another entry to seen.
    const std::vector<int> expected = {2, 4, 8, 14, 22, 34, 52, 80, 122, 184, 278, 418, 628, 944, 1418};
    vec<int> v;
    std::vector<int> seen;
    for (int i = 0; i < 1418; i++) {
        int const before = v.capacity();
        v.push(i);
        if (v.capacity() != before) seen.push_back(v.capacity());
    }
    EXPECT_EQ(seen, expected);
    for (int i = 0; i < v.size(); i++) ASSERT_EQ(v[i], i);
}

struct FirstAllocationCase {
    int n;
    int capacity;
};

// Starting from no storage, the request itself is rounded up to even: 17 gives 18. A request of 0
// allocates nothing.
const FirstAllocationCase kFirstAllocation[] = {
    {0, 0}, {1, 2}, {2, 2}, {3, 4}, {5, 6}, {16, 16}, {17, 18}, {1001, 1002},
};

TEST(VecGrowth, FirstAllocationRoundsUpToEven) {
    for (auto const& c : kFirstAllocation) {
        vec<int> v(c.n);
        EXPECT_EQ(v.size(), c.n) << "n = " << c.n;
        EXPECT_EQ(v.capacity(), c.capacity) << "n = " << c.n;
        for (int i = 0; i < v.size(); i++) EXPECT_EQ(v[i], 0);
    }
}

struct GrowCase {
    int from; // capacity before
    int n;    // request
    int to;   // capacity after
};

const GrowCase kGrow[] = {
    {10, 11, 16}, // half plus two wins
    {10, 30, 30}, // the shortfall wins
    {10, 31, 32}, // shortfall rounded up to even
    {10, 10, 10}, // enough already: unchanged
    {10, 3, 10},  // never shrinks
    {10, -7, 10}, // negative requests change nothing
};

TEST(VecGrowth, CapacityRequestsOnAnAllocatedVector) {
    for (auto const& c : kGrow) {
        // The from values must be even, because a first allocation rounds up: 9 would start at 10.
        // The assertion below guards this.
        vec<int> v(c.from);
        ASSERT_EQ(v.capacity(), c.from);
        v.capacity(c.n);
        EXPECT_EQ(v.capacity(), c.to) << "from " << c.from << " request " << c.n;
        EXPECT_EQ(v.size(), c.from);
    }
}

// Near the 32-bit limit, checked on the pure rule so nothing is allocated.
struct LimitCase {
    int cap;
    int n;
    // 64 bits wide so that a capacity no int can hold appears as its true value instead of
    // wrapping.
    int64_t grown;
};

// The largest usable capacity is 2147483646, the greatest even int. For 1431655762 the half step
// is 715827881 + 2, rounded down to 715827882, which gives 2147483644. Two higher, the step is
// 715827884 and the sum reaches 2^31, one past the int range.
const LimitCase kLimit[] = {
    {0, 2147483646, 2147483646},          // the largest capacity that fits
    {0, 2147483647, 2147483648},          // shortfall 2^31: would overflow 32-bit arithmetic
    {10, kIntMax, 2147483648},            // shortfall rounded up past the limit
    {2147483644, 2147483646, 3221225468}, // half growth alone overflows
    {2147483646, kIntMax, 3221225470},
    {1431655762, 1431655763, 2147483644}, // the last half step that fits
    {1431655764, 1431655765, 2147483648}, // the first that does not
    {1073741824, 2147483646, 2147483646},
};

TEST(VecGrowth, RuleIsExactAtTheLimit) {
    for (auto const& c : kLimit) {
        EXPECT_EQ(vec<int>::grownCapacity(c.cap, c.n), c.grown) << "cap " << c.cap << " n " << c.n;
        EXPECT_EQ(vec<int>::grownCapacity(c.cap, c.n) % 2, 0);
    }
}

TEST(VecGrowth, RuleAgreesWithSmallWorkedValues) {
    EXPECT_EQ(vec<int>::grownCapacity(0, 1), 2);
    EXPECT_EQ(vec<int>::grownCapacity(14, 15), 22);
    EXPECT_EQ(vec<int>::grownCapacity(10, 11), 16);
    EXPECT_EQ(vec<int>::grownCapacity(10, 30), 30);
}

// Snapshot of everything observable, to show an operation changed nothing.
struct State {
    // Compared as an address only, so a move to new storage shows even when the elements are
    // equal.
    int const* data;
    int size;
    int capacity;
    std::vector<int> elements;
    bool operator==(State const& o) const {
        return data == o.data && size == o.size && capacity == o.capacity && elements == o.elements;
    }
};

State stateOf(vec<int> const& v) { return {v.begin(), v.size(), v.capacity(), std::vector<int>(v.begin(), v.end())}; }

TEST(VecGrowth, RequestPastTheLimitThrowsAndChangesNothing) {
    struct Request {
        char const* name;
        void (*apply)(vec<int>&);
    };
    // Five pushes leave capacity 8, so the shortfall to INT_MAX is 2147483639. Rounded up to even
    // and added to 8 it makes 2^31, which is over the limit, so both calls must throw before
    // touching the vector.
    const Request requests[] = {
        {"capacity(INT_MAX)", [](vec<int>& v) { v.capacity(kIntMax); }},
        {"growTo(INT_MAX)", [](vec<int>& v) { v.growTo(kIntMax); }},
    };
    for (auto const& r : requests) {
        vec<int> v;
        for (int i = 0; i < 5; i++) v.push(i * 7);
        State const before = stateOf(v);
        EXPECT_THROW(r.apply(v), OutOfMemoryException) << r.name;
        EXPECT_TRUE(stateOf(v) == before) << r.name;
        v.push(99); // still usable
        EXPECT_EQ(v.last(), 99);
    }
    EXPECT_THROW(vec<int> v(kIntMax), OutOfMemoryException);
    vec<int> empty;
    EXPECT_THROW(empty.capacity(kIntMax), OutOfMemoryException);
    EXPECT_EQ(empty.begin(), nullptr);
    EXPECT_EQ(empty.capacity(), 0);
}

TEST(VecGrowth, LargestCapacityIsReachableAndThenFull) {
    // 2 GiB of untouched address space; pages are never written.
    vec<char> v;
    try {
        v.capacity(2147483646);
    } catch (OutOfMemoryException&) {
        GTEST_SKIP() << "the system refused 2 GiB of address space";
    }
    EXPECT_EQ(v.capacity(), 2147483646);
    // One element more than the present capacity already asks for growth, and the rule then yields
    // 3221225470. The throw must leave the large buffer and its recorded capacity in place.
    EXPECT_THROW(v.capacity(kIntMax), OutOfMemoryException);
    EXPECT_EQ(v.capacity(), 2147483646);
    v.clear(true);
}

// 128 KiB per element: a request for 2^31 - 2 of them asks for 2^48 bytes,
// more than a 47-bit user address space can hold, so realloc must fail.
struct Huge {
    char bytes[1 << 17];
};

bool allocatorMayFail() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator aborts on such requests unless told otherwise.
    char const* opts = std::getenv("ASAN_OPTIONS");
    return opts != nullptr && std::strstr(opts, "allocator_may_return_null=1") != nullptr;
#else
    return true;
#endif
}

TEST(VecGrowth, FailedReallocationThrowsAndKeepsTheOldStorage) {
    if (!allocatorMayFail()) GTEST_SKIP() << "needs ASAN_OPTIONS=allocator_may_return_null=1";
    vec<Huge> v;
    for (int i = 0; i < 3; i++) {
        v.push();
        // Marking the first and the last byte of each element reveals storage that was kept or
        // copied only in part.
        v.last().bytes[0] = static_cast<char>('a' + i);
        v.last().bytes[sizeof(Huge) - 1] = static_cast<char>('x' + i);
    }
    Huge const* const data = v.begin();
    EXPECT_THROW(v.capacity(2147483646), OutOfMemoryException);
    EXPECT_EQ(v.begin(), data);
    EXPECT_EQ(v.size(), 3);
    // Three pushes took the capacity from 0 to 2 and then to 4.
    EXPECT_EQ(v.capacity(), 4);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v[i].bytes[0], 'a' + i);
        EXPECT_EQ(v[i].bytes[sizeof(Huge) - 1], 'x' + i);
    }
    // 2^30 elements of 2^17 bytes are 2^47 bytes, again too many. The size must not be raised
    // before the storage exists, or the vector would claim elements it does not have.
    EXPECT_THROW(v.growTo(1 << 30), OutOfMemoryException);
    EXPECT_EQ(v.size(), 3);
    v.push(); // grows normally afterwards
    EXPECT_EQ(v.size(), 4);
}

// ---------------------------------------------------------------- imax

TEST(VecImax, LargerOfTwoWithoutOverflow) {
    // The rows pairing kIntMin with kIntMax catch a maximum computed from x - y: that difference
    // is 2^32 - 1 in magnitude and does not fit an int.
    struct Case {
        int x, y, max;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 2, 2},
        {2, 1, 2},
        {-5, 3, 3},
        {3, -5, 3},
        {kIntMin, kIntMax, kIntMax},
        {kIntMax, kIntMin, kIntMax},
        {kIntMin, kIntMin, kIntMin},
        {kIntMin, -1, -1},
        {kIntMax, kIntMax - 1, kIntMax},
    };
    for (auto const& c : cases) EXPECT_EQ(vec<int>::imax(c.x, c.y), c.max) << c.x << ", " << c.y;
}

// ---------------------------------------------------------------- contents

TEST(VecContents, ConstructorsCopyInOrder) {
    vec<int> a{3, 1, 4, 1, 5};
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{3, 1, 4, 1, 5}));
    // The whole list is allocated for at once, 5 rounded up to 6. Pushing the elements one by one
    // would have gone through 2 and 4 to 8.
    EXPECT_EQ(a.capacity(), 6);
    vec<int> b(std::vector<int>{9, 8, 7});
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{9, 8, 7}));
    vec<int> e{};
    EXPECT_EQ(e.size(), 0);
    EXPECT_EQ(e.begin(), nullptr);
}

TEST(VecContents, ClearKeepsOrReleasesStorage) {
    vec<int> never;
    never.clear();
    EXPECT_EQ(never.begin(), nullptr);
    EXPECT_EQ(never.capacity(), 0);
    never.clear(true);
    EXPECT_EQ(never.begin(), nullptr);

    vec<int> v{1, 2, 3};
    int const* data = v.begin();
    v.clear();
    EXPECT_EQ(v.size(), 0);
    // Three elements were rounded up to four slots, and a plain clear keeps all four.
    EXPECT_EQ(v.capacity(), 4);
    EXPECT_EQ(v.begin(), data);
    v.push(5);
    EXPECT_EQ(v.begin(), data); // reuses the kept storage
    v.clear(true);
    EXPECT_EQ(v.size(), 0);
    EXPECT_EQ(v.capacity(), 0);
    EXPECT_EQ(v.begin(), nullptr);
}

TEST(VecContents, GrowToNeverShrinks) {
    // kIntMin is included because subtracting the size from it would overflow; such a request must
    // still count as smaller than the size.
    for (int n : {3, 2, 0, -1, kIntMin}) {
        vec<int> v{1, 2, 3};
        State const before = stateOf(v);
        v.growTo(n);
        EXPECT_TRUE(stateOf(v) == before) << "n = " << n;
    }
    vec<int> v{1, 2, 3};
    // The added elements are value-initialized, so ints start at 0 rather than holding whatever
    // the storage contained.
    v.growTo(6);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2, 3, 0, 0, 0}));
}

TEST(VecContents, CapacityWithinRoomDoesNotReallocate) {
    vec<int> v{1, 2, 3};
    State const before = stateOf(v);
    for (int n : {4, 3, 0, -1}) {
        v.capacity(n);
        EXPECT_TRUE(stateOf(v) == before) << "n = " << n;
    }
}

TEST(VecContents, MoveOperationsSwapContents) {
    vec<int> a{1, 2};
    vec<int> b{7, 8, 9};
    int const* aData = a.begin();
    int const* bData = b.begin();
    a = std::move(b);
    EXPECT_EQ(a.begin(), bData);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(b.begin(), aData); // b holds the former contents until it dies
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{1, 2}));

    // Move construction has no former contents to hand back, so a ends empty and without storage,
    // unlike b after the assignment above.
    vec<int> c(std::move(a));
    EXPECT_EQ(c.begin(), bData);
    EXPECT_EQ(c.size(), 3);
    EXPECT_EQ(a.begin(), nullptr);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 0);
}

TEST(VecContents, CopyToMakesAnExactCopy) {
    vec<int> src{4, 5};
    vec<int> longer{1, 2, 3, 4, 5, 6, 7};
    int const* data = longer.begin();
    // The target must also be cut: the five surplus elements go, while its capacity of 8, from 7
    // rounded up, stays.
    src.copyTo(longer);
    EXPECT_EQ(std::vector<int>(longer.begin(), longer.end()), (std::vector<int>{4, 5}));
    EXPECT_EQ(longer.begin(), data); // storage reused
    EXPECT_EQ(longer.capacity(), 8);

    vec<int> empty;
    src.copyTo(empty);
    EXPECT_EQ(std::vector<int>(empty.begin(), empty.end()), (std::vector<int>{4, 5}));

    src.copyTo(src); // copying to itself must not lose the elements
    EXPECT_EQ(std::vector<int>(src.begin(), src.end()), (std::vector<int>{4, 5}));
}

TEST(VecContents, PushOfOwnElementAtFullCapacity) {
    vec<int> v{10, 20};
    ASSERT_EQ(v.size(), v.capacity());
    v.push(v[0]); // the source moves with the storage
    // The first push grew the capacity to 4, so this one copies an own element with room to spare
    // and no reallocation.
    v.push(v.last());
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{10, 20, 10, 10}));

    vec<vec<int>> nested;
    nested.push(vec<int>{1, 2, 3});
    nested.push(vec<int>{4});
    ASSERT_EQ(nested.size(), nested.capacity());
    nested.push(std::move(nested[0])); // moved from its old place in the grown storage
    ASSERT_EQ(nested.size(), 3);
    EXPECT_EQ(nested[0].size(), 0);
    EXPECT_EQ(std::vector<int>(nested[2].begin(), nested[2].end()), (std::vector<int>{1, 2, 3}));
}

TEST(VecContents, LastPopAndShrink) {
    vec<int> v{1, 2, 3, 4, 5};
    EXPECT_EQ(v.last(), 5);
    v.pop();
    EXPECT_EQ(v.last(), 4);
    // The argument is the number of elements to drop, not the new size. Here 4 - 2 gives 2 under
    // either reading; the later shrink(0), which leaves the size at 2, tells them apart.
    v.shrink(2);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2}));
    EXPECT_EQ(v.capacity(), 6);
    v.shrink(0);
    EXPECT_EQ(v.size(), 2);
}

// Counts live objects to show construction and destruction pair up.
struct Counted {
    static int live;
    int value;
    Counted() : value(-1) { live++; }
    Counted(Counted const& o) : value(o.value) { live++; }
    // Assignment creates and ends no object, so live stays as it is. The declared copy constructor
    // also suppresses an implicit move constructor, so moves are counted as copies.
    Counted& operator=(Counted const&) = default;
    ~Counted() { live--; }
};
int Counted::live = 0;

TEST(VecContents, ElementsAreConstructedAndDestroyedOnce) {
    // The counter is static and would carry over a leftover count if the test ran again in one
    // process.
    Counted::live = 0;
    {
        vec<Counted> v(3);
        EXPECT_EQ(Counted::live, 3);
        EXPECT_EQ(v[2].value, -1);
        Counted c;
        c.value = 7;
        for (int i = 0; i < 20; i++) v.push(c); // several reallocations
        // Three from the constructor, c itself and twenty copies. Reallocation must end the life
        // of each old object it replaces, or the count would be higher.
        EXPECT_EQ(Counted::live, 24);
        v.pop();
        v.shrink(2);
        // One popped and two shrunk away: 24 - 3 = 21. After clear only c is left.
        EXPECT_EQ(Counted::live, 21);
        v.clear();
        EXPECT_EQ(Counted::live, 1);
        v.growTo(4);
        EXPECT_EQ(Counted::live, 5);
        vec<Counted> w;
        v.copyTo(w);
        // The four elements in v, four copies in w, and c.
        EXPECT_EQ(Counted::live, 9);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(VecContents, NestedVectorsSurviveOuterGrowth) {
    vec<vec<int>> outer;
    for (int i = 0; i < 200; i++) {
        outer.push();
        // Inner sizes run from 1 to 13, so the inner vectors hold buffers of several capacities
        // while the outer storage is relocated under them. A buffer freed or shared by mistake
        // would spoil the values checked below.
        for (int j = 0; j <= i % 13; j++) outer.last().push(i * 100 + j);
    }
    vec<int> moved{-1, -2};
    outer.push(std::move(moved));
    EXPECT_EQ(moved.size(), 0);
    ASSERT_EQ(outer.size(), 201);
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(outer[i].size(), i % 13 + 1);
        for (int j = 0; j <= i % 13; j++) ASSERT_EQ(outer[i][j], i * 100 + j);
    }
    EXPECT_EQ(outer[200][1], -2);
}

TEST(VecContents, RandomOperationsMatchStdVector) {
    std::mt19937 rng(20261226);
    vec<int> v;
    std::vector<int> ref;
    for (int step = 0; step < 20000; step++) {
        // Pushes take 60 of 100 draws and removals fewer, so the vector tends to grow between the
        // rare clears.
        int const op = static_cast<int>(rng() % 100);
        if (op < 60) {
            int const x = static_cast<int>(rng());
            v.push(x);
            ref.push_back(x);
        } else if (op < 75) {
            if (!ref.empty()) {
                v.pop();
                ref.pop_back();
            }
        } else if (op < 85) {
            int const n = static_cast<int>(rng() % 64);
            v.growTo(n);
            // growTo ignores smaller requests, whereas resize would cut the reference, hence the
            // condition.
            if (static_cast<int>(ref.size()) < n) ref.resize(n, 0);
        } else if (op < 95) {
            // The + 1 lets k equal the size, so removing everything at once is covered too.
            int const k = ref.empty() ? 0 : static_cast<int>(rng() % (ref.size() + 1));
            v.shrink(k);
            ref.resize(ref.size() - k);
        } else if (op < 98) {
            v.clear();
            ref.clear();
        } else {
            vec<int> copy;
            v.copyTo(copy);
            // v takes over the copy's storage, so later growth continues from a capacity other
            // than the one its own history gave.
            v = std::move(copy);
        }
        ASSERT_EQ(v.size(), static_cast<int>(ref.size()));
        // Growth steps are even and start from nothing, so a capacity of 1 or another odd number
        // means the rule was broken.
        ASSERT_TRUE(v.capacity() == 0 || (v.capacity() >= 2 && v.capacity() % 2 == 0));
        ASSERT_LE(v.size(), v.capacity());
    }
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), ref);
}

// ---------------------------------------------------------------- span

TEST(Span, ViewsARunOfAVector) {
    vec<int> v{5, 6, 7, 8};
    // The span refers to the vector's own buffer, so it is usable only while that buffer stays;
    // growing v here could leave it dangling.
    span<int> all(v.begin(), v.size());
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(std::vector<int>(all.begin(), all.end()), (std::vector<int>{5, 6, 7, 8}));
    span<int> tail(v.begin() + 2, 2);
    tail[0] = 70; // writes through to the vector
    EXPECT_EQ(v[2], 70);
    span<int const> ro(v.begin(), 1);
    EXPECT_EQ(ro[0], 5);
    span<int> none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
}

} // namespace
} // namespace tallisk
