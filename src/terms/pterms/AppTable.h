// AppTable: a hash-consing table of the term store, from (symbol, argument
// list) keys to PTRef values.
//
// Open addressing with linear probing over a power-of-two array of slots
// (at most three quarters full). A slot holds a 31-bit hash of its key and a
// reference to it:
//   - flag clear: the reference is a term whose own record (symbol and
//     arguments) is the key, and that term is the value. Every term the logic
//     creates is entered this way, so its key costs no memory of its own;
//   - flag set (bit 31 of the hash word): the reference is the offset of a
//     copied entry [value, symbol, n, arguments...] in the side-key words,
//     for a key whose value is some other handle.
// The reference of an empty slot is all ones (no record starts there).
// The hash mixes the symbol and every argument in order, so permuted
// arguments and keys with equal handle sums land apart.
// A new term entered by insertOwn waits in a short list of pending entries
// while its slot is being loaded (a prefetch), and enters the slots once the
// list is full: the slot of a new key is a cache miss in a large table, and
// the store goes on building terms meanwhile. Lookups read the pending list
// too.
// Invariant: term records that back keys are never changed (the store never
// rewrites a record in place).
#pragma once

#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/Pterm.h"

#include <cstdint>
#include <vector>

namespace tallisk {

class AppTable {
public:
    // Empty; the slots are allocated at the first insertion.
    AppTable() = default;
    // Takes over other's slots and keys; other is left empty.
    AppTable(AppTable&& other) noexcept;
    AppTable& operator=(AppTable&& other) noexcept;
    AppTable(AppTable const&) = delete;
    AppTable& operator=(AppTable const&) = delete;
    ~AppTable();

    // The 31-bit hash of a key.
    static uint32_t hashOf(SymRef sym, PTRef const* args, int n);

    // Whether key is present; the value goes to out when it is.
    bool find(PtermAllocator const& pta, PTLKey const& key, PTRef& out) const;
    // The same for the key (sym, args[0 .. n)), without a key object.
    bool find(PtermAllocator const& pta, SymRef sym, PTRef const* args, int n, PTRef& out) const {
        return find(pta, hashOf(sym, args, n), sym, args, n, out);
    }
    // The same for a key whose hash h (hashOf) is known.
    bool find(PtermAllocator const& pta, uint32_t h, SymRef sym, PTRef const* args, int n, PTRef& out) const;
    // Asks the processor to load the first slot a key of hash h probes, for
    // a lookup some steps later (a new key's probe is a cache miss).
    void prefetch(uint32_t h) const {
        if (slots != nullptr) __builtin_prefetch(slots + (h & mask));
    }
    // Sets the value of key, inserting the key when absent. ownRecord tells
    // that value is a term of pta whose record is exactly key (the key is
    // then not copied). Throws OutOfMemoryException, changing nothing, when
    // the table cannot grow.
    void set(PtermAllocator const& pta, PTLKey const& key, PTRef value, bool ownRecord);

    // Enters the term t of pta, whose record is a key not present yet, with
    // itself as the value. Throws OutOfMemoryException, changing nothing,
    // when the table cannot grow.
    void insertOwn(PtermAllocator const& pta, PTRef t);
    // The same for a term whose key has hash h (hashOf).
    void insertOwn(PTRef t, uint32_t h);

    // The number of keys.
    uint32_t size() const { return count + static_cast<uint32_t>(npending); }
    // Bytes held by the slots and the copied keys.
    uint64_t bytes() const;
    // Drops every key and the memory.
    void clear();

    // One slot of the table (public only for the allocator).
    struct Slot {
        uint32_t hash; // 31-bit hash; bit 31 set: ref is a side-key offset
        uint32_t ref;  // the term, the side-key offset, or emptyRef
    };

private:
    static constexpr uint32_t emptyRef = 0xffffffffu;
    static constexpr uint32_t sideFlag = 0x80000000u;

    static constexpr int maxPending = 16;

    Slot* slots = nullptr;
    uint32_t mask = 0;        // slot count - 1; the slot count is 0 or a power of two
    uint32_t count = 0;       // keys in the slots
    vec<uint32_t> side;       // copied entries: value, symbol, n, arguments
    Slot pending[maxPending]; // own-record keys not in the slots yet
    int npending = 0;

    // The slot count (0 before the first key).
    uint64_t slotCount() const { return slots == nullptr ? 0 : static_cast<uint64_t>(mask) + 1; }
    // Whether one more key would pass three quarters of the slots.
    bool fullForOneMore() const { return slots == nullptr || (static_cast<uint64_t>(count) + 1) * 4 > slotCount() * 3; }

    // Enters the pending keys into the slots.
    void flush();
    // Enters one own-record key into the slots, growing them first when full.
    void place(Slot s);

    // The slot of key, or the empty slot where it would go.
    uint32_t probe(PtermAllocator const& pta, uint32_t h, PTLKey const& key) const;
    uint32_t probe(PtermAllocator const& pta, uint32_t h, SymRef sym, PTRef const* args, int n) const;
    bool matches(PtermAllocator const& pta, Slot const& s, uint32_t h, SymRef sym, PTRef const* args, int n) const;
    void grow();
    // Places the keys again after the slot array doubled in place from
    // oldSize slots (mask still the old one); wrapped has room for the keys
    // of the run at slot 0.
    void rehashDoubled(uint64_t oldSize, std::vector<Slot>& wrapped);
    uint32_t copyKey(PTLKey const& key, PTRef value);
};

} // namespace tallisk
