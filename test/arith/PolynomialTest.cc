// Sorted sparse polynomials: insertion order, removal, merge with callbacks
// and the shrink rule, then seeded random merges against a GMP reference, and
// substitutions against removal followed by a merge.
#include "arith/Polynomial.h"

#include "terms/pterms/PTRef.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using Poly = PolynomialT<PTRef>;

PTRef v(uint32_t x) { return PTRef{x}; }

// The polynomial as "var:coeff" items in storage order.
std::string show(Poly const& p) {
    std::string s;
    for (auto const& t : p) s += (s.empty() ? "" : " ") + std::to_string(t.var.x) + ":" + t.coeff.get_str();
    return s;
}

Poly make(std::vector<std::pair<uint32_t, int>> const& terms) {
    Poly p;
    for (auto [x, c] : terms) p.addTerm(v(x), FastRational(c));
    return p;
}

TEST(Polynomial, AddTermKeepsUnsignedOrder) {
    Poly p;
    p.addTerm(v(20), FastRational(1));
    p.addTerm(PTRef::Undef, FastRational(5));
    p.addTerm(v(10), FastRational(2));
    EXPECT_EQ(show(p), "10:2 20:1 2147483647:5");
    // An equal variable is not merged: the new term lands after the old one.
    p.addTerm(v(10), FastRational(7));
    EXPECT_EQ(show(p), "10:2 10:7 20:1 2147483647:5");

    // A plain index type orders by its unsigned value too.
    PolynomialT<uint32_t> q;
    q.addTerm(0x80000000u, FastRational(1));
    q.addTerm(3u, FastRational(2));
    EXPECT_EQ(q[0].var, 3u);
    EXPECT_EQ(q[1].var, 0x80000000u);
}

TEST(Polynomial, RemoveVar) {
    Poly p = make({{4, 3}, {8, -2}});
    EXPECT_EQ(p.removeVar(v(4)), FastRational(3));
    EXPECT_EQ(show(p), "8:-2");
    EXPECT_EQ(p.removeVar(v(8)), FastRational(-2));
    EXPECT_TRUE(p.empty());
    EXPECT_THROW(p.removeVar(v(8)), InternalException);
}

struct Calls {
    std::vector<uint32_t> added, removed;
};

TEST(Polynomial, MergeCases) {
    std::vector<Poly::Term> storage;
    // 2x + 3y merged with 2 * (-x + z): 3y + 2z; x leaves, z enters.
    {
        uint32_t const x = 10, y = 20, z = 30;
        Poly p = make({{x, 2}, {y, 3}});
        Poly const o = make({{x, -1}, {z, 1}});
        Calls calls;
        p.merge(
            o, FastRational(2), storage, [&](PTRef t) { calls.added.push_back(t.x); },
            [&](PTRef t) { calls.removed.push_back(t.x); });
        EXPECT_EQ(show(p), "20:3 30:2");
        EXPECT_EQ(calls.added, std::vector<uint32_t>{z});
        EXPECT_EQ(calls.removed, std::vector<uint32_t>{x});
    }
    // Empty other: nothing changes, no callback.
    {
        Poly p = make({{1, 1}, {2, 2}});
        Calls calls;
        p.merge(
            Poly(), FastRational(5), storage, [&](PTRef t) { calls.added.push_back(t.x); },
            [&](PTRef t) { calls.removed.push_back(t.x); });
        EXPECT_EQ(show(p), "1:1 2:2");
        EXPECT_TRUE(calls.added.empty() && calls.removed.empty());
    }
    // Empty this: c * other, every variable added.
    {
        Poly p;
        Calls calls;
        p.merge(
            make({{1, 1}, {2, -3}}), FastRational(-2), storage, [&](PTRef t) { calls.added.push_back(t.x); },
            [&](PTRef t) { calls.removed.push_back(t.x); });
        EXPECT_EQ(show(p), "1:-2 2:6");
        EXPECT_EQ(calls.added, (std::vector<uint32_t>{1, 2}));
        EXPECT_TRUE(calls.removed.empty());
    }
    // Everything cancels; the default callbacks do nothing.
    {
        Poly p = make({{1, 2}, {2, 4}});
        p.merge(make({{1, 1}, {2, 2}}), FastRational(-2), storage);
        EXPECT_TRUE(p.empty());
    }
    // Plain function pointers as callbacks.
    {
        static int addedCount = 0;
        Poly p = make({{1, 1}});
        p.merge(
            make({{2, 1}, {3, 1}}), FastRational(1), storage, +[](PTRef) { addedCount++; }, &Poly::noChange);
        EXPECT_EQ(addedCount, 2);
    }
}

TEST(Polynomial, MergeShrinkRule) {
    std::vector<Poly::Term> storage;
    Poly ten;
    for (uint32_t k = 0; k < 10; k++) ten.addTerm(v(k), FastRational(1));
    Poly cancelSix;
    for (uint32_t k = 0; k < 6; k++) cancelSix.addTerm(v(k), FastRational(-1));
    Poly p = make({});
    p.merge(ten, FastRational(1), storage);
    ASSERT_EQ(p.size(), 10u);
    // Keeps 4 of 10: a new vector of exactly 4 terms.
    p.merge(cancelSix, FastRational(1), storage);
    EXPECT_EQ(p.size(), 4u);
    EXPECT_EQ(p.terms().capacity(), 4u);
    EXPECT_EQ(show(p), "6:1 7:1 8:1 9:1");

    // Keeps 5 of 10: the vector stays.
    Poly q;
    q.merge(ten, FastRational(1), storage);
    Poly cancelFive;
    for (uint32_t k = 0; k < 5; k++) cancelFive.addTerm(v(2 * k), FastRational(-1));
    Poly::Term const* before = q.terms().data();
    q.merge(cancelFive, FastRational(1), storage);
    EXPECT_EQ(q.size(), 5u);
    EXPECT_EQ(q.terms().data(), before);
    EXPECT_EQ(show(q), "1:1 3:1 5:1 7:1 9:1");
}

// Random merges, with coefficients that leave the machine-word range, against
// a map of GMP rationals; the sorted, duplicate-free, zero-free invariant and
// the callbacks are checked every time.
TEST(Polynomial, RandomMergesAgainstReference) {
    std::mt19937 rng(77);
    std::vector<Poly::Term> storage;
    auto randomCoeff = [&](bool big) {
        long n = static_cast<long>(rng() % 7) - 3;
        if (n == 0) n = 1;
        if (big) n *= 1000000007L;
        return FastRational(n) / FastRational(1 + rng() % 3);
    };
    auto toMpq = [](FastRational const& f) { return mpq_class(f.get_str()); };

    for (int trial = 0; trial < 200; trial++) {
        Poly p;
        std::map<uint32_t, mpq_class> ref;
        for (int step = 0; step < 8; step++) {
            Poly o;
            std::map<uint32_t, mpq_class> oref;
            for (uint32_t x = 0; x < 12; x++) {
                if (rng() % 3 != 0) continue;
                uint32_t const var = x == 11 ? 0x7fffffffu : x * 1000u;
                FastRational const c = randomCoeff(rng() % 4 == 0);
                o.addTerm(v(var), c);
                oref[var] = toMpq(c);
            }
            FastRational const factor = rng() % 5 == 0 ? FastRational(-1) : randomCoeff(false);
            std::map<uint32_t, mpq_class> expected = ref;
            std::vector<uint32_t> expAdded, expRemoved;
            for (auto const& [x, c] : oref) {
                mpq_class const sum = (expected.count(x) ? expected[x] : mpq_class(0)) + c * toMpq(factor);
                if (!expected.count(x)) expAdded.push_back(x);
                if (sum == 0) {
                    if (expected.count(x)) expRemoved.push_back(x);
                    expected.erase(x);
                } else {
                    expected[x] = sum;
                }
            }
            std::vector<uint32_t> added, removed;
            p.merge(
                o, factor, storage, [&](PTRef t) { added.push_back(t.x); }, [&](PTRef t) { removed.push_back(t.x); });
            ref = expected;
            ASSERT_EQ(added, expAdded);
            ASSERT_EQ(removed, expRemoved);
            ASSERT_EQ(p.size(), ref.size());
            std::size_t k = 0;
            for (auto const& [x, c] : ref) {
                EXPECT_EQ(p[k].var.x, x);
                EXPECT_EQ(toMpq(p[k].coeff), c);
                EXPECT_FALSE(p[k].coeff.isZero());
                k++;
            }
            // Cancel the merged polynomial against a copy once in a while.
            if (rng() % 6 == 0) {
                Poly copy;
                for (auto const& t : p) copy.addTerm(t.var, t.coeff);
                p.merge(copy, FastRational(-1), storage);
                ASSERT_TRUE(p.empty());
                ref.clear();
            }
        }
    }
}

// substitute(x, o) is removeVar(x) then merge(o, c): the same terms in the
// same order, the same callbacks with the same terms (tags set by the added
// callback stay), whatever the position of x and the overlap with o, with
// coefficients past the word form too; a variable not there throws.
TEST(Polynomial, SubstituteIsRemoveThenMerge) {
    std::mt19937 rng(2027);
    std::vector<Poly::Term> storage, scratch;
    auto coeff = [&] {
        long n = static_cast<long>(rng() % 9) - 4;
        if (n == 0) n = 2;
        if (rng() % 3 == 0) n *= 4000000007L;
        return FastRational(n) / FastRational(1 + rng() % 4);
    };
    for (int trial = 0; trial < 400; trial++) {
        Poly p, o;
        uint32_t const x = 1 + rng() % 10;
        p.addTerm(v(x), coeff());
        for (uint32_t y = 0; y < 12; y++) {
            if (y != x && rng() % 2 == 0) p.addTerm(v(y), coeff());
            if (y != x && rng() % 2 == 0) o.addTerm(v(y), coeff());
        }
        // Some terms of o cancel terms of p exactly.
        auto find = [](Poly const& r, uint32_t y) -> Poly::Term const* {
            for (auto const& t : r)
                if (t.var.x == y) return &t;
            return nullptr;
        };
        FastRational const c = find(p, x)->coeff;
        for (auto const& t : p)
            if (t.var != v(x) && rng() % 4 == 0 && find(o, t.var.x) == nullptr) o.addTerm(t.var, -t.coeff / c);
        Poly q;
        for (auto const& t : p) q.addTerm(t.var, t.coeff);

        std::vector<std::string> events, expected;
        uint32_t tag = 0;
        auto added = [&](std::vector<std::string>& log) {
            return [&log, &tag](Poly::Term& t) {
                log.push_back("+" + std::to_string(t.var.x) + ":" + t.coeff.get_str());
                t.tag = ++tag;
            };
        };
        auto removed = [](std::vector<std::string>& log) {
            return [&log](Poly::Term& t) { log.push_back("-" + std::to_string(t.var.x)); };
        };
        FastRational const k = q.removeVar(v(x));
        tag = 0;
        q.merge(o, k, scratch, added(expected), removed(expected));
        tag = 0;
        p.substitute(v(x), o, storage, added(events), removed(events));
        ASSERT_EQ(events, expected);
        ASSERT_EQ(show(p), show(q));
        for (std::size_t i = 0; i < p.size(); i++) EXPECT_EQ(p[i].tag, q[i].tag);
    }
    Poly p = make({{1, 2}, {3, 4}});
    EXPECT_THROW(p.substitute(v(2), make({{5, 1}}), storage), InternalException);
    EXPECT_EQ(show(p), "1:2 3:4");
}

} // namespace
} // namespace tallisk
