// Term records: the layout of a term in the term arena (Pterm), the arena
// (PtermAllocator) and the hash-consing key of an application (PTLKey).
//
// A term with n arguments takes n + 3 words:
//   word 0      header: bits 6-31 the argument count n; bit 0 set once the
//               term is an argument of a key in a table of its store (see
//               PtStore); bit 1 set on the term of a constant symbol (a
//               numeral, in practice; see Logic::isConstant); bits 2-5
//               written 0
//   word 1      term id, sequential from 0 in creation order within a store
//   word 2      the function symbol (SymRef)
//   word 3..n+2 the arguments (PTRef), in order
// A PTRef is the index of word 0; a Pterm& is valid only until the next
// allocation in the same arena. A term's sort is its symbol's return sort.
#pragma once

#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "terms/SymRef.h"
#include "terms/pterms/PTRef.h"

#include <cstdint>

namespace tallisk {

class Pterm {
    uint32_t header; // argument count << 6 | constant flag << 1 | key-argument flag
    uint32_t id;     // term id
    SymRef sym;      // word 2
    // word 3 on: the arguments

    friend class PtStore;
    PTRef* args() { return reinterpret_cast<PTRef*>(reinterpret_cast<uint32_t*>(this) + 3); }
    PTRef const* args() const { return reinterpret_cast<PTRef const*>(reinterpret_cast<uint32_t const*>(this) + 3); }
    void markKeyArg() { header |= 1u; }
    bool isKeyArg() const { return (header & 1u) != 0; }
    void markConstant() { header |= 2u; }

public:
    Pterm() = delete;
    Pterm(Pterm const&) = delete;
    Pterm& operator=(Pterm const&) = delete;

    // The largest argument count the header can hold.
    static constexpr uint32_t maxArgs = (1u << 26) - 1;

    // The number of arguments.
    int size() const { return static_cast<int>(header >> 6); }
    // The i-th argument; 0 <= i < size() is the caller's to respect.
    PTRef operator[](int i) const { return args()[i]; }
    PTRef& operator[](int i) { return args()[i]; }
    // The function symbol.
    SymRef symb() const { return sym; }
    // The term id.
    uint32_t getId() const { return id; }
    // Whether the term's symbol is a constant of its logic (the logic marks
    // it, and the store only keeps the flag).
    bool isConstant() const { return (header & 2u) != 0; }
    // The arguments in order.
    PTRef const* begin() const { return args(); }
    PTRef const* end() const { return args() + size(); }
};

// The arena of term records, with the next term id.
class PtermAllocator : public RegionAllocator<uint32_t> {
    uint32_t nextId = 0; // id of the next term created

    friend class PtStore;

public:
    explicit PtermAllocator(uint32_t startCap) : RegionAllocator<uint32_t>(startCap) {}
    PtermAllocator(PtermAllocator&& o) : RegionAllocator<uint32_t>(std::move(o)), nextId(o.nextId) {}

    // The record that starts at word r.x; valid until the next allocation.
    Pterm& operator[](PTRef r) { return *reinterpret_cast<Pterm*>(address(r.x)); }
    Pterm const& operator[](PTRef r) const { return *reinterpret_cast<Pterm const*>(address(r.x)); }
    // The id the next term gets.
    uint32_t getNextId() const { return nextId; }
};

// The hash-consing key of an application: its symbol and arguments (owned).
struct PTLKey {
    SymRef sym;
    vec<PTRef> args;

    PTLKey() : sym(SymRef::Undef) {}
    PTLKey(SymRef sym, vec<PTRef>&& args) : sym(sym), args(std::move(args)) {}
    PTLKey(PTLKey&&) = default;
    PTLKey& operator=(PTLKey&&) = default;

    // Same symbol and the same arguments in the same order.
    bool operator==(PTLKey const& o) const {
        if (sym != o.sym || args.size() != o.args.size()) return false;
        for (int i = 0; i < args.size(); i++)
            if (args[i] != o.args[i]) return false;
        return true;
    }
};

// sym.x plus the sum of the argument handles, wrapping in 32 bits; so
// permutations of the same arguments hash alike.
struct PTLHash {
    uint32_t operator()(PTLKey const& k) const {
        uint32_t v = k.sym.x;
        for (int i = 0; i < k.args.size(); i++) v += k.args[i].x;
        return v;
    }
};

} // namespace tallisk
