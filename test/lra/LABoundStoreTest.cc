/*
 * Exercises the store that keeps, for each arithmetic variable, a list of its bounds sorted by
 * value. Bounds are allocated in pairs, an upper and a lower one, and stay pending until
 * buildBounds sorts them into the lists or updateBound inserts a single pair. A variable needs an
 * entry in the store before its list can be used, so the fixture pairs the creation of a variable
 * with that step. The tests cover printing, numbering, the order of equal values, range errors and
 * the release of rationals, and compare random runs with reference orders computed on GMP numbers.
 */
#include "lra/LABoundStore.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Builds a bound value from a rational and a delta part. The delta part encodes strictness: an
// upper bound (7, -1) means < 7 and a lower bound (0, 1) means > 0, while delta 0 stands for the
// non-strict forms.
Delta dv(FastRational r, FastRational d = 0) { return Delta(std::move(r), std::move(d)); }

// Takes over a C string that must be released with free. The returned copy is made before the
// owner goes out of scope.
std::string takeString(char* s) {
    std::unique_ptr<char, decltype(&std::free)> owner(s, &std::free);
    return std::string(s);
}

// A bound value as exact GMP numbers, for the reference orders.
struct RefValue {
    mpq_class r, d;
    // Lexicographic order: the delta part decides only between equal rationals, so (5, -1) < (5,
    // 0) < (5, 1) < (6, -1).
    bool operator<(RefValue const& o) const { return r < o.r || (r == o.r && d < o.d); }
    bool operator==(RefValue const& o) const { return r == o.r && d == o.d; }
};

// Goes through the decimal text so that the reference order does not rest on the comparison
// operators of the values under test.
RefValue refOf(Delta const& x) { return {mpq_class(x.R().get_str()), mpq_class(x.D().get_str())}; }

class LABoundStoreTest : public ::testing::Test {
protected:
    // The store is constructed from vars, so vars has to be declared first.
    LAVarStore vars;
    LABoundStore store{vars};

    LVRef newVar() {
        LVRef v = vars.getNewVar();
        // Without this step the store has no list for the variable, and lookups raise a range
        // error, as VariableWithoutEntryRaisesRangeError shows.
        store.ensureReadyFor(v);
        return v;
    }
    // This member hides the free function of the same name inside the fixture, so the call has to
    // be qualified.
    RefValue refOf(LABoundRef b) const { return tallisk::refOf(store[b].getValue()); }

    // Every list sorted by value, idx matching position, and holding exactly
    // the bounds allocated for its variable.
    void checkLists(std::map<uint32_t, std::vector<uint32_t>> const& expectedByVar) {
        // Visits just the variables named in the map. A variable without pairs is not checked
        // here.
        for (auto const& [vx, refs] : expectedByVar) {
            LVRef const v{vx};
            vec<LABoundRef> const& list = store.getBounds(v);
            ASSERT_EQ(static_cast<std::size_t>(list.size()), refs.size());
            std::vector<uint32_t> seen;
            for (int k = 0; k < list.size(); k++) {
                ASSERT_EQ(store[list[k]].getIdx(), k);
                ASSERT_EQ(store[list[k]].getLVRef(), v);
                ASSERT_EQ(store.getBoundByIdx(v, k), list[k]);
                if (k > 0) {
                    // Equal neighbours are allowed, as their order depends on how the list was
                    // made. Tests that care about ties compare positions themselves.
                    ASSERT_FALSE(refOf(list[k]) < refOf(list[k - 1])) << "unsorted at " << k;
                }
                seen.push_back(list[k].x);
            }
            // Both sides are sorted by reference number, so this compares contents and not order,
            // and also catches a bound listed twice.
            std::vector<uint32_t> want = refs;
            std::sort(seen.begin(), seen.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(seen, want);
        }
    }
};

TEST_F(LABoundStoreTest, PrintBoundTable) {
    struct Case {
        BoundT type;
        Delta value;
        std::string text;
    };
    // A variable is created between v0 and v2 so that the printed name must come from the
    // variable's own number.
    LVRef const v0 = newVar();
    newVar();
    LVRef const v2 = newVar();
    std::vector<Case> cases;
    cases.push_back({BoundT::Upper, dv(7, -1), "v0 < 7"});
    cases.push_back({BoundT::Lower, dv(0), "0 <= v0"});
    cases.push_back({BoundT::Upper, dv(5), "v0 <= 5"});
    cases.push_back({BoundT::Lower, dv(FastRational(-1, 2), 1), "-1/2 < v0"});
    cases.push_back({BoundT::Upper, dv(FastRational(-3)), "v0 <= -3"});
    cases.push_back({BoundT::Lower, dv(FastRational("123456789012345678901234567891/7")),
                     "123456789012345678901234567891/7 <= v0"});
    for (Case& c : cases) {
        // The value is moved out of the case, but the expected text stays intact for the next
        // line.
        LABoundRef b = store.allocBound(c.type, v0, std::move(c.value));
        EXPECT_EQ(takeString(store.printBound(b)), c.text);
    }
    LABoundRef const b2 = store.allocBound(BoundT::Lower, v2, dv(-4, 1));
    EXPECT_EQ(takeString(store.printBound(b2)), "-4 < v2");
}

TEST_F(LABoundStoreTest, PrintBoundsInListOrder) {
    LVRef const v0 = newVar();
    LVRef const v1 = newVar();
    // The upper bound is allocated first but printed last, because the list is ordered by value
    // and (0, 0) is below (7, -1).
    store.allocBoundPair(v0, dv(7, -1), dv(0));
    store.buildBounds();
    EXPECT_EQ(takeString(store.printBounds(v0)), "(0 <= v0) (v0 < 7) ");
    // A variable with an entry but no bounds prints as nothing; one without an entry raises an
    // error.
    EXPECT_EQ(takeString(store.printBounds(v1)), "");
}

TEST_F(LABoundStoreTest, IdsAreConsecutiveAcrossVariablesUpperFirst) {
    LVRef const a = newVar();
    LVRef const b = newVar();
    std::vector<LABoundStore::BoundInfo> pairs;
    pairs.push_back(store.allocBoundPair(a, dv(1), dv(1, 1)));
    pairs.push_back(store.allocBoundPair(b, dv(2), dv(2, 1)));
    pairs.push_back(store.allocBoundPair(a, dv(3), dv(3, 1)));
    // One counter runs over both variables, so the pairs get ids 0 and 1, 2 and 3, 4 and 5, with
    // the upper bound first in each.
    int32_t next = 0;
    for (auto const& p : pairs) {
        EXPECT_EQ(store[p.ub].getId(), next++);
        EXPECT_EQ(store[p.lb].getId(), next++);
        EXPECT_TRUE(store[p.ub].isUpper());
        EXPECT_TRUE(store[p.lb].isLower());
        // Position -1 marks a bound that is allocated but not yet in a list.
        EXPECT_EQ(store[p.ub].getIdx(), -1) << "not placed before buildBounds";
    }
    EXPECT_EQ(store.numBounds(), 6u);
    ASSERT_EQ(store.getBoundInfos().size(), 3);
    EXPECT_EQ(store.getBoundInfos()[1].v, b);
    EXPECT_EQ(store.getBoundInfos()[1].ub, pairs[1].ub);
    EXPECT_EQ(store.getBoundInfos()[1].lb, pairs[1].lb);
}

TEST_F(LABoundStoreTest, EqualValuesOfOppositeKinds) {
    // x >= 5 as an atom: lower (5, 0) when true, upper (5, -1) when false.
    // x <= 5 as an atom: upper (5, 0) when true, lower (5, 1) when false.
    LVRef const x = newVar();
    auto const geq = store.allocBoundPair(x, dv(5, -1), dv(5));
    store.buildBounds();
    auto const leq = store.allocBoundPair(x, dv(5), dv(5, 1));
    // Inserts the pair into the list already built, each bound before the first one that is not
    // smaller. The list (5, -1), (5, 0) becomes (5, -1), new (5, 0), old (5, 0), (5, 1).
    store.updateBound(leq);
    // The later upper bound (5, 0) comes before the equal lower bound.
    vec<LABoundRef> const& list = store.getBounds(x);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], geq.ub);
    EXPECT_EQ(list[1], leq.ub);
    EXPECT_EQ(list[2], geq.lb);
    EXPECT_EQ(list[3], leq.lb);

    // Built in one go, the two (5, 0) bounds sit in the middle in some order.
    store.buildBounds();
    EXPECT_EQ(list[0], geq.ub);
    EXPECT_EQ(list[3], leq.lb);
    EXPECT_TRUE((list[1] == geq.lb && list[2] == leq.ub) || (list[1] == leq.ub && list[2] == geq.lb));
    checkLists({{x.x, {geq.ub.x, geq.lb.x, leq.ub.x, leq.lb.x}}});
}

TEST_F(LABoundStoreTest, VariableWithoutPairsIsUnbounded) {
    LVRef const a = newVar();
    LVRef const b = newVar();
    store.allocBoundPair(a, dv(1), dv(1, 1));
    // Unbounded means that the list is empty. A pending pair does not count until it is built.
    EXPECT_TRUE(store.isUnbounded(a)) << "not built yet";
    store.buildBounds();
    EXPECT_FALSE(store.isUnbounded(a));
    EXPECT_TRUE(store.isUnbounded(b));
    EXPECT_EQ(store.nBounds(b), 0);
}

TEST_F(LABoundStoreTest, VariableWithoutEntryRaisesRangeError) {
    LVRef const a = newVar();
    // One variable exists, so index 3 is past the end of the store's lists.
    LVRef const missing{3};
    // The text is the libstdc++ message of a checked vector access and will not match under
    // another standard library.
    std::string const text = "vector::_M_range_check: __n (which is 3) >= this->size() (which is 1)";
    auto expectRange = [&](auto&& f, char const* what) {
        try {
            f();
            ADD_FAILURE() << what << " did not throw";
        } catch (std::out_of_range const& e) {
            EXPECT_EQ(std::string(e.what()), text) << what;
        }
    };
    expectRange([&] { store.getBoundByIdx(missing, 0); }, "getBoundByIdx");
    expectRange([&] { store.isUnbounded(missing); }, "isUnbounded");
    expectRange([&] { takeString(store.printBounds(missing)); }, "printBounds");
    // Allocating a bound does not need an entry for its variable, so such a pair can exist. The
    // error comes when it is to be placed in a list.
    LABoundStore::BoundInfo const orphan{missing, store.allocBound(BoundT::Upper, missing, dv(1)),
                                         store.allocBound(BoundT::Lower, missing, dv(1, 1))};
    expectRange([&] { store.updateBound(orphan); }, "updateBound");

    // buildBounds checks every pending pair before it changes anything.
    auto const good = store.allocBoundPair(a, dv(2), dv(2, 1));
    // The valid pair is queued ahead of the orphan. A build that placed pairs while checking them
    // would already have changed the list of a before failing.
    store.addBoundInfo(orphan);
    expectRange([&] { store.buildBounds(); }, "buildBounds");
    EXPECT_EQ(store.nBounds(a), 0);
    EXPECT_EQ(store[good.ub].getIdx(), -1);
}

TEST_F(LABoundStoreTest, PositionOutsideTheListRaisesRangeError) {
    LVRef const a = newVar();
    store.allocBoundPair(a, dv(2), dv(2, 1));
    store.buildBounds();
    EXPECT_NO_THROW(store.getBoundByIdx(a, 1));
    EXPECT_THROW(store.getBoundByIdx(a, 2), std::out_of_range);
    // A negative position is refused like one past the end, and is not wrapped round into a valid
    // one.
    EXPECT_THROW(store.getBoundByIdx(a, -1), std::out_of_range);
}

// Random pairs with many ties over several variables (some lists long enough
// for the quicksort path), built in one go; then further pairs inserted one
// by one and checked against an insertion before the first bound not
// strictly smaller.
TEST_F(LABoundStoreTest, RandomBuildAndUpdateAgainstReference) {
    std::mt19937 rng(7102);
    for (int round = 0; round < 20; round++) {
        // Both the store and the variables are cleared, so numbering starts afresh and the entries
        // made by newVar fit the new variables.
        store.clear();
        vars.clear();
        int const nv = 1 + static_cast<int>(rng() % 5);
        std::vector<LVRef> vs;
        for (int k = 0; k < nv; k++) vs.push_back(newVar());
        std::uniform_int_distribution<int> small(-4, 4);
        auto randomValue = [&]() {
            // Nine rationals with three delta parts give many ties. About one value in eight is
            // scaled beyond a machine word to exercise the GMP representation too.
            FastRational r = small(rng);
            if (rng() % 8 == 0) r = r * FastRational("1000000000000000000000") + FastRational(1, 3);
            return dv(std::move(r), small(rng) % 2);
        };
        std::map<uint32_t, std::vector<uint32_t>> expected;
        int const nPairs = static_cast<int>(rng() % 40);
        for (int k = 0; k < nPairs; k++) {
            LVRef const v = vs[rng() % vs.size()];
            auto const p = store.allocBoundPair(v, randomValue(), randomValue());
            expected[v.x].push_back(p.ub.x);
            expected[v.x].push_back(p.lb.x);
        }
        store.buildBounds();
        checkLists(expected);

        // Reference for the insertions: the current lists.
        std::map<uint32_t, std::vector<LABoundRef>> ref;
        // Copies the lists as built, ties included, because the order that buildBounds gives to
        // equal values is not predicted here.
        for (LVRef v : vs)
            for (LABoundRef b : store.getBounds(v)) ref[v.x].push_back(b);
        for (int k = 0; k < 30; k++) {
            LVRef const v = vs[rng() % vs.size()];
            auto const p = store.allocBoundPair(v, randomValue(), randomValue());
            store.updateBound(p);
            // The upper bound goes in first. If both have the same value, the lower bound then
            // lands in front of it, and swapping the two steps would break the exact comparison
            // below.
            for (LABoundRef nb : {p.ub, p.lb}) {
                std::vector<LABoundRef>& list = ref[v.x];
                RefValue const val = refOf(nb);
                // The first bound not strictly smaller is the insertion point, so a new bound
                // precedes older ones of equal value.
                auto pos = std::find_if(list.begin(), list.end(), [&](LABoundRef b) { return !(refOf(b) < val); });
                list.insert(pos, nb);
            }
            expected[v.x].push_back(p.ub.x);
            expected[v.x].push_back(p.lb.x);
            vec<LABoundRef> const& got = store.getBounds(v);
            ASSERT_EQ(static_cast<std::size_t>(got.size()), ref[v.x].size());
            for (int j = 0; j < got.size(); j++) {
                ASSERT_EQ(got[j], ref[v.x][j]) << "round " << round << " position " << j;
                ASSERT_EQ(store[got[j]].getIdx(), j);
            }
        }
        checkLists(expected);
        // A second build starts again from every pair ever created.
        store.buildBounds();
        // Contents and sorting are checked again, but not the tie order, which a rebuild may
        // settle differently from the single insertions.
        checkLists(expected);
    }
}

// Up to 15 bounds are sorted by selection sort: each position takes the
// first smallest remaining bound of the sequence ub1, lb1, ub2, lb2, ... (with
// a swap), which fixes the order of equal values exactly.
TEST_F(LABoundStoreTest, ShortListsFollowSelectionSortOrderExactly) {
    std::mt19937 rng(15);
    for (int round = 0; round < 200; round++) {
        store.clear();
        vars.clear();
        LVRef const v = newVar();
        std::vector<LABoundRef> seq;
        // At most 7 pairs, so 14 bounds, which keeps the list below the limit for selection sort.
        int const pairs = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < pairs; k++) {
            auto const p = store.allocBoundPair(v, dv(static_cast<int>(rng() % 3), static_cast<int>(rng() % 3) - 1),
                                                dv(static_cast<int>(rng() % 3), static_cast<int>(rng() % 3) - 1));
            seq.push_back(p.ub);
            seq.push_back(p.lb);
        }
        // The strict comparison picks the first of several smallest bounds. The swap can still
        // reverse equal ones: with values 2, 2', 1 the first step gives 1, 2', 2, and nothing
        // moves after that. A stable sort would therefore not be a valid reference.
        for (std::size_t i = 0; i + 1 < seq.size(); i++) {
            std::size_t best = i;
            for (std::size_t j = i + 1; j < seq.size(); j++)
                if (refOf(seq[j]) < refOf(seq[best])) best = j;
            std::swap(seq[i], seq[best]);
        }
        store.buildBounds();
        vec<LABoundRef> const& got = store.getBounds(v);
        ASSERT_EQ(static_cast<std::size_t>(got.size()), seq.size());
        for (std::size_t i = 0; i < seq.size(); i++) ASSERT_EQ(got[static_cast<int>(i)], seq[i]) << "round " << round;
    }
}

// Enough records to move the arena several times; values, including GMP
// ones, survive every move.
TEST_F(LABoundStoreTest, ValuesSurviveArenaGrowth) {
    LVRef const v = newVar();
    std::vector<std::pair<LABoundRef, RefValue>> made;
    for (int k = 0; k < 500; k++) {
        // From k = 1 on the numerator no longer fits into 64 bits, so the record owns a GMP number
        // that must survive the move of the arena.
        FastRational r = FastRational(k) * FastRational("99999999999999999999") + FastRational(k, 7);
        Delta value = dv(r, k % 3 - 1);
        // The reference is taken before the value is moved into the store.
        RefValue const want = tallisk::refOf(value);
        BoundT const type = k % 2 ? BoundT::Lower : BoundT::Upper;
        made.push_back({store.allocBound(type, v, std::move(value)), want});
    }
    // Reading starts after the last allocation, so the early references have outlived each growth.
    // They stay valid because they are not pointers into the arena.
    for (std::size_t k = 0; k < made.size(); k++) {
        ASSERT_EQ(refOf(made[k].first), made[k].second) << k;
        ASSERT_EQ(store[made[k].first].getId(), static_cast<int32_t>(k));
    }
}

TEST_F(LABoundStoreTest, ClearReturnsToEmptyAndReleasesRationals) {
    // The pool is shared, so the test compares with its level at the start instead of expecting 0.
    std::size_t const before = FastRational::pool.inUse();
    LVRef const v = newVar();
    for (int k = 0; k < 50; k++)
        store.allocBoundPair(v, dv(FastRational("12345678901234567890123") + k),
                             dv(FastRational("-98765432109876543210") - k, 1));
    store.buildBounds();
    EXPECT_GT(FastRational::pool.inUse(), before);
    store.clear();
    // Clearing has to release the rational of each record; dropping the arena memory alone would
    // leave them counted as in use.
    EXPECT_EQ(FastRational::pool.inUse(), before);
    EXPECT_EQ(store.numBounds(), 0u);
    EXPECT_EQ(store.getBoundInfos().size(), 0);
    // Clearing removes the entries of the variables too, so v needs ensureReadyFor again before it
    // can be used.
    EXPECT_FALSE(store.hasEntryFor(v));
    EXPECT_THROW(store.isUnbounded(v), std::out_of_range);

    // Numbering of bounds starts again from 0 and the store works as new.
    vars.clear();
    LVRef const w = newVar();
    auto const p = store.allocBoundPair(w, dv(1), dv(1, 1));
    // The first reference is 0 again, so allocation restarts at the beginning of the arena.
    EXPECT_EQ(p.ub.x, 0u);
    EXPECT_EQ(store[p.ub].getId(), 0);
    EXPECT_EQ(store[p.lb].getId(), 1);
    store.buildBounds();
    EXPECT_EQ(store.nBounds(w), 2);
}

TEST_F(LABoundStoreTest, DestructionReleasesRationals) {
    std::size_t const before = FastRational::pool.inUse();
    {
        LAVarStore vs;
        LABoundStore s(vs, 16);
        LVRef const v = vs.getNewVar();
        for (int k = 0; k < 20; k++) s.allocBoundPair(v, dv(FastRational("1000000000000000000000") * k + 1), dv(k));
        EXPECT_GT(FastRational::pool.inUse(), before);
    }
    // The inner scope has ended, so the store is destroyed without a clear. Its destructor alone
    // must bring the pool back to the earlier level.
    EXPECT_EQ(FastRational::pool.inUse(), before);
}

} // namespace
} // namespace tallisk
