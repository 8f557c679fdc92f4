// Sorts and sort symbols: the records of the sort store and their arenas, and
// the hash-consing key of a sort.
//
// A sort with n argument sorts takes n + 3 words of the sort arena:
//   word 0      the sort symbol (SSymRef)
//   word 1      sort id, sequential from 0 in creation order
//   word 2      n
//   word 3..n+2 the argument sorts
// A sort symbol takes 3 words of the sort-symbol arena: the slot of its full
// SortSymbol in a side list (which keeps the name valid when the arena moves),
// its arity and its flags.
#pragma once

#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "terms/sorts/SRef.h"

#include <cstdint>
#include <deque>
#include <string>

namespace tallisk {

// A sort constructor: its name, its number of sort arguments and flags.
struct SortSymbol {
    static constexpr uint32_t INTERNAL = 0x1; // created by the logic for itself

    std::string name;
    uint32_t arity; // number of sort arguments
    uint32_t flags; // bit 0: internal

    SortSymbol(std::string name, uint32_t arity, uint32_t flags = 0)
        : name(std::move(name)), arity(arity), flags(flags) {}

    bool isInternal() const { return (flags & INTERNAL) != 0; }
};

// A sort record in place in the sort arena; never built on its own.
class Sort {
    SSymRef sym;   // word 0
    uint32_t id;   // word 1
    uint32_t size; // word 2: number of argument sorts

    friend class SStore;
    SRef* argSorts() { return reinterpret_cast<SRef*>(reinterpret_cast<uint32_t*>(this) + 3); }
    SRef const* argSorts() const { return reinterpret_cast<SRef const*>(reinterpret_cast<uint32_t const*>(this) + 3); }

public:
    Sort() = delete;
    Sort(Sort const&) = delete;
    Sort& operator=(Sort const&) = delete;

    // The sort symbol this sort applies.
    SSymRef getSymRef() const { return sym; }
    // The sort's id, sequential from 0 in its store.
    uint32_t getId() const { return id; }
    // The number of argument sorts.
    uint32_t getSize() const { return size; }
    // The i-th argument sort; i < getSize() is the caller's to respect.
    SRef operator[](unsigned i) const { return argSorts()[i]; }
};

// The arena of sort records, with the next sort id.
class SortAllocator : public RegionAllocator<uint32_t> {
    uint32_t nextId = 0; // id of the next sort created

    friend class SStore;

public:
    explicit SortAllocator(uint32_t startCap) : RegionAllocator<uint32_t>(startCap) {}
    SortAllocator(SortAllocator&& o) : RegionAllocator<uint32_t>(std::move(o)), nextId(o.nextId) {}

    // The record that starts at word r.x; valid until the next allocation.
    Sort& operator[](SRef r) { return *reinterpret_cast<Sort*>(address(r.x)); }
    Sort const& operator[](SRef r) const { return *reinterpret_cast<Sort const*>(address(r.x)); }
    // The id the next sort gets.
    uint32_t getNextId() const { return nextId; }
};

// The arena of sort-symbol records. The full records (which own their names)
// sit in a list with stable addresses; the arena words name their slot.
class SortSymbolAllocator : public RegionAllocator<uint32_t> {
    std::deque<SortSymbol> symbols; // slot k: the k-th stored sort symbol

public:
    explicit SortSymbolAllocator(uint32_t startCap) : RegionAllocator<uint32_t>(startCap) {}
    SortSymbolAllocator(SortSymbolAllocator&&) = default;

    // Stores a copy of symbol as a new record and returns its handle. Throws
    // OutOfMemoryException when the arena cannot grow.
    SSymRef store(SortSymbol const& symbol) {
        uint32_t const slot = static_cast<uint32_t>(symbols.size());
        symbols.push_back(symbol);
        Ref r;
        try {
            r = alloc(3);
        } catch (...) {
            symbols.pop_back();
            throw;
        }
        RegionAllocator<uint32_t>::operator[](r) = slot;
        RegionAllocator<uint32_t>::operator[](r + 1) = symbol.arity;
        RegionAllocator<uint32_t>::operator[](r + 2) = symbol.flags;
        return SSymRef{r};
    }
    // The stored record of r; valid for the life of this arena.
    SortSymbol const& operator[](SSymRef r) const { return symbols[RegionAllocator<uint32_t>::operator[](r.x)]; }
};

// The hash-consing key of a sort: its symbol and its argument sorts (owned).
struct SortKey {
    SSymRef sym;
    vec<SRef> args;

    SortKey(SSymRef sym, vec<SRef>&& args) : sym(sym), args(std::move(args)) {}
    SortKey(SortKey&&) = default;
    SortKey& operator=(SortKey&&) = default;

    // Same symbol and the same arguments in the same order.
    bool operator==(SortKey const& o) const {
        if (sym != o.sym || args.size() != o.args.size()) return false;
        for (int i = 0; i < args.size(); i++)
            if (args[i] != o.args[i]) return false;
        return true;
    }
};

// sym.x plus the sum of the argument handles, wrapping in 32 bits.
struct SortHash {
    uint32_t operator()(SortKey const& k) const {
        uint32_t v = k.sym.x;
        for (int i = 0; i < k.args.size(); i++) v += k.args[i].x;
        return v;
    }
};

} // namespace tallisk
