// The application tables of the term store against a reference map, on
// keys made to collide under a sum of handles: terms entered under their own
// record, keys of other values, overwrites in both directions, growth and a
// move of the store.
#include "terms/pterms/PtStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

SRef const U{3};

using RefKey = std::pair<uint32_t, std::vector<uint32_t>>; // symbol, arguments

PTLKey keyOf(RefKey const& k) {
    vec<PTRef> args;
    for (uint32_t a : k.second) args.push(PTRef{a});
    return PTLKey(SymRef{k.first}, std::move(args));
}

class AppTables : public ::testing::Test {
protected:
    SymStore syms;
    PtStore terms{syms};
    std::vector<SymRef> fs; // arities 1, 2, 3 and a second binary symbol
    std::vector<PTRef> leaves;
    std::map<RefKey, uint32_t> cplx, boolean; // the reference tables
    std::mt19937 rng{424242};

    void SetUp() override {
        fs.push_back(syms.newSymb("g", U, vec<SRef>{U}, SymConf::Default));
        fs.push_back(syms.newSymb("f", U, vec<SRef>{U, U}, SymConf::Default));
        fs.push_back(syms.newSymb("h", U, vec<SRef>{U, U, U}, SymConf::Default));
        fs.push_back(syms.newSymb("k", U, vec<SRef>{U, U}, SymConf::Default));
        SymRef const c = syms.newSymb("c", U, vec<SRef>(), SymConf::Default);
        for (int i = 0; i < 40; i++) leaves.push_back(terms.newTerm(c, vec<PTRef>()));
    }

    // A key over few leaves and small handles: many keys share their sum.
    RefKey randomKey() {
        SymRef const f = fs[std::uniform_int_distribution<size_t>(0, fs.size() - 1)(rng)];
        int const n = syms[f].nargs();
        RefKey k{f.x, {}};
        for (int i = 0; i < n; i++)
            k.second.push_back(leaves[std::uniform_int_distribution<size_t>(0, leaves.size() - 1)(rng)].x);
        return k;
    }

    bool has(bool isBool, PTLKey const& k) { return isBool ? terms.hasBoolKey(k) : terms.hasCplxKey(k); }
    void set(bool isBool, PTLKey&& k, PTRef v) {
        if (isBool)
            terms.addToBoolMap(std::move(k), v);
        else
            terms.addToCplxMap(std::move(k), v);
    }

    void checkAll(PtStore const& store) {
        for (int isBool = 0; isBool < 2; isBool++) {
            for (auto const& [k, v] : isBool ? boolean : cplx) {
                PTLKey const key = keyOf(k);
                PTRef found;
                bool const there = isBool ? store.findBool(key, found) : store.findCplx(key, found);
                ASSERT_TRUE(there);
                EXPECT_EQ(found.x, v);
                EXPECT_EQ((isBool ? store.getFromBoolMap(key) : store.getFromCplxMap(key)).x, v);
            }
        }
    }
};

TEST_F(AppTables, AgreeWithAReferenceMap) {
    for (int step = 0; step < 30000; step++) {
        bool const isBool = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        auto& ref = isBool ? boolean : cplx;
        RefKey const k = randomKey();
        PTLKey key = keyOf(k);
        bool const present = ref.count(k) != 0;
        ASSERT_EQ(has(isBool, key), present) << step;
        int const what = std::uniform_int_distribution<int>(0, 2)(rng);
        if (!present || what == 0) {
            // A term made from the key and entered under its own record.
            PTRef const t = terms.newTerm(SymRef{k.first}, key.args);
            set(isBool, std::move(key), t);
            ref[k] = t.x;
        } else if (what == 1) {
            // Some other value (not a term whose record is the key).
            uint32_t const v = std::uniform_int_distribution<uint32_t>(0, 1u << 30)(rng);
            set(isBool, std::move(key), PTRef{v});
            ref[k] = v;
        } else {
            // A value that is a term, but of another key.
            PTRef const other = leaves[std::uniform_int_distribution<size_t>(0, leaves.size() - 1)(rng)];
            set(isBool, std::move(key), other);
            ref[k] = other.x;
        }
    }
    ASSERT_GT(cplx.size(), 5000u); // several growths of the table
    checkAll(terms);

    // Keys never entered are absent, also in the other table.
    for (int i = 0; i < 2000; i++) {
        RefKey const k = randomKey();
        EXPECT_EQ(terms.hasCplxKey(keyOf(k)), cplx.count(k) != 0);
        EXPECT_EQ(terms.hasBoolKey(keyOf(k)), boolean.count(k) != 0);
    }
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(fs[1], vec<PTRef>{PTRef{1u << 31}, PTRef{5}})));
    EXPECT_THROW(terms.getFromCplxMap(PTLKey(fs[1], vec<PTRef>{PTRef{1u << 31}, PTRef{5}})), std::out_of_range);

    // A moved store answers the same; the source is empty.
    PtStore moved(std::move(terms), syms);
    checkAll(moved);
    EXPECT_FALSE(terms.hasCplxKey(keyOf(cplx.begin()->first)));
}

TEST_F(AppTables, PermutedAndEqualSumKeysStayApart) {
    PTRef const a = leaves[0], b = leaves[1], c = leaves[2];
    SymRef const f = fs[1];
    PTRef const fab = terms.newTerm(f, vec<PTRef>{a, b});
    terms.addToCplxMap(PTLKey(f, vec<PTRef>{a, b}), fab);
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{b, a})));
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{a, a})));
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(fs[3], vec<PTRef>{a, b}))); // other symbol
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{a})));        // other count
    // c.x + a.x == 2 * b.x: the same sum.
    ASSERT_EQ(a.x + c.x, 2 * b.x);
    EXPECT_FALSE(terms.hasCplxKey(PTLKey(f, vec<PTRef>{b, b})));
    // A term's own key overwritten by another value, then given back.
    terms.addToCplxMap(PTLKey(f, vec<PTRef>{a, b}), PTRef{77});
    EXPECT_EQ(terms.getFromCplxMap(PTLKey(f, vec<PTRef>{a, b})), PTRef{77});
    terms.addToCplxMap(PTLKey(f, vec<PTRef>{a, b}), fab);
    EXPECT_EQ(terms.getFromCplxMap(PTLKey(f, vec<PTRef>{a, b})), fab);
}

// New terms entered under their own record wait in a short list before they
// reach the slots, and lookups over a term that no key has as an argument
// answer without the slots: keys over terms just made, side keys over such
// terms, lookups between insertions, growth and a move, against the
// reference map.
TEST_F(AppTables, NewTermsOverNewTermsAreFoundAtOnce) {
    std::vector<PTRef> pool(leaves);
    for (int step = 0; step < 20000; step++) {
        SymRef const f = fs[std::uniform_int_distribution<size_t>(0, fs.size() - 1)(rng)];
        int const n = syms[f].nargs();
        RefKey k{f.x, {}};
        for (int i = 0; i < n; i++) {
            // Mostly one of the last few terms, which are often no key's
            // argument yet.
            size_t const back =
                std::uniform_int_distribution<size_t>(0, 3)(rng) == 0
                    ? std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)
                    : std::uniform_int_distribution<size_t>(0, std::min<size_t>(5, pool.size() - 1))(rng);
            k.second.push_back(pool[pool.size() - 1 - back].x);
        }
        PTLKey key = keyOf(k);
        PTRef found;
        bool const there = terms.findCplx(key, found);
        auto const it = cplx.find(k);
        ASSERT_EQ(there, it != cplx.end()) << step;
        if (there) {
            EXPECT_EQ(found.x, it->second);
            continue;
        }
        PTRef const t = terms.newTerm(f, key.args);
        if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
            // A side key over the same arguments, its value another term.
            terms.addToCplxMap(std::move(key), leaves[0]);
            cplx[k] = leaves[0].x;
        } else {
            terms.addNewToCplxMap(t);
            cplx[k] = t.x;
        }
        pool.push_back(t);
    }
    ASSERT_GT(cplx.size(), 10000u);
    checkAll(terms);
    PtStore moved(std::move(terms), syms);
    checkAll(moved);
}

// A large table doubles in place: keys are placed again in the doubled
// array. Keys whose hashes crowd the end of the table make runs that wrap
// around to slot 0, in the old array and in the doubled one; every key stays
// found with its value through two such doublings, a move and a table
// grown on the side keys' path.
TEST_F(AppTables, KeysSurviveDoublingInPlace) {
    SymRef const g = fs[0];
    std::vector<std::pair<PTRef, uint32_t>> entered; // term and its hash
    PTRef last = leaves[0];
    uint32_t const oldSlots = 1u << 18; // the smallest array that doubles in place
    for (int i = 0; i < 420000; i++) {
        PTRef const t = terms.newTerm(g, vec<PTRef>{last});
        uint32_t h;
        if (i % 200 == 0) {
            // Home among the last 48 slots of the first array that doubles in
            // place, in either half of the doubled ones.
            uint32_t const top = std::uniform_int_distribution<uint32_t>(0, (1u << 12) - 1)(rng);
            h = (top << 18) | (oldSlots - 1 - std::uniform_int_distribution<uint32_t>(0, 47)(rng));
        } else {
            h = std::uniform_int_distribution<uint32_t>(0, 0x7fffffffu)(rng);
        }
        PTRef out;
        ASSERT_FALSE(terms.findCplx(h, g, &last, 1, out)) << i;
        terms.addNewToCplxMap(t, h);
        entered.emplace_back(t, h);
        last = t;
    }
    auto checkEntered = [&](PtStore const& store) {
        for (auto const& [t, h] : entered) {
            PTRef const arg = store[t][0];
            PTRef out = PTRef::Undef;
            ASSERT_TRUE(store.findCplx(h, g, &arg, 1, out)) << t.x;
            ASSERT_EQ(out, t);
        }
        // The last term is no key's argument; the first leaf under another
        // hash is no key.
        PTRef out;
        EXPECT_FALSE(store.findCplx(entered[0].second ^ 1, g, &leaves[0], 1, out));
    };
    checkEntered(terms);
    PtStore moved(std::move(terms), syms);
    checkEntered(moved);
}

} // namespace
} // namespace tallisk
