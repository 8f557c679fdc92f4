// AppTable: a hash-consing table of the term store, from (symbol, argument
// list) keys to PTRef values.
//
// Open addressing with linear probing over an array of slots (at most three
// quarters full) whose count steps by 3/2 and 4/3 in turn (1024, 1536, 2048,
// 3072, ...): a table of millions of keys then holds at most about 1.5 times
// the slots it needs rather than twice. A key's first slot is its hash scaled
// to the slot count (the high bits of the hash pick it). A slot holds a 31-bit
// hash of its key and a reference to it:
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
        if (slots != nullptr) __builtin_prefetch(slots + home(h));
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
    uint32_t nslots = 0;      // slot count: 0, or 2^k or 3 * 2^k for k >= 9
    uint32_t count = 0;       // keys in the slots
    vec<uint32_t> side;       // copied entries: value, symbol, n, arguments
    Slot pending[maxPending]; // own-record keys not in the slots yet
    int npending = 0;

    // The first slot a key of hash h probes, and the slot after i.
    uint32_t home(uint32_t h) const { return static_cast<uint32_t>((static_cast<uint64_t>(h) * nslots) >> 31); }
    uint32_t next(uint32_t i) const { return i + 1 == nslots ? 0 : i + 1; }
    // Whether one more key would pass three quarters of the slots.
    bool fullForOneMore() const {
        return slots == nullptr || (static_cast<uint64_t>(count) + 1) * 4 > static_cast<uint64_t>(nslots) * 3;
    }

    // Enters the pending keys into the slots.
    void flush();
    // Enters one own-record key into the slots, growing them first when full.
    void place(Slot s);

    // The slot of key, or the empty slot where it would go.
    uint32_t probe(PtermAllocator const& pta, uint32_t h, PTLKey const& key) const;
    uint32_t probe(PtermAllocator const& pta, uint32_t h, SymRef sym, PTRef const* args, int n) const;
    bool matches(PtermAllocator const& pta, Slot const& s, uint32_t h, SymRef sym, PTRef const* args, int n) const;
    void grow();
    uint32_t copyKey(PTLKey const& key, PTRef value);
};

} // namespace tallisk
