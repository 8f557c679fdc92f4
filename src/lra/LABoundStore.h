// The bound store of the linear-arithmetic solver.
//
// Every inequality atom gives two bounds on one solver variable: the one that
// holds when the atom is true and the complementary one. Bounds are fixed-size
// records (LABound) carved from a word arena (LABoundAllocator); a bound is
// named by the index of its first word. Strict bounds are stored non-strict
// with an infinitesimal part: x < c is the upper bound (c, -1), x > c the
// lower bound (c, 1).
//
// For each variable the store keeps the list of its bounds sorted by value
// (Delta order, real part first; the kind of a bound plays no part, so an
// upper and a lower bound of equal value are equivalent). Invariant after
// placement: the bound at position i of its variable's list has idx i. The
// model compares these positions to tell whether a new bound is implied by,
// or contradicts, an active one.
#pragma once

#include "foundation/Delta.h"
#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "lra/LARefs.h"
#include "lra/LAVarStore.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace tallisk {

// One bound record in the arena.
class LABound {
    BoundT type; // lower or upper
    int32_t idx; // position in the variable's sorted list; -1 until placed
    int32_t id;  // sequence number among all bounds of the store
    LVRef var;   // the bounded variable
    Delta value; // the bound's value; strict bounds carry a δ part of ±1

    friend class LABoundAllocator;
    friend class LABoundStore;

public:
    LABound(BoundT type, LVRef var, Delta&& value, int32_t id)
        : type(type), idx(-1), id(id), var(var), value(std::move(value)) {}
    LABound(LABound const&) = delete;
    LABound& operator=(LABound const&) = delete;

    BoundT getType() const { return type; }
    bool isUpper() const { return type == BoundT::Upper; }
    bool isLower() const { return type == BoundT::Lower; }
    // The position in the variable's sorted list, -1 before placement.
    int32_t getIdx() const { return idx; }
    // The sequence number: 0, 1, 2, ... in allocation order.
    int32_t getId() const { return id; }
    LVRef getLVRef() const { return var; }
    Delta const& getValue() const { return value; }
};

// The word arena of bound records, with the list of every bound allocated.
class LABoundAllocator : public RegionAllocator<uint32_t> {
    std::vector<LABoundRef> allBounds; // every bound, in allocation order

    // Words per record, even so that every record keeps the 8-byte alignment
    // of the arena's start.
    static constexpr uint32_t recordWords = static_cast<uint32_t>((sizeof(LABound) + 7) / 8 * 2);
    static_assert(alignof(LABound) <= 8, "bound records need more than 8-byte alignment");

    void destroyAll();

public:
    // An empty arena with room for initCap words.
    explicit LABoundAllocator(uint32_t initCap) : RegionAllocator<uint32_t>(initCap) {}
    LABoundAllocator(LABoundAllocator const&) = delete;
    LABoundAllocator& operator=(LABoundAllocator const&) = delete;
    ~LABoundAllocator() { destroyAll(); }

    // A new record (type, v, value) with idx -1 and id = the number of bounds
    // allocated so far. Throws OutOfMemoryException when the arena cannot
    // grow (nothing is allocated then).
    LABoundRef alloc(BoundT type, LVRef v, Delta&& value);

    // The record of r; valid until the next allocation.
    LABound& operator[](LABoundRef r) { return *std::launder(reinterpret_cast<LABound*>(address(r.x))); }
    LABound const& operator[](LABoundRef r) const {
        return *std::launder(reinterpret_cast<LABound const*>(address(r.x)));
    }

    // Every bound in allocation order.
    std::vector<LABoundRef> const& getAllBounds() const { return allBounds; }
    // The number of bounds allocated since construction or the last clear.
    uint32_t getNumBounds() const { return static_cast<uint32_t>(allBounds.size()); }

    // Destroys every record (their big rationals go back to the pool),
    // forgets the list and re-creates the arena empty with its initial
    // capacity. Throws OutOfMemoryException when that capacity cannot be had.
    void clear() override;
};

// Orders bounds by value only (Delta order).
struct bound_lessthan {
    LABoundAllocator const& ba;
    explicit bound_lessthan(LABoundAllocator const& ba) : ba(ba) {}
    bool operator()(LABoundRef a, LABoundRef b) const { return ba[a].getValue() < ba[b].getValue(); }
};

class LABoundStore {
public:
    // The pair of bounds made for one atom, upper first.
    struct BoundInfo {
        LVRef v;
        LABoundRef ub;
        LABoundRef lb;
    };

private:
    vec<BoundInfo> in_bounds;            // every pair ever created (read by buildBounds)
    LABoundAllocator ba;                 // the records
    LAVarStore& lavarStore;              // the solver's variables
    std::vector<vec<LABoundRef>> bounds; // by variable number: its bounds sorted by value

    vec<LABoundRef> const& boundsOf(LVRef v) const { return bounds.at(v.x); }
    std::string boundText(LABoundRef b) const;

public:
    // An empty store whose arena starts with initCap words.
    explicit LABoundStore(LAVarStore& vs, uint32_t initCap = 1024) : ba(initCap), lavarStore(vs) {}
    LABoundStore(LABoundStore const&) = delete;
    LABoundStore& operator=(LABoundStore const&) = delete;

    // Gives v (and every variable numbered below it) an entry, with an empty
    // list for the new ones.
    void ensureReadyFor(LVRef v);

    // A new bound record (see LABoundAllocator::alloc); it is placed in no
    // list yet. Throws OutOfMemoryException.
    LABoundRef allocBound(BoundT type, LVRef v, Delta&& value) { return ba.alloc(type, v, std::move(value)); }
    // Appends a pair to the pending list read by buildBounds.
    void addBoundInfo(BoundInfo const& bi) { in_bounds.push(bi); }
    // The whole creation sequence for one atom: ensureReadyFor(v), the upper
    // bound, the lower bound, and the pair appended to the pending list.
    BoundInfo allocBoundPair(LVRef v, Delta&& upperValue, Delta&& lowerValue);

    // Builds the sorted list of every variable that has a pending pair from
    // all its pairs (ub1, lb1, ub2, lb2, ... sorted by value), replacing the
    // list it had. Throws std::out_of_range, changing nothing, when a pair's
    // variable has no entry.
    void buildBounds();
    // Inserts the pair's upper, then lower bound into v's sorted list; each
    // ends before every bound of equal value. Throws std::out_of_range when v
    // has no entry.
    void updateBound(BoundInfo const& bi);

    // The bound at position i of v's sorted list. Throws std::out_of_range
    // when v has no entry or i is not a position of the list.
    LABoundRef getBoundByIdx(LVRef v, int i) const;
    // v's bounds in sorted order. Throws std::out_of_range when v has no entry.
    vec<LABoundRef> const& getBounds(LVRef v) const { return boundsOf(v); }
    // The number of bounds of v. Throws std::out_of_range when v has no entry.
    int nBounds(LVRef v) const { return boundsOf(v).size(); }
    // True when v has no bound at all. Throws std::out_of_range when v has no
    // entry.
    bool isUnbounded(LVRef v) const { return boundsOf(v).size() == 0; }
    // True when v has an entry in the per-variable table.
    bool hasEntryFor(LVRef v) const { return v.x < bounds.size(); }

    // The record of b; valid until the next allocation.
    LABound& operator[](LABoundRef b) { return ba[b]; }
    LABound const& operator[](LABoundRef b) const { return ba[b]; }

    // The pending list: every pair created since construction or clear.
    vec<BoundInfo> const& getBoundInfos() const { return in_bounds; }
    // The number of bounds allocated since construction or clear.
    uint32_t numBounds() const { return ba.getNumBounds(); }
    // The variable store this store refers to.
    LAVarStore const& getVarStore() const { return lavarStore; }

    // The bound as text, in a string from malloc that the caller frees:
    // "v3 <= 5", "v3 < 5" (upper), "5 <= v3", "5 < v3" (lower); the strict
    // form when the δ part is not zero. Throws std::bad_alloc.
    char* printBound(LABoundRef b) const;
    // Every bound of v in list order as "(text) ", concatenated, in a string
    // from malloc that the caller frees. Throws std::out_of_range when v has
    // no entry, std::bad_alloc.
    char* printBounds(LVRef v) const;

    // Returns the store to its empty state (records, pending list, lists).
    void clear();
};

} // namespace tallisk
