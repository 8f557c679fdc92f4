// Chained hash maps: Map, VecMap and MapWithKeys, with their hash and
// equality functors.
//
// A map holds an array of `cap` buckets, each a small vector of key/value
// pairs; the bucket of a key is its 32-bit hash, taken unsigned, modulo cap.
// cap is 0 (no table yet) or one of the 25 primes of mapPrimes; an insertion
// that would make size exceed cap first moves the table to the next prime, so
// size <= cap holds until the last prime is reached, after which buckets only
// get longer. Insertion never looks for the key: users test with `has` first.
// Duplicates are kept; `has` stops at the first match, lookups answer the last.
// Pairs move by memory copy when a bucket grows, so keys and values must be
// bitwise movable (handles, pointers, numbers, small records).
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/Vec.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace tallisk {

// The bucket counts a map steps through, smallest first.
inline constexpr int32_t mapPrimes[] = {31,       73,        151,       313,      643,      1291,     2593,
                                        5233,     10501,     21013,     42073,    84181,    168451,   337219,
                                        674701,   1349473,   2699299,   5398891,  10798093, 21596719, 43193641,
                                        86387383, 172775299, 345550609, 691101253};
inline constexpr int mapPrimeCount = 25;
static_assert(sizeof(mapPrimes) / sizeof(mapPrimes[0]) == mapPrimeCount, "prime table incomplete");

// The bucket count that follows cap: the first prime greater than cap, or the
// last prime when cap has reached it.
inline int32_t nextMapCapacity(int32_t cap) {
    int32_t newsize = mapPrimes[0];
    for (int i = 1; i < mapPrimeCount && newsize <= cap; i++) newsize = mapPrimes[i];
    return newsize;
}

// Hash of a zero-terminated text: h = 5381, then h = h * 33 + c for each
// character c taken as a signed byte, in wrapping 32-bit arithmetic.
struct StringHash {
    uint32_t operator()(const char* s) const {
        uint32_t h = 5381;
        for (; *s != '\0'; s++) h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
        return h;
    }
};

// Key equality: operator== of the key type.
template <class T> struct Equal {
    bool operator()(const T& a, const T& b) const { return a == b; }
};

// Texts are equal when they hold the same characters up to the terminator.
template <> struct Equal<const char*> {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
};

template <class K, class D, class H, class E> struct MapTestAccess;

// Hash map from K to D; H gives a 32-bit hash of a key, E compares keys.
template <class K, class D, class H, class E = Equal<K>> class Map {
public:
    struct Pair {
        K key;
        D data;
    };

    // Empty: no table, cap 0, size 0.
    Map() : table(nullptr), cap(0), size(0) {}
    // Takes over other's table, which is left empty.
    Map(Map&& other) noexcept : Map() { swapWith(other); }
    // Releases this map's pairs and takes over other's table; other is left empty.
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            Map tmp(std::move(other));
            swapWith(tmp);
        }
        return *this;
    }
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    // Frees every bucket, then the bucket array.
    ~Map() { delete[] table; }

    // The bucket of k; the map must have a table.
    int index(const K& k) const {
        return static_cast<int>(static_cast<uint32_t>(hash(k)) % static_cast<uint32_t>(cap));
    }
    // True when n pairs would not fit the buckets on average one per bucket.
    bool checkCap(int n) const { return n > cap; }

    // True when some pair has a key equal to k.
    bool has(const K& k) const {
        if (size == 0) return false;
        const vec<Pair>& b = table[index(k)];
        for (int i = 0; i < b.size(); i++)
            if (equals(b[i].key, k)) return true;
        return false;
    }

    // The value of the last pair whose key equals k. The key must be present
    // (asserted): callers test with `has` first.
    D& operator[](const K& k) { return const_cast<D&>(static_cast<const Map&>(*this)[k]); }
    const D& operator[](const K& k) const {
        assert(size != 0);
        const D* res = nullptr;
        const vec<Pair>& b = table[index(k)];
        for (int i = 0; i < b.size(); i++)
            if (equals(b[i].key, k)) res = &b[i].data;
        assert(res != NULL);
        return *res;
    }

    // Adds the pair (k, d), growing the table first when it is full; does not
    // look for an existing k. Throws OutOfMemoryException (nothing changed)
    // when a bucket cannot grow or the size would pass 2^31 - 1, and
    // std::bad_alloc when a new bucket array cannot be allocated.
    void insert(const K& k, const D& d) {
        if (size == INT32_MAX) throw OutOfMemoryException();
        if (checkCap(size + 1)) rehash();
        _insert(k, d);
        size++;
    }

    // Appends (k, d) to k's bucket without counting it; internal to growth.
    // Throws OutOfMemoryException.
    void _insert(const K& k, const D& d) { table[index(k)].push(Pair{k, d}); }

    // Moves the table to the next prime, keeping the order of pairs within a
    // bucket. At the last prime it does nothing. On failure the map is unchanged.
    void rehash() {
        int32_t const newsize = nextMapCapacity(cap);
        if (newsize == cap) return;
        vec<Pair>* newTable = new vec<Pair>[newsize];
        try {
            for (int i = 0; i < cap; i++) {
                const vec<Pair>& b = table[i];
                for (int j = 0; j < b.size(); j++)
                    bucketIn(newTable, newsize, b[j].key).push(Pair{b[j].key, b[j].data});
            }
        } catch (...) {
            delete[] newTable;
            throw;
        }
        delete[] table;
        table = newTable;
        cap = newsize;
    }

    // Removes the first pair whose key equals k, moving the bucket's last pair
    // into its place. Returns false, changing nothing, when k is absent.
    bool remove(const K& k) {
        if (size == 0) return false;
        vec<Pair>& b = table[index(k)];
        for (int i = 0; i < b.size(); i++) {
            if (equals(b[i].key, k)) {
                b[i] = b.last();
                b.pop();
                size--;
                return true;
            }
        }
        return false;
    }

    // Drops every pair and the table: the map is as freshly constructed.
    void clear() {
        delete[] table;
        table = nullptr;
        cap = 0;
        size = 0;
    }

    // Number of stored pairs, duplicates included.
    int getSize() const { return size; }
    // Number of buckets: 0 or one of mapPrimes.
    int getCap() const { return cap; }
    // Bucket i, 0 <= i < getCap(), for iteration; pairs in insertion order
    // except where removals moved them.
    const vec<Pair>& getBucket(int i) const { return table[i]; }

private:
    friend struct MapTestAccess<K, D, H, E>;

    H hash;           // empty functor
    E equals;         // empty functor
    vec<Pair>* table; // cap buckets; null until the first insertion
    int cap;          // number of buckets
    int size;         // number of stored pairs

    vec<Pair>& bucketIn(vec<Pair>* t, int32_t n, const K& k) const {
        return t[static_cast<uint32_t>(hash(k)) % static_cast<uint32_t>(n)];
    }

    void swapWith(Map& other) {
        std::swap(hash, other.hash);
        std::swap(equals, other.equals);
        std::swap(table, other.table);
        std::swap(cap, other.cap);
        std::swap(size, other.size);
    }
};

template <class K, class D, class H, class E> struct VecMapTestAccess;

// Hash map from K to a vec<D>; same buckets and growth as Map, each bucket a
// std::vector of pairs owning their value vectors.
template <class K, class D, class H, class E = Equal<K>> class VecMap {
public:
    struct Pair {
        K key;
        vec<D> data;
    };

    // Empty: no table, cap 0, size 0.
    VecMap() : table(nullptr), cap(0), size(0) {}
    // Takes over other's table, which is left empty.
    VecMap(VecMap&& other) noexcept : VecMap() { swapWith(other); }
    // Releases this map's pairs and takes over other's table; other is left empty.
    VecMap& operator=(VecMap&& other) noexcept {
        if (this != &other) {
            VecMap tmp(std::move(other));
            swapWith(tmp);
        }
        return *this;
    }
    VecMap(const VecMap&) = delete;
    VecMap& operator=(const VecMap&) = delete;
    // Frees every pair's vector, then each bucket, then the bucket array.
    ~VecMap() { delete[] table; }

    // The bucket of k; the map must have a table.
    int index(const K& k) const {
        return static_cast<int>(static_cast<uint32_t>(hash(k)) % static_cast<uint32_t>(cap));
    }
    // True when n pairs would not fit the buckets on average one per bucket.
    bool checkCap(int n) const { return n > cap; }

    // The vector of the last pair whose key equals k, or null when k is absent.
    vec<D>* find(const K& k) { return const_cast<vec<D>*>(static_cast<const VecMap&>(*this).find(k)); }
    const vec<D>* find(const K& k) const {
        if (size == 0) return nullptr;
        const vec<D>* res = nullptr;
        for (const Pair& p : table[index(k)])
            if (equals(p.key, k)) res = &p.data;
        return res;
    }
    // True when some pair has a key equal to k.
    bool has(const K& k) const { return find(k) != nullptr; }
    // The vector of k, which must be present (asserted).
    vec<D>& operator[](const K& k) {
        vec<D>* res = find(k);
        assert(res != NULL);
        return *res;
    }
    const vec<D>& operator[](const K& k) const {
        const vec<D>* res = find(k);
        assert(res != NULL);
        return *res;
    }

    // Adds k with a copy of the elements of v, growing the table first when it
    // is full; does not look for an existing k. Throws OutOfMemoryException
    // (nothing changed) when the vector cannot be copied or the size would pass
    // 2^31 - 1, and std::bad_alloc when the buckets cannot grow.
    void insert(const K& k, const vec<D>& v) {
        if (size == INT32_MAX) throw OutOfMemoryException();
        Pair p{k, vec<D>()};
        v.copyTo(p.data);
        if (checkCap(size + 1)) rehash();
        table[index(k)].push_back(std::move(p));
        size++;
    }

    // Moves the table to the next prime, keeping the order of pairs within a
    // bucket. At the last prime it does nothing. On failure the map is unchanged.
    void rehash() {
        int32_t const newsize = nextMapCapacity(cap);
        if (newsize == cap) return;
        std::vector<Pair>* newTable = new std::vector<Pair>[newsize];
        try {
            // Reserve first, so the moves below cannot fail half way.
            std::vector<int> counts(static_cast<std::size_t>(newsize), 0);
            for (int i = 0; i < cap; i++)
                for (const Pair& p : table[i]) counts[bucketOf(newsize, p.key)]++;
            for (int i = 0; i < newsize; i++)
                if (counts[i] != 0) newTable[i].reserve(static_cast<std::size_t>(counts[i]));
        } catch (...) {
            delete[] newTable;
            throw;
        }
        for (int i = 0; i < cap; i++)
            for (Pair& p : table[i]) newTable[bucketOf(newsize, p.key)].push_back(std::move(p));
        delete[] table;
        table = newTable;
        cap = newsize;
    }

    // Number of stored pairs, duplicates included.
    int getSize() const { return size; }
    // Number of buckets: 0 or one of mapPrimes.
    int getCap() const { return cap; }
    // Bucket i, 0 <= i < getCap(), for iteration.
    const std::vector<Pair>& getBucket(int i) const { return table[i]; }

private:
    friend struct VecMapTestAccess<K, D, H, E>;

    H hash;                   // empty functor
    E equals;                 // empty functor
    std::vector<Pair>* table; // cap buckets; null until the first insertion
    int cap;                  // number of buckets
    int size;                 // number of stored pairs

    std::size_t bucketOf(int32_t n, const K& k) const {
        return static_cast<uint32_t>(hash(k)) % static_cast<uint32_t>(n);
    }

    void swapWith(VecMap& other) {
        std::swap(hash, other.hash);
        std::swap(equals, other.equals);
        std::swap(table, other.table);
        std::swap(cap, other.cap);
        std::swap(size, other.size);
    }
};

// A Map that also keeps every inserted key in insertion order, for maps that
// are iterated: walk getKeys() and look each key up.
template <class K, class D, class H, class E = Equal<K>> class MapWithKeys {
public:
    MapWithKeys() = default;
    // Takes over other's pairs and keys; other is left empty.
    MapWithKeys(MapWithKeys&& other) noexcept : map(std::move(other.map)), keys(std::move(other.keys)) {}
    MapWithKeys& operator=(MapWithKeys&& other) noexcept {
        if (this != &other) {
            map = std::move(other.map);
            keys.clear(true);
            keys = std::move(other.keys);
        }
        return *this;
    }
    MapWithKeys(const MapWithKeys&) = delete;
    MapWithKeys& operator=(const MapWithKeys&) = delete;

    // True when some pair has a key equal to k.
    bool has(const K& k) const { return map.has(k); }
    // The value of the last pair whose key equals k, which must be present (asserted).
    D& operator[](const K& k) { return map[k]; }
    const D& operator[](const K& k) const { return map[k]; }

    // Adds (k, d) to the map and k to the key list; does not look for an
    // existing k. Throws like Map::insert, with nothing changed.
    void insert(const K& k, const D& d) {
        keys.capacity(keys.size() + 1); // so the push below cannot fail after the map has changed
        map.insert(k, d);
        keys.push(k);
    }

    // Every inserted key, in insertion order (a key inserted twice appears twice).
    const vec<K>& getKeys() const { return keys; }
    // Number of stored pairs, duplicates included.
    int getSize() const { return map.getSize(); }
    // Drops every pair and key.
    void clear() {
        map.clear();
        keys.clear(true);
    }
    // Removes the most recently inserted key and one pair with that key; the
    // map must not be empty. Meant for maps without duplicate keys.
    void removeLast() {
        map.remove(keys.last());
        keys.pop();
    }

private:
    Map<K, D, H, E> map;
    vec<K> keys; // insertion order
};

} // namespace tallisk
