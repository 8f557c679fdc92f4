// Value types of the conflict-driven search: variables, literals, the clause
// record, the clause arena, occurrence lists and the per-variable records.
//
// A literal is one int, 2 * variable + sign (sign 1 = negated), so a
// variable's positive literal sorts right before its negative one and
// literals index per-literal tables directly. A clause lives in a
// ClauseAllocator (an arena of 32-bit words) and is named by the word offset
// of its header:
//   word 0      header: bits 0-1 mark (0 live, 1 deleted, 2 transient),
//               bit 2 learnt, bit 3 has extra word, bit 4 relocated,
//               bits 5-7 glue, bits 8-31 literal count
//   words 1..n  the literals
//   word n+1    only with the extra bit: activity (float) of a learnt
//               clause, abstraction of any other clause
// Once relocated, word 1 holds the forwarding ClauseRef. Literals 0 and 1 are
// the watched ones; a reason clause has its implied literal at position 0.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/Pair.h"
#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "terms/Lbool.h"

#include <cstdint>
#include <iosfwd>

namespace tallisk {

// A SAT variable, numbered from 0 in creation order; -1 means none.
using SatVar = int;
inline constexpr SatVar var_Undef = -1;

// A literal: 2 * variable + sign.
struct Lit {
    int x;
    constexpr bool operator==(Lit p) const { return x == p.x; }
    constexpr bool operator!=(Lit p) const { return x != p.x; }
    constexpr bool operator<(Lit p) const { return x < p.x; }
};

// The literal of v, negated when sign is true.
constexpr Lit mkLit(SatVar v, bool sign = false) { return Lit{v + v + static_cast<int>(sign)}; }
constexpr Lit operator~(Lit p) { return Lit{p.x ^ 1}; }
// Negates p when b is true.
constexpr Lit operator^(Lit p, bool b) { return Lit{p.x ^ static_cast<int>(b)}; }
constexpr bool sign(Lit p) { return (p.x & 1) != 0; }
constexpr SatVar var(Lit p) { return p.x >> 1; }
constexpr int toInt(Lit p) { return p.x; }
constexpr Lit toLit(int i) { return Lit{i}; }

// The undefined literal (its variable reads as -1).
inline constexpr Lit Lit_Undef{-2};
// A second out-of-band literal, the "error" answer of Clause::subsumes.
inline constexpr Lit Lit_Error{-1};

// Literals hash as their integer value.
struct LitHash {
    uint32_t operator()(Lit p) const { return static_cast<uint32_t>(p.x); }
};
// Variables (and other ints) hash as themselves.
struct SatVarHash {
    uint32_t operator()(int v) const { return static_cast<uint32_t>(v); }
};

// Writes "-" for a negated literal, then the variable number.
std::ostream& operator<<(std::ostream& out, Lit p);

// The value of literal p when its variable has value v: v flipped for a
// negative literal; undefined stays undefined.
constexpr lbool litValue(lbool v, Lit p) { return v ^ sign(p); }

// Word offset of a clause in its ClauseAllocator.
using ClauseRef = uint32_t;
// No clause: reason of decisions, assumptions and unassigned variables; key
// of the empty clause in the proof.
inline constexpr ClauseRef ClauseRef_Undef = 0xFFFFFFFFu;
// Reason of a literal the theory implied and has not explained yet.
inline constexpr ClauseRef ClauseRef_Lazy = 0xFFFFFFFEu;
// Whether a reason names a real clause.
constexpr bool isRealClause(ClauseRef r) { return r <= 0xFFFFFFFDu; }

// Reason and decision level of an assigned variable.
struct VarData {
    ClauseRef reason;
    int level;
};
constexpr VarData mkVarData(ClauseRef r, int l) { return VarData{r, l}; }

// A literal deduced by the theory with the decision level at which it was collected.
struct LitLev {
    Lit l;
    int lev;
};

class ClauseAllocator;

// A clause record in place in its arena. Never constructed directly: only
// ClauseAllocator writes records. References and pointers to a record are
// valid until the next allocation in the same arena.
class Clause {
    uint32_t header;

    friend class ClauseAllocator;

    static constexpr uint32_t markMask = 3u;
    static constexpr uint32_t learntBit = 4u;
    static constexpr uint32_t extraBit = 8u;
    static constexpr uint32_t relocBit = 16u;
    static constexpr int glueShift = 5;
    static constexpr int sizeShift = 8;

    uint32_t* word(int i) { return &header + 1 + i; }
    uint32_t const* word(int i) const { return &header + 1 + i; }

public:
    // Largest literal count the 24-bit header field holds.
    static constexpr int maxSize = (1 << 24) - 1;

    Clause(Clause const&) = delete;
    Clause& operator=(Clause const&) = delete;

    int size() const { return static_cast<int>(header >> sizeShift); }
    // 0 live, 1 deleted, 2 transient mark of the simplifying search.
    unsigned mark() const { return header & markMask; }
    void mark(unsigned m) { header = (header & ~markMask) | (m & markMask); }
    bool learnt() const { return (header & learntBit) != 0; }
    bool has_extra() const { return (header & extraBit) != 0; }
    bool reloced() const { return (header & relocBit) != 0; }
    unsigned glue() const { return (header >> glueShift) & 7u; }
    void setGlue(unsigned g) { header = (header & ~(7u << glueShift)) | ((g > 7 ? 7u : g) << glueShift); }

    Lit* begin() { return reinterpret_cast<Lit*>(word(0)); }
    Lit* end() { return begin() + size(); }
    Lit const* begin() const { return reinterpret_cast<Lit const*>(word(0)); }
    Lit const* end() const { return begin() + size(); }
    Lit& operator[](int i) { return begin()[i]; }
    Lit operator[](int i) const { return begin()[i]; }
    Lit last() const { return begin()[size() - 1]; }

    // Activity of a learnt clause (the extra word).
    float& activity() { return *reinterpret_cast<float*>(word(size())); }
    float activity() const { return *reinterpret_cast<float const*>(word(size())); }
    // Abstraction of a clause with an extra word that is not learnt.
    uint32_t abstraction() const { return *word(size()); }
    // Recomputes the abstraction word; a clause without one is left alone.
    void calcAbstraction() {
        if (!has_extra() || learnt()) return;
        *word(size()) = abstractionOf(begin(), size());
    }
    // The bitwise or of 1 << (variable and 31) over n literals.
    static uint32_t abstractionOf(Lit const* lits, int n) {
        uint32_t abs = 0;
        for (int i = 0; i < n; i++) abs |= 1u << (static_cast<uint32_t>(var(lits[i])) & 31u);
        return abs;
    }

    // Forwarding reference of a relocated clause.
    ClauseRef relocation() const { return *word(0); }

    // Drops the last k literals (0 <= k <= size), moving the extra word
    // along; the arena's wasted count is not changed.
    void shrink(int k) {
        if (k <= 0) return;
        int const n = size() - k;
        if (has_extra()) *word(n) = *word(size());
        header = (header & ((1u << sizeShift) - 1)) | (static_cast<uint32_t>(n) << sizeShift);
    }
    void pop() { shrink(1); }

    // Removes literal p (if present), keeping the order of the others, and
    // recomputes the abstraction.
    void strengthen(Lit p) {
        int const n = size();
        int i = 0;
        while (i < n && begin()[i] != p) i++;
        if (i == n) return;
        for (; i + 1 < n; i++) begin()[i] = begin()[i + 1];
        shrink(1);
        calcAbstraction();
    }

    // Subsumption test of this clause against other (both need abstractions):
    // Lit_Error when this clause neither subsumes other nor strengthens it,
    // Lit_Undef when it subsumes other, or the literal l of this clause whose
    // negation occurs in other, when removing ~l from other is allowed.
    Lit subsumes(Clause const& other) const;
};

// The clause arena. keepAbstractions makes clauses that are not learnt carry
// their abstraction word (the simplifying search switches it on).
class ClauseAllocator : public RegionAllocator<uint32_t> {
public:
    bool keepAbstractions = false;

    // An arena with room for start words. Throws OutOfMemoryException.
    explicit ClauseAllocator(uint32_t start = 1024) : RegionAllocator<uint32_t>(start) {}

    // Words taken by a clause of n literals in this arena.
    uint32_t clauseWords(int n, bool learnt) const {
        return 1u + static_cast<uint32_t>(n) + ((learnt || keepAbstractions) ? 1u : 0u);
    }

    // Stores the n literals at lits as a new clause (glue 7, mark 0, activity
    // 0 or the abstraction in the extra word) and returns its reference.
    // Throws OutOfMemoryException when the arena cannot grow or n exceeds
    // Clause::maxSize. lits must not point into this arena.
    ClauseRef alloc(Lit const* lits, int n, bool learnt = false);
    // The same for any container with size() and operator[] over Lit.
    template <class Lits> ClauseRef alloc(Lits const& ps, bool learnt = false) {
        int const n = static_cast<int>(ps.size());
        if (n < 0 || n > Clause::maxSize) throw OutOfMemoryException();
        ClauseRef const r = allocRecord(n, learnt);
        Clause& c = (*this)[r];
        for (int i = 0; i < n; i++) c.begin()[i] = ps[i];
        finishRecord(c);
        return r;
    }

    // Counts the clause's words as wasted; the words stay where they are.
    void free(ClauseRef r) {
        Clause const& c = (*this)[r];
        RegionAllocator<uint32_t>::free(1u + static_cast<uint32_t>(c.size()) + (c.has_extra() ? 1u : 0u));
    }

    // Copies the clause at r into to (once: a relocated clause just forwards)
    // and replaces r by the new reference. Throws OutOfMemoryException.
    void reloc(ClauseRef& r, ClauseAllocator& to);

    Clause& operator[](ClauseRef r) { return *reinterpret_cast<Clause*>(address(r)); }
    Clause const& operator[](ClauseRef r) const { return *reinterpret_cast<Clause const*>(address(r)); }
    Clause* lea(ClauseRef r) { return reinterpret_cast<Clause*>(address(r)); }
    ClauseRef ael(Clause const* c) const { return refOf(reinterpret_cast<uint32_t const*>(c)); }

    // Hands storage, size, capacity, wasted count and keepAbstractions over
    // to to; this arena is left empty.
    void moveTo(ClauseAllocator& to) {
        to.keepAbstractions = keepAbstractions;
        RegionAllocator<uint32_t>::moveTo(to);
    }

private:
    ClauseRef allocRecord(int n, bool learnt);
    void finishRecord(Clause& c);
};

// Lists of entries indexed by a key (Lit or SatVar), with lazy deletion: an
// index marked dirty is compacted (entries the Deleted predicate flags are
// dropped, order kept) when it is cleaned.
inline int occIndex(Lit p) { return toInt(p); }
inline int occIndex(int v) { return v; }

template <class Idx, class Vec, class Deleted> class OccLists {
    vec<Vec> occs;
    vec<char> dirty;
    vec<Idx> dirties;
    Deleted deleted;

public:
    explicit OccLists(Deleted const& d) : deleted(d) {}

    // Makes sure the list of idx exists. Throws OutOfMemoryException.
    void init(Idx const& idx) {
        int const i = occIndex(idx);
        if (i >= occs.size()) {
            occs.growTo(i + 1);
            dirty.growTo(i + 1);
        }
    }
    // Number of lists.
    int size() const { return occs.size(); }
    // Frees every list from n on (and its dirty flag).
    void shrinkTo(int n) {
        if (n >= occs.size()) return;
        occs.shrink(occs.size() - n);
        dirty.shrink(dirty.size() - n);
    }
    Vec& operator[](Idx const& idx) { return occs[occIndex(idx)]; }
    Vec const& operator[](Idx const& idx) const { return occs[occIndex(idx)]; }
    // The list of idx after cleaning it if it is dirty.
    Vec& lookup(Idx const& idx) {
        if (dirty[occIndex(idx)]) clean(idx);
        return occs[occIndex(idx)];
    }
    bool isDirty(Idx const& idx) const { return dirty[occIndex(idx)] != 0; }
    // Marks idx dirty; an index is listed once until it is cleaned.
    void smudge(Idx const& idx) {
        int const i = occIndex(idx);
        if (dirty[i] == 0) {
            dirty[i] = 1;
            dirties.push(idx);
        }
    }
    // Drops the deleted entries of idx's list and clears its dirty flag.
    void clean(Idx const& idx) {
        Vec& v = occs[occIndex(idx)];
        int j = 0;
        for (int i = 0; i < v.size(); i++)
            if (!deleted(v[i])) v[j++] = v[i];
        v.shrink(v.size() - j);
        dirty[occIndex(idx)] = 0;
    }
    // Cleans every listed dirty index (those still existing and still dirty).
    void cleanAll() {
        for (int i = 0; i < dirties.size(); i++) {
            int const k = occIndex(dirties[i]);
            if (k < occs.size() && dirty[k]) clean(dirties[i]);
        }
        dirties.clear();
    }
    // Frees every list.
    void clear(bool dealloc = true) {
        occs.clear(dealloc);
        dirty.clear(dealloc);
        dirties.clear(dealloc);
    }
};

} // namespace tallisk
