#include "foundation/Sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace tallisk {
namespace {

// An element whose order looks only at key; tag tells equal keys apart.
struct Keyed {
    int key;
    int tag;
};
bool byKey(Keyed const& a, Keyed const& b) { return a.key < b.key; }

std::vector<int> tags(std::vector<Keyed> const& v) {
    std::vector<int> out;
    for (Keyed const& k : v) out.push_back(k.tag);
    return out;
}

std::vector<Keyed> equalKeys(int n) {
    std::vector<Keyed> v;
    for (int i = 0; i < n; i++) v.push_back({5, i});
    return v;
}

TEST(Sort, EmptyAndSingleAreUntouched) {
    sort(static_cast<int*>(nullptr), 0, std::less<int>());
    int one = 42;
    sort(&one, 1, std::less<int>());
    EXPECT_EQ(one, 42);
}

// Inputs of many shapes, checked against the standard library's sort. Organ
// pipes put the largest value in the middle, the pivot's slowest case.
std::vector<std::vector<int>> inputShapes(std::mt19937& rng) {
    std::vector<std::vector<int>> shapes;
    for (int n : {2, 3, 14, 15, 16, 17, 31, 32, 33, 100, 1000, 30000}) {
        std::vector<int> ascending(n), random(n), fewValues(n), organ(n);
        std::iota(ascending.begin(), ascending.end(), -n / 2);
        std::vector<int> descending(ascending.rbegin(), ascending.rend());
        for (int i = 0; i < n; i++) {
            random[i] = static_cast<int>(rng());
            fewValues[i] = static_cast<int>(rng() % 3);
            organ[i] = std::min(i, n - i);
        }
        for (auto* s : {&ascending, &descending, &random, &fewValues, &organ}) shapes.push_back(*s);
    }
    return shapes;
}

TEST(Sort, AgreesWithStdSortOnManyShapes) {
    std::mt19937 rng(7);
    for (auto const& input : inputShapes(rng)) {
        std::vector<int> ours = input;
        std::vector<int> ref = input;
        sort(ours.data(), static_cast<int>(ours.size()), std::less<int>());
        std::sort(ref.begin(), ref.end());
        ASSERT_EQ(ours, ref) << "size " << input.size();
    }
}

TEST(Sort, SortByKeyAgreesWithStdSortForUniqueKeys) {
    // Ascending, one descent (two runs, merged), and anything else.
    std::mt19937 rng(5);
    std::vector<std::pair<int, int>> buf;
    for (int n : {0, 1, 2, 3, 10, 100, 1000}) {
        for (int shape = 0; shape < 4; shape++) {
            std::vector<std::pair<int, int>> v(static_cast<std::size_t>(n));
            for (int i = 0; i < n; i++) v[static_cast<std::size_t>(i)] = {i, -i};
            if (shape == 1 && n > 1) // two ascending runs
                std::rotate(v.begin(), v.begin() + n / 3 + 1, v.end());
            if (shape == 2) std::shuffle(v.begin(), v.end(), rng);
            if (shape == 3) std::reverse(v.begin(), v.end());
            std::vector<std::pair<int, int>> ref = v;
            std::sort(ref.begin(), ref.end());
            sortByKey(v, buf);
            ASSERT_EQ(v, ref) << "n " << n << " shape " << shape;
        }
    }
}

TEST(Sort, EverySizeAroundTheThresholdSortsDistinctKeys) {
    std::mt19937 rng(11);
    for (int n = 0; n <= 40; n++) {
        for (int round = 0; round < 20; round++) {
            std::vector<int> v(n);
            std::iota(v.begin(), v.end(), 0);
            std::shuffle(v.begin(), v.end(), rng);
            sort(v.data(), n);
            std::vector<int> expected(n);
            std::iota(expected.begin(), expected.end(), 0);
            ASSERT_EQ(v, expected) << "n = " << n;
        }
    }
}

TEST(Sort, FifteenUseSelectionSixteenQuicksort) {
    // Selection sort compares every later element with the best so far:
    // exactly n (n - 1) / 2 comparisons whatever the input.
    auto comparisons = [](int n) {
        std::vector<int> v(n);
        for (int i = 0; i < n; i++) v[i] = (i * 7) % n;
        int count = 0;
        sort(v.data(), n, [&count](int a, int b) {
            count++;
            return a < b;
        });
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        return count;
    };
    EXPECT_EQ(comparisons(15), 15 * 14 / 2);
    EXPECT_LT(comparisons(16), 16 * 15 / 2);
}

TEST(Sort, EqualElementsFollowTheExactProcedure) {
    // Selection sort never replaces the best by an equal element: unchanged.
    std::vector<Keyed> fifteen = equalKeys(15);
    sort(fifteen.data(), 15, byKey);
    std::vector<int> identity(15);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(tags(fifteen), identity);

    // Quicksort stops on every equal element and swaps each pair from the
    // outside in, which reverses the run; both halves then stay as they are.
    std::vector<Keyed> sixteen = equalKeys(16);
    sort(sixteen.data(), 16, byKey);
    std::vector<int> reversed(16);
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    EXPECT_EQ(tags(sixteen), reversed);

    // Among equal smallest keys the first one is chosen.
    std::vector<Keyed> mixed = {{1, 0}, {0, 1}, {1, 2}, {0, 3}};
    sort(mixed.data(), 4, byKey);
    EXPECT_EQ(tags(mixed), (std::vector<int>{1, 3, 2, 0}));
}

TEST(Sort, ManyEqualElementsTerminate) {
    std::vector<Keyed> v = equalKeys(50000);
    sort(v.data(), static_cast<int>(v.size()), byKey);
    std::vector<int> seen = tags(v);
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(50000);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(seen, all); // a permutation: nothing lost or duplicated
}

TEST(Sort, OrdersOfTheCallers) {
    // Signed codes ascending, as for literals.
    vec<int> lits{5, -2, 0, 3, -7, 2};
    sort(lits);
    EXPECT_EQ(std::vector<int>(lits.begin(), lits.end()), (std::vector<int>{-7, -2, 0, 2, 3, 5}));
    // Unsigned handles ascending, values above 2^31 last.
    vec<uint32_t> refs{0x80000000u, 1u, 0xffffffffu, 0u, 0x7fffffffu};
    sort(refs, std::less<uint32_t>());
    EXPECT_EQ(std::vector<uint32_t>(refs.begin(), refs.end()),
              (std::vector<uint32_t>{0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu}));
    // Any strict order, here descending.
    std::vector<int> desc = {1, 4, 2, 8, 5, 7, 3, 6, 9, 0, 11, 15, 13, 12, 14, 10, 16};
    sort(desc.data(), static_cast<int>(desc.size()), std::greater<int>());
    EXPECT_TRUE(std::is_sorted(desc.begin(), desc.end(), std::greater<int>()));
}

} // namespace
} // namespace tallisk
