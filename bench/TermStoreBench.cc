// Times the term store's hash-consing: a few million uninterpreted
// applications f(x, y), g(x) and Boolean connectives over them are built
// through the logic's constructors, then built again (every request a hit).
// Prints terms per second for both phases and the memory per term. In the
// same run the (symbol, arguments) keys of those terms are looked up in the
// store's tables and in a std::unordered_map with a standard hash combine,
// and the ratio store / unordered_map is printed (below 1: the store is
// faster).
//
// Usage: bench_TermStoreBench [scale]   (scale 1 by default; 0.1 for a quick run)
#include "BenchTiming.h"
#include "terms/Logic.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using tallisk::bench::bestMs;
using tallisk::bench::sink;
using tallisk::bench::timeMs;
using namespace tallisk;

// Bytes allocated from the heap, large mapped blocks included.
size_t heapInUse() {
    struct mallinfo2 const m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// One construction request: kind and the pool positions of its operands.
struct Op {
    enum Kind : uint8_t { F, G, Eq, And, OrNot } kind;
    uint32_t a;
    uint32_t b;
};

// Requests whose operands are earlier results: U terms come from f and g,
// Bool terms from equalities and connectives over earlier Bool terms.
std::vector<Op> makeWorkload(int vars, int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    ops.reserve(static_cast<size_t>(n));
    uint32_t nu = static_cast<uint32_t>(vars);
    uint32_t nb = 0;
    auto below = [&](uint32_t k) { return std::uniform_int_distribution<uint32_t>(0, k - 1)(rng); };
    for (int i = 0; i < n; i++) {
        uint32_t const r = below(100);
        Op op;
        if (r < 45 || (nb < 2 && r >= 60)) {
            // Mostly over variables, so most requests are new terms.
            uint32_t const range = below(4) == 0 ? nu : static_cast<uint32_t>(vars);
            op = Op{Op::F, below(range), below(range)};
            nu++;
        } else if (r < 60) {
            op = Op{Op::G, below(nu), 0};
            nu++;
        } else if (r < 80) {
            op = Op{Op::Eq, below(nu), below(nu)};
            nb++;
        } else if (r < 90) {
            op = Op{Op::And, below(nb), below(nb)};
            nb++;
        } else {
            op = Op{Op::OrNot, below(nb), below(nb)};
            nb++;
        }
        ops.push_back(op);
    }
    return ops;
}

struct Builder {
    Logic& logic;
    SymRef f, g;
    std::vector<PTRef> us, bs;

    Builder(Logic& logic, SymRef f, SymRef g, std::vector<PTRef> const& vars) : logic(logic), f(f), g(g), us(vars) {}

    void run(std::vector<Op> const& ops) {
        for (Op const& op : ops) {
            switch (op.kind) {
            case Op::F:
                us.push_back(logic.mkFun(f, vec<PTRef>{us[op.a], us[op.b]}));
                break;
            case Op::G:
                us.push_back(logic.mkFun(g, vec<PTRef>{us[op.a]}));
                break;
            case Op::Eq:
                bs.push_back(logic.mkEq(us[op.a], us[op.b]));
                break;
            case Op::And:
                bs.push_back(logic.mkAnd(bs[op.a], bs[op.b]));
                break;
            case Op::OrNot:
                bs.push_back(logic.mkOr(bs[op.a], logic.mkNot(bs[op.b])));
                break;
            }
        }
    }
};

// The key of the comparison map: the same (symbol, arguments) tuple.
struct StdKey {
    uint32_t sym;
    std::vector<uint32_t> args;
    bool operator==(StdKey const& o) const { return sym == o.sym && args == o.args; }
};

// The usual hash combine over the tuple.
struct StdKeyHash {
    std::size_t operator()(StdKey const& k) const {
        std::size_t h = std::hash<uint32_t>()(k.sym);
        for (uint32_t a : k.args) h ^= std::hash<uint32_t>()(a) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

void report(const char* what, double storeMs, double stdMs) {
    std::printf("%-40s %10.2f ms %10.2f ms %8.3f\n", what, storeMs, stdMs, stdMs > 0 ? storeMs / stdMs : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    double scale = 1.0;
    if (argc > 1) {
        char* end = nullptr;
        scale = std::strtod(argv[1], &end);
        if (end == argv[1] || *end != '\0' || !(scale > 0) || scale > 10) {
            std::fprintf(stderr, "usage: %s [scale in (0, 10]]\n", argv[0]);
            return 2;
        }
    }
    int const vars = std::max(10, static_cast<int>(2000 * scale));
    int const nops = std::max(100, static_cast<int>(2500000 * scale));
    std::vector<Op> const ops = makeWorkload(vars, nops, 12345);

    Logic logic(QF_UF);
    SRef const u = logic.declareUninterpretedSort("U");
    SymRef const f = logic.declareFun("f", u, vec<SRef>{u, u});
    SymRef const g = logic.declareFun("g", u, vec<SRef>{u});
    std::vector<PTRef> varTerms;
    for (int i = 0; i < vars; i++) varTerms.push_back(logic.mkVar(u, ("x" + std::to_string(i)).c_str()));
    int const termsBefore = logic.getNumberOfTerms();
    size_t const heap1 = heapInUse();

    Builder first(logic, f, g, varTerms);
    double const buildMs = timeMs([&] { first.run(ops); });
    size_t const heap2 = heapInUse();
    int const created = logic.getNumberOfTerms() - termsBefore;

    Builder second(logic, f, g, varTerms);
    double const rebuildMs = timeMs([&] { second.run(ops); });
    if (second.us != first.us || second.bs != first.bs || logic.getNumberOfTerms() != termsBefore + created) {
        std::fprintf(stderr, "rebuild gave other terms\n");
        return 1;
    }

    // Memory: the records themselves, and everything the store holds.
    uint64_t recordWords = 0;
    std::vector<PTRef> apps; // the terms with arguments, in creation order
    for (PtermIter it = logic.getPtermIter(); *it != PTRef::Undef; ++it) {
        Pterm const& t = logic.getPterm(*it);
        if (t.getId() < static_cast<uint32_t>(termsBefore)) continue;
        recordWords += 3 + static_cast<uint64_t>(t.size());
        if (t.size() > 0) apps.push_back(*it);
    }

    std::printf("terms: %d requests, %d new terms (%zu applications), %d variables\n", nops, created, apps.size(),
                vars);
    std::printf("build    %10.2f ms  %8.2f M terms/s (%.2f M new terms/s)\n", buildMs, nops / buildMs / 1e3,
                created / buildMs / 1e3);
    std::printf("rebuild  %10.2f ms  %8.2f M terms/s (all hits)\n", rebuildMs, nops / rebuildMs / 1e3);
    std::printf("bytes per term: record %.2f (3 + n words), store %.2f (records, id list, tables), "
                "heap growth while building %.2f (the bench's own lists included)\n",
                4.0 * static_cast<double>(recordWords) / created,
                static_cast<double>(logic.getTermStore().bytesUsed()) / logic.getNumberOfTerms(),
                static_cast<double>(heap2 - heap1) / created);

    // The same (symbol, arguments) tuples as keys of both tables.
    PtStore const& store = logic.getTermStore();
    std::vector<PTLKey> keys;
    std::vector<StdKey> stdKeys;
    std::vector<bool> boolOp;
    keys.reserve(apps.size());
    stdKeys.reserve(apps.size());
    for (PTRef t : apps) {
        Pterm const& term = logic.getPterm(t);
        vec<PTRef> args;
        StdKey sk{term.symb().x, {}};
        for (PTRef a : term) {
            args.push(a);
            sk.args.push_back(a.x);
        }
        keys.emplace_back(term.symb(), std::move(args));
        stdKeys.push_back(std::move(sk));
        boolOp.push_back(logic.isBooleanOperator(t));
    }
    std::unordered_map<StdKey, PTRef, StdKeyHash> stdMap;
    double const stdInsertMs = timeMs([&] {
        for (size_t i = 0; i < apps.size(); i++) stdMap.emplace(stdKeys[i], apps[i]);
    });

    // Lookups in creation order, then in a shuffled order.
    std::vector<uint32_t> order(apps.size());
    for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
    std::vector<uint32_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(99));

    auto storeLookups = [&](std::vector<uint32_t> const& seq) {
        uint64_t acc = 0;
        for (uint32_t i : seq) {
            PTLKey const& k = keys[i];
            PTRef found;
            if (boolOp[i] ? store.findBool(k, found) : store.findCplx(k, found)) acc += found.x;
        }
        sink = sink + acc;
    };
    auto stdLookups = [&](std::vector<uint32_t> const& seq) {
        uint64_t acc = 0;
        for (uint32_t i : seq) {
            auto it = stdMap.find(stdKeys[i]);
            if (it != stdMap.end()) acc += it->second.x;
        }
        sink = sink + acc;
    };
    // The whole path of a hit: a fresh argument vector and the lookup.
    auto mkFunHits = [&](std::vector<uint32_t> const& seq) {
        uint64_t acc = 0;
        for (uint32_t i : seq) {
            PTLKey const& k = keys[i];
            vec<PTRef> args;
            args.capacity(k.args.size());
            for (PTRef a : k.args) args.push(a);
            acc += logic.mkFun(k.sym, std::move(args)).x;
        }
        sink = sink + acc;
    };
    auto stdHits = [&](std::vector<uint32_t> const& seq) {
        uint64_t acc = 0;
        for (uint32_t i : seq) {
            StdKey const& k = stdKeys[i];
            StdKey q{k.sym, std::vector<uint32_t>(k.args.begin(), k.args.end())};
            auto it = stdMap.find(q);
            if (it != stdMap.end()) acc += it->second.x;
        }
        sink = sink + acc;
    };

    std::printf("\n%-40s %13s %13s %8s\n", "lookups of every application", "store", "unordered_map", "ratio");
    std::printf("%-40s %10.2f ms %10.2f ms\n", "insert (store: during build)", buildMs, stdInsertMs);
    int const rounds = 1;
    report("lookup, creation order", bestMs(rounds, [&] { storeLookups(order); }),
           bestMs(rounds, [&] { stdLookups(order); }));
    report("lookup, shuffled order", bestMs(rounds, [&] { storeLookups(shuffled); }),
           bestMs(rounds, [&] { stdLookups(shuffled); }));
    report("mkFun hit / find with a fresh key", bestMs(rounds, [&] { mkFunHits(order); }),
           bestMs(rounds, [&] { stdHits(order); }));
    return 0;
}
