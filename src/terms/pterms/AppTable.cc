#include "terms/pterms/AppTable.h"

#include "foundation/Exceptions.h"

#include <cstdlib>
#include <utility>

#include <sys/mman.h>

namespace tallisk {

namespace {

constexpr std::size_t hugePage = std::size_t(1) << 21;

// Slot arrays of a large table are aligned to 2 MB pages and offered to the
// kernel as huge pages: every probe lands on a random slot, and with small
// pages nearly each one would also miss the TLB.
AppTable::Slot* allocateSlots(uint64_t n) {
    std::size_t const bytes = static_cast<std::size_t>(n) * sizeof(AppTable::Slot);
    void* p = nullptr;
    if (bytes >= hugePage) {
        p = std::aligned_alloc(hugePage, bytes); // bytes is a multiple of 2 MB here
        if (p != nullptr) (void)madvise(p, bytes, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes);
    }
    if (p == nullptr) throw OutOfMemoryException();
    return static_cast<AppTable::Slot*>(p);
}

} // namespace

AppTable::AppTable(AppTable&& other) noexcept
    : slots(other.slots), mask(other.mask), count(other.count), side(std::move(other.side)), npending(other.npending) {
    for (int i = 0; i < npending; i++) pending[i] = other.pending[i];
    other.slots = nullptr;
    other.mask = 0;
    other.count = 0;
    other.npending = 0;
}

AppTable& AppTable::operator=(AppTable&& other) noexcept {
    if (this != &other) {
        std::free(slots);
        slots = other.slots;
        mask = other.mask;
        count = other.count;
        side = std::move(other.side);
        npending = other.npending;
        for (int i = 0; i < npending; i++) pending[i] = other.pending[i];
        other.slots = nullptr;
        other.mask = 0;
        other.count = 0;
        other.npending = 0;
    }
    return *this;
}

AppTable::~AppTable() { std::free(slots); }

void AppTable::clear() {
    std::free(slots);
    slots = nullptr;
    mask = 0;
    count = 0;
    npending = 0;
    side.clear(true);
}

uint64_t AppTable::bytes() const {
    uint64_t const slotCount = slots == nullptr ? 0 : static_cast<uint64_t>(mask) + 1;
    return slotCount * sizeof(Slot) + static_cast<uint64_t>(side.capacity()) * sizeof(uint32_t);
}

uint32_t AppTable::hashOf(SymRef sym, PTRef const* args, int n) {
    // Multiply-xorshift per word, then a final avalanche, so the low bits
    // (the slot index) depend on every word and on the argument order.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(sym.x) * 0xff51afd7ed558ccdull);
    for (int i = 0; i < n; i++) {
        h = (h ^ args[i].x) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 32;
    }
    h ^= static_cast<uint64_t>(n);
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h) & ~sideFlag;
}

bool AppTable::matches(PtermAllocator const& pta, Slot const& s, uint32_t h, SymRef sym, PTRef const* args,
                       int n) const {
    if ((s.hash & ~sideFlag) != h) return false;
    if (s.hash & sideFlag) {
        uint32_t const* e = side.begin() + s.ref;
        if (e[1] != sym.x || e[2] != static_cast<uint32_t>(n)) return false;
        for (int i = 0; i < n; i++)
            if (e[3 + i] != args[i].x) return false;
        return true;
    }
    Pterm const& t = pta[PTRef{s.ref}];
    if (t.symb() != sym || t.size() != n) return false;
    for (int i = 0; i < n; i++)
        if (t[i] != args[i]) return false;
    return true;
}

uint32_t AppTable::probe(PtermAllocator const& pta, uint32_t h, SymRef sym, PTRef const* args, int n) const {
    uint32_t i = h & mask;
    // The hash test first: most occupied slots on the way hold other hashes.
    while (slots[i].ref != emptyRef && ((slots[i].hash & ~sideFlag) != h || !matches(pta, slots[i], h, sym, args, n)))
        i = (i + 1) & mask;
    return i;
}

uint32_t AppTable::probe(PtermAllocator const& pta, uint32_t h, PTLKey const& key) const {
    return probe(pta, h, key.sym, key.args.begin(), key.args.size());
}

bool AppTable::find(PtermAllocator const& pta, uint32_t h, SymRef sym, PTRef const* args, int n, PTRef& out) const {
    for (int i = 0; i < npending; i++) {
        if (matches(pta, pending[i], h, sym, args, n)) {
            out = PTRef{pending[i].ref};
            return true;
        }
    }
    if (count == 0) return false;
    Slot const& s = slots[probe(pta, h, sym, args, n)];
    if (s.ref == emptyRef) return false;
    out = (s.hash & sideFlag) ? PTRef{side[static_cast<int>(s.ref)]} : PTRef{s.ref};
    return true;
}

bool AppTable::find(PtermAllocator const& pta, PTLKey const& key, PTRef& out) const {
    return find(pta, key.sym, key.args.begin(), key.args.size(), out);
}

uint32_t AppTable::copyKey(PTLKey const& key, PTRef value) {
    int const n = key.args.size();
    int const at = side.size();
    if (static_cast<int64_t>(at) + 3 + n > INT32_MAX) throw OutOfMemoryException();
    side.capacity(at + 3 + n); // throws before anything is written
    side.push(value.x);
    side.push(key.sym.x);
    side.push(static_cast<uint32_t>(n));
    for (PTRef a : key.args) side.push(a.x);
    return static_cast<uint32_t>(at);
}

void AppTable::set(PtermAllocator const& pta, PTLKey const& key, PTRef value, bool ownRecord) {
    flush(); // the key may be pending
    uint32_t const h = hashOf(key.sym, key.args.begin(), key.args.size());
    bool const full =
        slots == nullptr || (static_cast<uint64_t>(count) + 1) * 4 > (static_cast<uint64_t>(mask) + 1) * 3;
    if (slots != nullptr) {
        Slot& s = slots[probe(pta, h, key)];
        if (s.ref != emptyRef) {
            if (ownRecord) {
                s = Slot{h, value.x};
            } else if (s.hash & sideFlag) {
                side[static_cast<int>(s.ref)] = value.x;
            } else {
                uint32_t const at = copyKey(key, value);
                s = Slot{h | sideFlag, at};
            }
            return;
        }
        if (!full) {
            // s is where the new key goes.
            uint32_t const ref = ownRecord ? value.x : copyKey(key, value);
            s = Slot{ownRecord ? h : (h | sideFlag), ref};
            count++;
            return;
        }
    }
    // A new key in a table that would be more than 3/4 full: grow first.
    grow();
    uint32_t const ref = ownRecord ? value.x : copyKey(key, value);
    Slot& s = slots[probe(pta, h, key)];
    s = Slot{ownRecord ? h : (h | sideFlag), ref};
    count++;
}

void AppTable::insertOwn(PtermAllocator const& pta, PTRef t) {
    Pterm const& term = pta[t];
    insertOwn(t, hashOf(term.symb(), term.begin(), term.size()));
}

void AppTable::insertOwn(PTRef t, uint32_t h) {
    if (npending == maxPending) flush();
    if (slots != nullptr) __builtin_prefetch(slots + (h & mask), 1);
    pending[npending++] = Slot{h, t.x};
}

void AppTable::flush() {
    int done = 0;
    try {
        for (; done < npending; done++) place(pending[done]);
    } catch (...) {
        // The entries not placed stay pending (and found).
        for (int i = done; i < npending; i++) pending[i - done] = pending[i];
        npending -= done;
        throw;
    }
    npending = 0;
}

void AppTable::place(Slot s) {
    if (slots == nullptr || (static_cast<uint64_t>(count) + 1) * 4 > (static_cast<uint64_t>(mask) + 1) * 3) grow();
    uint32_t i = s.hash & mask;
    while (slots[i].ref != emptyRef) i = (i + 1) & mask;
    slots[i] = s;
    count++;
}

void AppTable::grow() {
    uint64_t const oldSize = slots == nullptr ? 0 : static_cast<uint64_t>(mask) + 1;
    uint64_t const newSize = oldSize == 0 ? 1024 : oldSize * 2;
    if (newSize > (uint64_t(1) << 31)) throw OutOfMemoryException();
    Slot* fresh = allocateSlots(newSize);
    for (uint64_t i = 0; i < newSize; i++) fresh[i] = Slot{0, emptyRef};
    uint32_t const newMask = static_cast<uint32_t>(newSize - 1);
    for (uint64_t i = 0; i < oldSize; i++) {
        Slot const& s = slots[i];
        if (s.ref == emptyRef) continue;
        uint32_t j = s.hash & ~sideFlag & newMask;
        while (fresh[j].ref != emptyRef) j = (j + 1) & newMask;
        fresh[j] = s;
    }
    std::free(slots);
    slots = fresh;
    mask = newMask;
}

} // namespace tallisk
