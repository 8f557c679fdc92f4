/*
 * Tests the string hash, the key comparison and three hash containers: Map, VecMap, whose values
 * are vectors, and MapWithKeys, which also lists its keys in insertion order. Simple hash functors
 * make bucket positions predictable, so the tests can check the order of pairs inside a bucket as
 * well as lookups. Capacities are compared with a local list of primes, and one longer run mirrors
 * its operations in std::map. Counter limits are reached by overwriting private fields, after
 * which a test restores numbers that fit the real table.
 */
#include "foundation/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tallisk {

// Reaches the private counters, to put a map into states that would take
// gigabytes to build for real.
template <class K, class D, class H, class E> struct MapTestAccess {
    using M = Map<K, D, H, E>;
    // The table itself is untouched, so until the counters are restored a test may only use
    // buckets that really exist.
    static void setCounters(M& m, int cap, int size) { m.cap = cap, m.size = size; }
    static void setTable(M& m, vec<typename M::Pair>* table) { m.table = table; }
};

// Only size is changed here. The capacity still describes the real table, so buckets can be read
// while the size is false.
template <class K, class D, class H, class E> struct VecMapTestAccess {
    static void setSize(VecMap<K, D, H, E>& m, int size) { m.size = size; }
};

namespace {

// Keeps the key's bits, so with 31 buckets a key from 0 to 30 lands in the bucket of its own
// number, and -1 hashes to 4294967295.
struct IntHash {
    uint32_t operator()(int k) const { return static_cast<uint32_t>(k); }
};
// Puts every key into one bucket.
struct ZeroHash {
    uint32_t operator()(int) const { return 0; }
};

using IntMap = Map<int, int, IntHash>;
using ZeroMap = Map<int, int, ZeroHash>;
using StrMap = Map<const char*, int, StringHash>;

// Written out again so that a slip in the library's table shows up.
const int32_t kPrimes[] = {31,       73,       151,      313,      643,       1291,      2593,     5233,    10501,
                           21013,    42073,    84181,    168451,   337219,    674701,    1349473,  2699299, 5398891,
                           10798093, 21596719, 43193641, 86387383, 172775299, 345550609, 691101253};
constexpr int kPrimeCount = sizeof(kPrimes) / sizeof(kPrimes[0]);
// Below INT32_MAX, so a map can hold more pairs than this and go on without a larger table.
const int32_t kLastPrime = kPrimes[kPrimeCount - 1];

// Keeps the bucket's order, so comparing the result also checks where each pair sits.
template <class Pair> std::vector<int> keysOf(const vec<Pair>& bucket) {
    std::vector<int> keys;
    for (const Pair& p : bucket) keys.push_back(p.key);
    return keys;
}

// Reference djb2 over signed bytes, in 64 bits and reduced at every step.
uint32_t referenceStringHash(const std::string& s) {
    int64_t h = 5381;
    // The cast fixes the sign of high bytes whatever the platform's char is: "\xff" gives 5381 *
    // 33 - 1 = 177572. The mask brings h back to 0..2^32 - 1, also after a negative sum, so the
    // next multiplication cannot overflow 64 bits.
    for (char ch : s) h = (h * 33 + static_cast<signed char>(ch)) & 0xffffffffLL;
    return static_cast<uint32_t>(h);
}

TEST(StringHashTest, KnownValues) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 5381u},
        {"a", 5381u * 33 + 97},
        {"ab", 5863208u},
        {"hello", 261238937u},
        {"=", 177634u},
        {"distinct", 1824337095u},
        {"xxxxxxxxxxxxxxxxxxxx", 3586008293u}, // wraps past 2^32
        {"\xff", 177572u},                     // high bytes count as negative
        {"\x80", 177445u},
        {"\xc3\xa9t\xc3\xa9", 58808753u},
    };
    StringHash h;
    for (const Case& c : cases) {
        EXPECT_EQ(h(c.text), c.hash) << '"' << c.text << '"';
        // Checks the reference against the same constants, which the random test below then relies
        // on.
        EXPECT_EQ(h(c.text), referenceStringHash(c.text)) << '"' << c.text << '"';
    }
}

TEST(StringHashTest, RandomTextsMatchReference) {
    std::mt19937 rng(102);
    // Byte 0 is left out because it would end the C string early, while the reference reads the
    // whole std::string.
    std::uniform_int_distribution<int> len(0, 40), byte(1, 255);
    StringHash h;
    for (int i = 0; i < 2000; i++) {
        std::string s(static_cast<size_t>(len(rng)), 'x');
        for (char& ch : s) ch = static_cast<char>(byte(rng));
        ASSERT_EQ(h(s.c_str()), referenceStringHash(s)) << "case " << i;
    }
}

TEST(EqualTest, TextsCompareByContent) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The prefix pair appears in both orders, so a comparison that stops at the end of either text
    // is caught.
    const Case cases[] = {
        {"abc", "abc", true}, {"", "", true},       {"abc", "abd", false},
        {"abc", "ab", false}, {"ab", "abc", false}, {"\xe9", "\xe9", true},
    };
    Equal<const char*> eq;
    for (const Case& c : cases) {
        // Separate buffers: equal texts at different addresses must match.
        std::string a(c.a), b(c.b);
        EXPECT_EQ(eq(a.c_str(), b.c_str()), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

TEST(MapTest, NextCapacityStepsThroughThePrimes) {
    // Must hold before the loop, which indexes mapPrimes up to kPrimeCount.
    ASSERT_EQ(mapPrimeCount, kPrimeCount);
    for (int i = 0; i < kPrimeCount; i++) EXPECT_EQ(mapPrimes[i], kPrimes[i]) << "prime " << i;

    EXPECT_EQ(nextMapCapacity(0), 31);
    EXPECT_EQ(nextMapCapacity(30), 31);
    // The result is the first prime strictly above the argument: 72 gives 73, but 73 gives 151.
    // The loop ends one early because the last prime has no successor.
    for (int i = 0; i + 1 < kPrimeCount; i++) {
        EXPECT_EQ(nextMapCapacity(kPrimes[i]), kPrimes[i + 1]) << "from " << kPrimes[i];
        EXPECT_EQ(nextMapCapacity(kPrimes[i + 1] - 1), kPrimes[i + 1]) << "from " << kPrimes[i + 1] - 1;
    }
    // The ladder ends: the last prime is not left, not even for larger values.
    EXPECT_EQ(nextMapCapacity(kLastPrime), kLastPrime);
    EXPECT_EQ(nextMapCapacity(INT32_MAX), kLastPrime);
}

TEST(MapTest, EmptyMapHasNothing) {
    // A fresh map has capacity 0, so has and remove must answer without reducing a hash modulo 0.
    IntMap m;
    EXPECT_FALSE(m.has(0));
    EXPECT_FALSE(m.has(12345));
    EXPECT_EQ(m.getSize(), 0);
    EXPECT_EQ(m.getCap(), 0);
    EXPECT_FALSE(m.remove(3));
}

TEST(MapTest, CapacityIsTheSmallestPrimeHoldingTheSize) {
    // Up to the eighth rehash; every key stays reachable with its value.
    constexpr int n = 42073 + 1;
    IntMap m;
    int prime = 0;
    for (int k = 0; k < n; k++) {
        m.insert(k * 7 + 3, -k);
        while (kPrimes[prime] < m.getSize()) prime++;
        // A full table is still allowed: 31 pairs stay at capacity 31 and the next one moves it to
        // 73. The last key brings the size to 42074, one past 42073, hence the final 84181.
        ASSERT_EQ(m.getCap(), kPrimes[prime]) << "after " << m.getSize() << " insertions";
    }
    EXPECT_EQ(m.getSize(), n);
    EXPECT_EQ(m.getCap(), 84181);
    for (int k = 0; k < n; k++) {
        ASSERT_TRUE(m.has(k * 7 + 3)) << k;
        ASSERT_EQ(m[k * 7 + 3], -k) << k;
    }
    EXPECT_FALSE(m.has(1));
}

TEST(MapTest, ThirtySecondInsertionRehashes) {
    IntMap m;
    for (int k = 0; k < 31; k++) m.insert(k * 1000, k);
    EXPECT_EQ(m.getCap(), 31);
    m.insert(31000, 31);
    EXPECT_EQ(m.getCap(), 73);
    for (int k = 0; k < 32; k++) EXPECT_EQ(m[k * 1000], k);
}

TEST(MapTest, TextKeyLandsInItsBucket) {
    StrMap m;
    // The map's key type is a bare pointer, so the text has to stay alive while the map is used.
    std::string key = "a";
    m.insert(key.c_str(), 1);
    ASSERT_EQ(m.getCap(), 31);
    // "a" hashes to 5381 * 33 + 97 = 177670, and 177670 = 31 * 5731 + 9.
    EXPECT_EQ(m.index("a"), 9);
    ASSERT_EQ(m.getBucket(9).size(), 1);
    EXPECT_EQ(m.getBucket(9)[0].data, 1);
    // Found through another buffer holding the same text.
    EXPECT_TRUE(m.has("a"));
    EXPECT_EQ(m["a"], 1);
    EXPECT_FALSE(m.has("b"));
    EXPECT_FALSE(m.has(""));
}

TEST(MapTest, BucketIsTheHashTakenUnsigned) {
    // Negative keys hash to large unsigned values; a signed modulo would give
    // a negative bucket.
    const int keys[] = {-1, -31, INT32_MIN, INT32_MAX, 0, 30};
    IntMap m;
    for (int k : keys) m.insert(k, k / 2);
    for (int k : keys) {
        // For -1 this is 4294967295 % 31 = 3, where a signed modulo would give -1.
        EXPECT_EQ(m.index(k), static_cast<int>(static_cast<uint32_t>(k) % 31u)) << k;
        EXPECT_EQ(m[k], k / 2) << k;
    }
}

TEST(MapTest, DuplicateKeysAreKeptAndTheLastWins) {
    IntMap m;
    m.insert(5, 1);
    m.insert(5, 2);
    EXPECT_TRUE(m.has(5));
    EXPECT_EQ(m[5], 2);
    // The size counts pairs, not distinct keys.
    EXPECT_EQ(m.getSize(), 2);
    // Removal takes the first pair; the later one moves into its place.
    EXPECT_TRUE(m.remove(5));
    EXPECT_EQ(m.getSize(), 1);
    EXPECT_EQ(m[5], 2);
    EXPECT_TRUE(m.remove(5));
    EXPECT_FALSE(m.has(5));
    EXPECT_EQ(m.getSize(), 0);
}

TEST(MapTest, RemovalMovesTheLastPairIntoTheHole) {
    struct Case {
        int removed;
        std::vector<int> left;
    };
    // Order matters here: removing 1 from {1, 2, 3} puts 3 in front, giving {3, 2}, not the
    // shifted {2, 3}. Removing 3 is the case where the hole is the last pair itself, and 4 is
    // absent, so nothing may change.
    const Case cases[] = {{1, {3, 2}}, {2, {1, 3}}, {3, {1, 2}}, {4, {1, 2, 3}}};
    for (const Case& c : cases) {
        ZeroMap m;
        for (int k : {1, 2, 3}) m.insert(k, 10 * k);
        EXPECT_EQ(m.remove(c.removed), c.removed != 4) << "remove " << c.removed;
        EXPECT_EQ(keysOf(m.getBucket(0)), c.left) << "remove " << c.removed;
        EXPECT_EQ(m.getSize(), static_cast<int>(c.left.size()));
        for (int k : c.left) EXPECT_EQ(m[k], 10 * k);
        EXPECT_FALSE(m.has(c.removed));
    }
}

TEST(MapTest, RehashKeepsOrderWithinBuckets) {
    // Keys that share a bucket both at 31 and at 73 buckets, duplicates included.
    const int stride = 31 * 73;
    IntMap m;
    m.insert(2 * stride, 1);
    m.insert(0, 2);
    m.insert(2 * stride, 3);
    m.insert(stride, 4);
    // Adds keys 1 to 28 to the four pairs above, and the 32nd pair triggers the growth. None of
    // them is a multiple of 31 or 73, so bucket 0 keeps just the four.
    for (int k = 1; m.getSize() < 32; k++) m.insert(k, 0); // fill up to the rehash
    ASSERT_EQ(m.getCap(), 73);
    std::vector<int> bucket0 = keysOf(m.getBucket(0));
    EXPECT_EQ(bucket0, (std::vector<int>{2 * stride, 0, 2 * stride, stride}));
    EXPECT_EQ(m[2 * stride], 3);
}

TEST(MapTest, RandomOperationsMatchReference) {
    // A hash with many collisions, so removal inside long buckets is exercised.
    struct ModHash {
        // Only five hash values exist for 401 possible keys, so at most five buckets fill up.
        uint32_t operator()(int k) const { return static_cast<uint32_t>(k % 5); }
    };
    Map<int, int, ModHash> m;
    std::map<int, int> ref;
    std::mt19937 rng(1102);
    std::uniform_int_distribution<int> key(0, 400), op(0, 9);
    for (int step = 0; step < 20000; step++) {
        int k = key(rng);
        // Out of ten draws, four try an insertion, two a removal and four a lookup.
        switch (op(rng)) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Map would store a second pair for a present key while std::map holds one, so without
            // this test the sizes would drift apart.
            if (!m.has(k)) {
                m.insert(k, step);
                ref[k] = step;
            }
            break;
        case 4:
        case 5:
            ASSERT_EQ(m.remove(k), ref.erase(k) == 1) << "step " << step;
            break;
        default:
            ASSERT_EQ(m.has(k), ref.count(k) == 1) << "step " << step;
            // Reading ref[k] for an absent key would add it to the reference, so values are
            // compared only for present keys.
            if (ref.count(k)) {
                ASSERT_EQ(m[k], ref[k]) << "step " << step;
            }
        }
        ASSERT_EQ(m.getSize(), static_cast<int>(ref.size())) << "step " << step;
    }
    for (const auto& [k, d] : ref) EXPECT_EQ(m[k], d);
}

TEST(MapTest, MoveLeavesTheSourceEmpty) {
    IntMap a;
    // 40 pairs exceed the first capacity of 31, so the table being moved has already been through
    // a rehash.
    for (int k = 0; k < 40; k++) a.insert(k, k + 1);
    IntMap b(std::move(a));
    EXPECT_EQ(a.getSize(), 0);
    EXPECT_EQ(a.getCap(), 0);
    EXPECT_FALSE(a.has(3));
    EXPECT_EQ(b.getSize(), 40);
    EXPECT_EQ(b[39], 40);

    IntMap c;
    c.insert(-7, 7); // released by the assignment
    c = std::move(b);
    EXPECT_EQ(b.getSize(), 0);
    EXPECT_FALSE(c.has(-7));
    EXPECT_EQ(c[0], 1);
    // The source stays usable.
    b.insert(1, 2);
    EXPECT_EQ(b[1], 2);
}

TEST(MapTest, ClearReturnsToTheFreshState) {
    IntMap m;
    for (int k = 0; k < 100; k++) m.insert(k, k);
    // The capacity drops to 0 along with the size, so the next insertion starts again at 31
    // buckets instead of reusing the 151 that 100 pairs needed.
    m.clear();
    EXPECT_EQ(m.getSize(), 0);
    EXPECT_EQ(m.getCap(), 0);
    EXPECT_FALSE(m.has(5));
    m.insert(5, 6);
    EXPECT_EQ(m.getCap(), 31);
    EXPECT_EQ(m[5], 6);
}

TEST(MapTest, InsertionAtTheLastPrimeDoesNotRehash) {
    // A map already at the largest bucket count and full. With every key in
    // bucket 0, one real bucket is enough to stand for the whole table; a
    // rehash would try to allocate it for real.
    using Access = MapTestAccess<int, int, ZeroHash, Equal<int>>;
    ZeroMap m;
    m.insert(1, 10);
    // The real table still has 31 buckets. ZeroHash gives 0 modulo any capacity, so the false
    // count never leads outside it.
    Access::setCounters(m, kLastPrime, kLastPrime);
    m.insert(2, 20);
    EXPECT_EQ(m.getCap(), kLastPrime);
    EXPECT_EQ(m.getSize(), kLastPrime + 1);
    EXPECT_EQ(keysOf(m.getBucket(0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(m[2], 20);
    m.rehash(); // nothing to grow to
    EXPECT_EQ(m.getCap(), kLastPrime);
    EXPECT_EQ(m[1], 10);
    // Puts back counters that match the real table, two pairs in 31 buckets, before the map is
    // destroyed.
    Access::setCounters(m, 31, 2);
}

TEST(MapTest, SizePastTheSignedRangeThrowsWithoutChange) {
    using Access = MapTestAccess<int, int, IntHash, Equal<int>>;
    IntMap m;
    m.insert(4, 40);
    // One more pair would overflow the signed size. The capacity stays true, so the buckets can be
    // inspected after the throw.
    Access::setCounters(m, 31, INT32_MAX);
    EXPECT_THROW(m.insert(5, 50), OutOfMemoryException);
    EXPECT_EQ(m.getSize(), INT32_MAX);
    EXPECT_EQ(m.getCap(), 31);
    // The refusal has to come before the pair is stored and before any growth, or a failed
    // insertion would leave traces.
    EXPECT_EQ(m.getBucket(5).size(), 0);
    EXPECT_EQ(m.getBucket(4).size(), 1);
    // The true size must be back before the map is used further and destroyed.
    Access::setCounters(m, 31, 1);
    EXPECT_EQ(m[4], 40);
}

// ---------------------------------------------------------------- VecMap

using NameMap = VecMap<const char*, int, StringHash>;

TEST(VecMapTest, FindAnswersNullForAbsentKeys) {
    NameMap m;
    // Asked before any table exists; the lookup of "y" below covers a map that has one.
    EXPECT_EQ(m.find("x"), nullptr);
    EXPECT_FALSE(m.has("x"));
    m.insert("x", vec<int>{1});
    EXPECT_EQ(m.find("y"), nullptr);
    EXPECT_NE(m.find("x"), nullptr);
}

TEST(VecMapTest, InsertCopiesTheVector) {
    NameMap m;
    vec<int> v{3, 1, 4};
    std::string key = "=";
    m.insert(key.c_str(), v);
    // Changing both an element and the length of the source shows that the map shares neither with
    // it.
    v[0] = 99;
    v.push(5);
    vec<int>* got = m.find("=");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<int>(got->begin(), got->end()), (std::vector<int>{3, 1, 4}));
    // The stored vector is the map's own and can be extended in place.
    got->push(1);
    EXPECT_EQ(m["="].size(), 4);
    EXPECT_EQ(m["="].last(), 1);
    // An empty vector is a valid value.
    m.insert("distinct", vec<int>());
    // A present key with an empty vector must differ from an absent key, so presence is asserted
    // before the size.
    ASSERT_TRUE(m.has("distinct"));
    EXPECT_EQ(m["distinct"].size(), 0);
}

TEST(VecMapTest, GrowthKeepsEveryVector) {
    VecMap<int, int, IntHash> m;
    constexpr int n = 700; // past 31, 73, 151, 313 and 643 buckets
    for (int k = 0; k < n; k++) {
        vec<int> v;
        // Lengths run from 1 to 5 and no number occurs twice: key 7 holds {70, 71, 72}. A vector
        // lost, cut or swapped while the table grows would show.
        for (int i = 0; i <= k % 5; i++) v.push(k * 10 + i);
        m.insert(k, v);
    }
    EXPECT_EQ(m.getSize(), n);
    EXPECT_EQ(m.getCap(), 1291);
    for (int k = 0; k < n; k++) {
        const vec<int>* v = m.find(k);
        ASSERT_NE(v, nullptr) << k;
        ASSERT_EQ(v->size(), k % 5 + 1) << k;
        for (int i = 0; i < v->size(); i++) ASSERT_EQ((*v)[i], k * 10 + i) << k;
    }
}

TEST(VecMapTest, LastMatchingPairWinsAndOrderSurvivesRehash) {
    VecMap<int, int, ZeroHash> m;
    m.insert(7, vec<int>{1});
    m.insert(7, vec<int>{2});
    // Adds 38 keys to reach 40 pairs, past the 31 that force a rehash. All share bucket 0, so the
    // order within it is put to the test.
    for (int k = 100; m.getSize() < 40; k++) m.insert(k, vec<int>{k});
    ASSERT_EQ(m.getCap(), 73);
    EXPECT_EQ(m[7][0], 2);
    // The older pair for 7 is still stored and still first; lookup prefers the later one, as
    // checked above.
    EXPECT_EQ(m.getBucket(0)[0].key, 7);
    EXPECT_EQ(m.getBucket(0)[0].data[0], 1);
}

TEST(VecMapTest, MoveLeavesTheSourceEmpty) {
    NameMap a;
    a.insert("f", vec<int>{1, 2});
    NameMap b(std::move(a));
    EXPECT_FALSE(a.has("f"));
    EXPECT_EQ(a.getSize(), 0);
    EXPECT_EQ(b["f"].size(), 2);
    NameMap c;
    // The target already owns a vector, which the assignment has to drop before it takes over the
    // contents of b.
    c.insert("g", vec<int>{3});
    c = std::move(b);
    EXPECT_FALSE(c.has("g"));
    EXPECT_EQ(c["f"][1], 2);
}

TEST(VecMapTest, SizePastTheSignedRangeThrowsWithoutChange) {
    using Access = VecMapTestAccess<int, int, IntHash, Equal<int>>;
    VecMap<int, int, IntHash> m;
    m.insert(1, vec<int>{1});
    // Stands for a map with INT32_MAX pairs. The failed insertion must leave bucket 2 empty and
    // the size as set, and the true size is restored before the last lookup.
    Access::setSize(m, INT32_MAX);
    EXPECT_THROW(m.insert(2, vec<int>{2}), OutOfMemoryException);
    EXPECT_EQ(m.getSize(), INT32_MAX);
    EXPECT_EQ(m.getBucket(2).size(), 0u);
    Access::setSize(m, 1);
    EXPECT_EQ(m[1][0], 1);
}

// ----------------------------------------------------------- MapWithKeys

TEST(MapWithKeysTest, KeysKeepInsertionOrderThroughGrowth) {
    std::vector<int> order(200);
    // The values are distinct and run from -500 to 2087 in steps of 13; -501 is not among them and
    // serves as the absent key at the end. Shuffling makes insertion order differ from numeric
    // order.
    for (int i = 0; i < 200; i++) order[i] = i * 13 - 500;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    MapWithKeys<int, int, IntHash> m;
    for (int k : order) m.insert(k, k * 2);
    // The other values are even, so reading 1 for this key proves that the later pair is found.
    // The loop over values below starts at 1 to leave this key out.
    m.insert(order[0], 1); // a repeated key appears again
    const vec<int>& keys = m.getKeys();
    ASSERT_EQ(keys.size(), 201);
    for (int i = 0; i < 200; i++) EXPECT_EQ(keys[i], order[i]);
    EXPECT_EQ(keys[200], order[0]);
    EXPECT_EQ(m.getSize(), 201);
    for (int i = 1; i < 200; i++) EXPECT_EQ(m[order[i]], order[i] * 2);
    EXPECT_EQ(m[order[0]], 1);
    EXPECT_FALSE(m.has(-501));
}

TEST(MapWithKeysTest, MoveAndClear) {
    MapWithKeys<int, int, IntHash> a;
    a.insert(3, 30);
    a.insert(1, 10);
    MapWithKeys<int, int, IntHash> b(std::move(a));
    EXPECT_EQ(a.getSize(), 0);
    // The key list has to move along with the table, or the source would still list keys it no
    // longer holds.
    EXPECT_EQ(a.getKeys().size(), 0);
    EXPECT_FALSE(a.has(3));
    ASSERT_EQ(b.getKeys().size(), 2);
    EXPECT_EQ(b.getKeys()[0], 3);
    EXPECT_EQ(b[1], 10);

    MapWithKeys<int, int, IntHash> c;
    c.insert(9, 90);
    c = std::move(b);
    EXPECT_FALSE(c.has(9));
    ASSERT_EQ(c.getKeys().size(), 2);
    EXPECT_EQ(c.getKeys()[1], 1);

    c.clear();
    EXPECT_EQ(c.getSize(), 0);
    EXPECT_EQ(c.getKeys().size(), 0);
    EXPECT_FALSE(c.has(3));
    c.insert(4, 40);
    // Index 0 must be the new key; a list that clear had left alone would still start with 3.
    EXPECT_EQ(c.getKeys()[0], 4);
}

} // namespace
} // namespace tallisk
