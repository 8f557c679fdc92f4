/*
 * Unit tests for the low-level parts of the SAT engine: literal encoding, the clause arena,
 * occurrence lists and the two variable heaps. Clauses are reached through references into an
 * arena, so the clause and occurrence-list tests set marks or strengthen through the arena and
 * then read the effect back. The heap tests run seeded random operations and compare with a
 * membership array or with a second heap driven by the same calls. Both heaps order variables by
 * an activity array that the test owns and changes, so a change to a queued variable has to be
 * followed by the matching heap call.
 */
#include "sat/SolverTypes.h"
#include "sat/ActivityHeap.h"
#include "sat/VarHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

namespace tallisk {
namespace {

// A literal's code is twice its variable plus one if negated, so variable 5 negated is 2 * 5 + 1 =
// 11. Ordering follows the codes: variable 4 gives 8 and 9, before 10 for variable 5, which keeps
// the two signs of a variable adjacent.
TEST(LitTest, EncodingAndPrinting) {
    EXPECT_EQ(toInt(mkLit(0)), 0);
    EXPECT_EQ(toInt(mkLit(0, true)), 1);
    EXPECT_EQ(toInt(mkLit(5, true)), 11);
    EXPECT_EQ(var(Lit_Undef), -1);
    EXPECT_EQ(~mkLit(3), mkLit(3, true));
    EXPECT_TRUE(mkLit(4) < mkLit(4, true));
    EXPECT_TRUE(mkLit(4, true) < mkLit(5));
    std::ostringstream a, b;
    a << toLit(11);
    b << toLit(10);
    EXPECT_EQ(a.str(), "-5");
    EXPECT_EQ(b.str(), "5");
    // The value of a literal is its variable's value flipped by the sign.
    EXPECT_EQ(litValue(l_True, mkLit(1)), l_True);
    EXPECT_EQ(litValue(l_True, mkLit(1, true)), l_False);
    EXPECT_EQ(litValue(l_False, mkLit(1, true)), l_True);
    EXPECT_TRUE(litValue(l_Undef, mkLit(1, true)).isUndef());
}

TEST(ClauseAllocatorTest, LayoutAndWaste) {
    ClauseAllocator ca(16);
    // Variable 33 is there to wrap around the 32-bit abstraction: 33 mod 32 = 1, so the mask
    // checked below is binary 111.
    vec<Lit> ps{mkLit(0), mkLit(33, true), mkLit(2)};
    ClauseRef const a = ca.alloc(ps, false);
    EXPECT_EQ(ca.size(), 4u); // header + 3 literals
    ClauseRef const b = ca.alloc(ps, true);
    EXPECT_EQ(ca.size(), 9u); // + header, 3 literals, activity
    EXPECT_EQ(ca[a].glue(), 7u);
    EXPECT_FALSE(ca[a].learnt());
    EXPECT_FALSE(ca[a].has_extra());
    EXPECT_TRUE(ca[b].learnt());
    EXPECT_TRUE(ca[b].has_extra());
    EXPECT_EQ(ca[b].activity(), 0.0f);
    EXPECT_EQ(ca[b].size(), 3);
    EXPECT_EQ(ca[b][1], mkLit(33, true));
    // Freeing adds the clause's full footprint to the waste count, extra word included: 4 words
    // for a, then 5 for b, 9 in total.
    ca.free(a);
    EXPECT_EQ(ca.wasted(), 4u);
    ca.free(b);
    EXPECT_EQ(ca.wasted(), 9u);

    // The switch is read when a clause is allocated. Clause a, made before it was set, has no
    // extra word, while the original clause c gets one for its abstraction.
    ca.keepAbstractions = true;
    ClauseRef const c = ca.alloc(ps, false);
    EXPECT_TRUE(ca[c].has_extra());
    // Variables 0, 33 and 2 give bits 0, 1 and 2.
    EXPECT_EQ(ca[c].abstraction(), 0x7u);
    ClauseRef const e = ca.alloc(vec<Lit>{}, false);
    EXPECT_EQ(ca[e].size(), 0);
    EXPECT_EQ(ca[e].abstraction(), 0u);
}

TEST(ClauseAllocatorTest, RelocationForwardsAndCopiesOnce) {
    ClauseAllocator from(8), to(8);
    vec<Lit> ps{mkLit(1), mkLit(2, true), mkLit(7)};
    // The filler moves the next clause away from the start of the source arena, so its reference
    // differs between the arenas and a stale one would read the wrong place in the target.
    ClauseRef const filler = from.alloc(ps, false);
    (void)filler;
    ClauseRef r = from.alloc(ps, true);
    // Distinctive values in the header and extra word, so that a field lost in the copy shows up.
    // 3.5 is exact in a float, which allows the equality check later.
    from[r].setGlue(2);
    from[r].activity() = 3.5f;
    from[r].mark(2);
    // A second reference to the same clause, as a watcher and a reason might hold. The first reloc
    // copies the clause and leaves a forward behind; the second must follow it, giving the same
    // new reference without growing the target.
    ClauseRef r2 = r;
    from.reloc(r, to);
    uint32_t const sizeAfterFirst = to.size();
    from.reloc(r2, to);
    EXPECT_EQ(r, r2);
    EXPECT_EQ(to.size(), sizeAfterFirst);
    EXPECT_EQ(to[r].glue(), 2u);
    EXPECT_EQ(to[r].activity(), 3.5f);
    EXPECT_EQ(to[r].mark(), 2u);
    EXPECT_EQ(to[r][2], mkLit(7));
    EXPECT_FALSE(to[r].reloced());

    // An original clause gains or loses its abstraction by the target's rule.
    to.keepAbstractions = true;
    ClauseRef o = from.alloc(ps, false);
    from.reloc(o, to);
    EXPECT_TRUE(to[o].has_extra());
    EXPECT_EQ(to[o].abstraction(), Clause::abstractionOf(to[o].begin(), 3));
}

TEST(ClauseTest, StrengthenShrinkAndSubsumes) {
    ClauseAllocator ca(64);
    ca.keepAbstractions = true;
    ClauseRef const c = ca.alloc(vec<Lit>{mkLit(1), mkLit(2)}, false);
    ClauseRef const d = ca.alloc(vec<Lit>{mkLit(1), mkLit(2, true), mkLit(3)}, false);
    ClauseRef const e = ca.alloc(vec<Lit>{mkLit(1), mkLit(2), mkLit(4)}, false);
    ClauseRef const f = ca.alloc(vec<Lit>{mkLit(5), mkLit(6)}, false);
    // Three kinds of result: Lit_Undef means plain subsumption, Lit_Error means none, and a
    // literal means the clauses clash in just that one. It is returned as it stands in the
    // subsuming clause, so its negation is what can be struck from the other clause, as done
    // below.
    EXPECT_EQ(ca[c].subsumes(ca[d]), mkLit(2));
    EXPECT_EQ(ca[c].subsumes(ca[e]), Lit_Undef);
    EXPECT_EQ(ca[c].subsumes(ca[f]), Lit_Error);
    EXPECT_EQ(ca[d].subsumes(ca[c]), Lit_Error); // longer never subsumes shorter
    // Strengthening has to recompute the abstraction as well as close the gap: variables 1 and 3
    // remain, and a leftover bit 2 would claim a variable the clause no longer has.
    ca[d].strengthen(mkLit(2, true));
    EXPECT_EQ(ca[d].size(), 2);
    EXPECT_EQ(ca[d][1], mkLit(3));
    EXPECT_EQ(ca[d].abstraction(), (1u << 1) | (1u << 3));
}

// Tells the occurrence lists which entries are dead: those whose clause has mark 1. It looks the
// mark up through the arena at cleaning time, so marks set after construction count.
struct Pred {
    ClauseAllocator const* ca;
    bool operator()(ClauseRef r) const { return (*ca)[r].mark() == 1; }
};

TEST(OccListsTest, CleaningDropsDeletedEntriesOnce) {
    ClauseAllocator ca(64);
    OccLists<int, vec<ClauseRef>, Pred> occ(Pred{&ca});
    // The argument is the highest index in use, not a count: list 3 is valid after this.
    occ.init(3);
    ClauseRef const a = ca.alloc(vec<Lit>{mkLit(1)}, false);
    ClauseRef const b = ca.alloc(vec<Lit>{mkLit(2)}, false);
    occ[3].push(a);
    occ[3].push(b);
    occ[3].push(a);
    ca[a].mark(1);
    occ.smudge(3);
    // Smudging twice must be harmless, and both entries of a must go in the one cleaning.
    occ.smudge(3);
    EXPECT_TRUE(occ.isDirty(3));
    occ.cleanAll();
    EXPECT_FALSE(occ.isDirty(3));
    ASSERT_EQ(occ[3].size(), 1);
    EXPECT_EQ(occ[3][0], b);
    ca[b].mark(1);
    occ.smudge(3);
    // lookup cleans a dirty list before returning it, so no cleanAll is needed here; operator[] is
    // the plain access.
    EXPECT_EQ(occ.lookup(3).size(), 0);
    EXPECT_FALSE(occ.isDirty(3));
}

// The heap against a reference: repeated removal gives non-increasing
// activities, whatever mix of insertions, bumps, removals and filters came first.
TEST(VarHeapTest, MatchesReferenceOrder) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; round++) {
        int const n = 1 + static_cast<int>(rng() % 60);
        vec<double> act;
        for (int i = 0; i < n; i++) act.push(static_cast<double>(rng() % 20));
        // Strictly greater, so the highest activity comes first and equal ones compare false both
        // ways. It holds a reference, so the heap sees bumps to act at once.
        struct Before {
            vec<double> const& a;
            bool operator()(int x, int y) const { return a[x] > a[y]; }
        };
        VarHeap<Before> h(Before{act});
        std::vector<bool> in(n, false);
        for (int step = 0; step < 200; step++) {
            int const v = static_cast<int>(rng() % n);
            switch (rng() % 4) {
            case 0:
                if (!h.inHeap(v)) h.insert(v), in[v] = true;
                break;
            case 1:
                // The activity must be raised before increase, which restores the order from the
                // new value.
                if (h.inHeap(v)) act[v] += 5, h.increase(v);
                break;
            case 2:
                // Called without an inHeap check on purpose: removing an absent variable must do
                // nothing.
                h.remove(v), in[v] = false;
                break;
            case 3:
                if (step % 50 == 0) {
                    // The predicate selects what to drop, not what to keep.
                    h.filter([](int x) { return x % 3 == 0; });
                    for (int x = 0; x < n; x++)
                        if (x % 3 == 0) in[x] = false;
                }
                break;
            }
        }
        int count = 0;
        for (int x = 0; x < n; x++) {
            EXPECT_EQ(h.inHeap(x), in[x]);
            count += in[x];
        }
        EXPECT_EQ(h.size(), count);
        // Above any reachable activity: at most 19 + 200 * 5 = 1019.
        double last = 1e300;
        while (!h.empty()) {
            int const x = h.removeTop();
            EXPECT_TRUE(in[x]);
            // Clearing the flag makes a variable that comes out twice fail the check above.
            in[x] = false;
            EXPECT_LE(act[x], last);
            last = act[x];
        }
    }
}

// The decision heap keeps activities beside its entries; it must make the
// very same moves as the plain heap over the activity array, ties included,
// so every position is compared after every operation (bumps, rescaling,
// removals at a position, filters, builds).
TEST(ActivityHeapTest, MovesLikeThePlainHeapInLockstep) {
    std::mt19937 rng(11);
    struct Before {
        vec<double> const& a;
        bool operator()(int x, int y) const { return a[x] > a[y]; }
    };
    for (int round = 0; round < 60; round++) {
        int const n = 1 + static_cast<int>(rng() % 80);
        vec<double> act;
        // Few distinct values, so ties are common.
        for (int i = 0; i < n; i++) act.push(static_cast<double>(rng() % 6));
        VarHeap<Before> plain(Before{act});
        ActivityHeap keyed(act);
        // A failed ASSERT leaves only this lambda, so the loop checks HasFatalFailure after each
        // call to stop the test.
        auto same = [&]() {
            ASSERT_EQ(plain.size(), keyed.size());
            for (int i = 0; i < plain.size(); i++) ASSERT_EQ(plain[i], keyed[i]) << "position " << i;
            for (int x = 0; x < n; x++) ASSERT_EQ(plain.inHeap(x), keyed.inHeap(x));
        };
        for (int step = 0; step < 400; step++) {
            int const v = static_cast<int>(rng() % n);
            switch (rng() % 8) {
            case 0:
            case 1:
                if (!plain.inHeap(v)) plain.insert(v), keyed.insert(v);
                break;
            case 2:
                // A bump; a variable outside the heap gets its new key when
                // it is inserted again.
                act[v] += static_cast<double>(rng() % 3);
                if (plain.inHeap(v)) plain.increase(v), keyed.increase(v);
                break;
            case 3:
                plain.remove(v), keyed.remove(v);
                break;
            case 4:
                if (!plain.empty()) {
                    ASSERT_EQ(plain.removeTop(), keyed.removeTop());
                }
                break;
            case 5:
                if (plain.size() > 0) {
                    int const i = static_cast<int>(rng() % static_cast<unsigned>(plain.size()));
                    // Takes a heap position, not a variable, so i is drawn below the current size.
                    plain.removeAtSinking(i), keyed.removeAtSinking(i);
                }
                break;
            case 6:
                if (step % 40 == 0) {
                    // Rescaling: the same factor on every activity.
                    for (int x = 0; x < n; x++) act[x] *= 0.5;
                    // Halving keeps the order and the ties, so no entry moves, but the keys stored
                    // in this heap must be refreshed. The plain heap reads act directly and needs
                    // no call.
                    keyed.rekey();
                } else if (step % 40 == 1) {
                    // Drawn once, so that both heaps filter by the same divisor.
                    unsigned const m = 2 + rng() % 3;
                    plain.filter([m](int x) { return x % static_cast<int>(m) == 0; });
                    keyed.filter([m](int x) { return x % static_cast<int>(m) == 0; });
                }
                break;
            case 7:
                if (step % 100 == 7) {
                    vec<int> vs;
                    // Descending order, so the list handed to build is not already in variable
                    // order.
                    for (int x = n - 1; x >= 0; x--)
                        if (rng() % 2 == 0) vs.push(x);
                    plain.build(vs), keyed.build(vs);
                }
                break;
            }
            same();
            if (HasFatalFailure()) return;
        }
        while (!plain.empty()) ASSERT_EQ(plain.removeTop(), keyed.removeTop());
        EXPECT_TRUE(keyed.empty());
    }
}

TEST(VarHeapTest, BuildKeepsTiesInListOrderAtTheTop) {
    vec<double> act{1.0, 1.0, 1.0, 2.0};
    struct Before {
        vec<double> const& a;
        bool operator()(int x, int y) const { return a[x] > a[y]; }
    };
    VarHeap<Before> h(Before{act});
    vec<int> vs{0, 1, 2, 3};
    // Variable 3 has the highest activity but is last in the list, so build has to bring it to the
    // top.
    h.build(vs);
    EXPECT_EQ(h.removeTop(), 3);
    EXPECT_EQ(h.size(), 3);
    // Clearing must also reset membership: variable 0 was never removed, yet inHeap must deny it
    // afterwards.
    h.clear();
    EXPECT_TRUE(h.empty());
    EXPECT_FALSE(h.inHeap(0));
}

} // namespace
} // namespace tallisk
