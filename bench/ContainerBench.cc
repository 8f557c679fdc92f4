// Times the library's vec and Map against std::vector and std::unordered_map
// on the same data in the same run, and prints each time and the ratio
// (library / standard; below 1 means the library is faster).
//
// Usage: bench_ContainerBench [scale]   (scale 1 by default; 0.1 for a quick run)
#include "BenchTiming.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using tallisk::bench::bestMs;
using tallisk::bench::sink;
using tallisk::bench::timeMs;

// Handle keys hash to their own value; both maps get the same functor.
struct KeyHash {
    uint32_t operator()(uint32_t k) const { return k; }
};
struct StdKeyHash {
    std::size_t operator()(uint32_t k) const { return k; }
};

void report(const char* what, double lib, double std) {
    std::printf("%-34s %10.2f ms %10.2f ms %8.3f\n", what, lib, std, std > 0 ? lib / std : 0.0);
}

void benchPush(int n, int rounds) {
    std::vector<uint32_t> values(static_cast<std::size_t>(n));
    std::mt19937 rng(1);
    for (auto& v : values) v = rng();

    double const lib = bestMs(rounds, [&] {
        tallisk::vec<uint32_t> v;
        for (uint32_t x : values) v.push(x);
        sink = sink + v.size() + v[v.size() / 2];
    });
    double const std = bestMs(rounds, [&] {
        std::vector<uint32_t> v;
        for (uint32_t x : values) v.push_back(x);
        sink = sink + v.size() + v[v.size() / 2];
    });
    char label[64];
    std::snprintf(label, sizeof label, "push %d uint32", n);
    report(label, lib, std);

    // Records of a few words, as clause and bound records are.
    struct Rec {
        uint32_t a, b, c, d;
    };
    double const libRec = bestMs(rounds, [&] {
        tallisk::vec<Rec> v;
        for (uint32_t x : values) v.push(Rec{x, x + 1, x + 2, x + 3});
        sink = sink + v.size() + v[v.size() / 2].c;
    });
    double const stdRec = bestMs(rounds, [&] {
        std::vector<Rec> v;
        for (uint32_t x : values) v.push_back(Rec{x, x + 1, x + 2, x + 3});
        sink = sink + v.size() + v[v.size() / 2].c;
    });
    std::snprintf(label, sizeof label, "push %d 16-byte records", n);
    report(label, libRec, stdRec);
}

void benchMap(int n, int rounds) {
    // n distinct keys spread over the 32-bit range, in random order, and as
    // many keys that are absent (odd keys are never inserted).
    std::vector<uint32_t> keys(static_cast<std::size_t>(n));
    std::iota(keys.begin(), keys.end(), 0u);
    std::mt19937 rng(2);
    std::shuffle(keys.begin(), keys.end(), rng);
    // An odd multiplier permutes the residues mod 2^31, so the keys stay distinct; doubling keeps them even.
    for (auto& k : keys) k = ((k * 2654435761u) & 0x7fffffffu) << 1;
    std::vector<uint32_t> probes(keys);
    for (std::size_t i = 0; i < probes.size(); i += 2) probes[i] |= 1u; // half the probes miss
    std::shuffle(probes.begin(), probes.end(), rng);

    using LibMap = tallisk::Map<uint32_t, uint32_t, KeyHash>;
    using StdMap = std::unordered_map<uint32_t, uint32_t, StdKeyHash>;

    // Insertion as users do it: test for the key, then insert.
    double const libIns = bestMs(rounds, [&] {
        LibMap m;
        for (uint32_t k : keys)
            if (!m.has(k)) m.insert(k, k + 1);
        sink = sink + static_cast<uint64_t>(m.getSize());
    });
    double const stdIns = bestMs(rounds, [&] {
        StdMap m;
        for (uint32_t k : keys) m.emplace(k, k + 1);
        sink = sink + m.size();
    });
    char label[64];
    std::snprintf(label, sizeof label, "insert %d keys", n);
    report(label, libIns, stdIns);

    LibMap lm;
    StdMap sm;
    for (uint32_t k : keys) {
        lm.insert(k, k + 1);
        sm.emplace(k, k + 1);
    }
    double const libLook = bestMs(rounds, [&] {
        uint64_t s = 0;
        for (uint32_t k : probes)
            if (lm.has(k)) s += lm[k];
        sink = sink + s;
    });
    double const stdLook = bestMs(rounds, [&] {
        uint64_t s = 0;
        for (uint32_t k : probes) {
            auto it = sm.find(k);
            if (it != sm.end()) s += it->second;
        }
        sink = sink + s;
    });
    std::snprintf(label, sizeof label, "lookup %d keys (half absent)", n);
    report(label, libLook, stdLook);

    // Both maps must agree on what they hold, or the timing compares different work.
    uint64_t a = 0, b = 0;
    for (uint32_t k : probes) {
        if (lm.has(k)) a += lm[k];
        auto it = sm.find(k);
        if (it != sm.end()) b += it->second;
    }
    if (a != b) {
        std::fprintf(stderr, "map contents differ: %llu vs %llu\n", static_cast<unsigned long long>(a),
                     static_cast<unsigned long long>(b));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    double scale = 1.0;
    if (argc > 1) {
        char* end = nullptr;
        scale = std::strtod(argv[1], &end);
        if (end == argv[1] || *end != '\0' || !(scale > 0) || scale > 100) {
            std::fprintf(stderr, "usage: %s [scale in (0, 100]]\n", argv[0]);
            return 2;
        }
    }
    int const pushN = static_cast<int>(5000000 * scale);
    int const mapN = static_cast<int>(1000000 * scale);
    int const rounds = 3;

    std::printf("%-34s %13s %13s %8s\n", "case (best of 3)", "tallisk", "std", "ratio");
    double const total = timeMs([&] {
        benchPush(std::max(pushN, 1), rounds);
        benchMap(std::max(mapN, 1), rounds);
    });
    std::printf("total %.1f s\n", total / 1000.0);
    return 0;
}
