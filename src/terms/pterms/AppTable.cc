#include "terms/pterms/AppTable.h"

#include "foundation/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace tallisk {

namespace {

constexpr std::size_t hugePage = std::size_t(1) << 21;

// Slot arrays of a large table (2 MB and more, a multiple of 2 MB) are
// mappings of their own, aligned to 2 MB pages and offered to the kernel as
// huge pages: every probe lands on a random slot, and with small pages nearly
// each one would also miss the TLB. A large array doubles in place (see
// grow): its pages move into the first half of the new mapping instead of
// being copied, so only the second half is new memory.
bool isMapped(uint64_t n) { return n * sizeof(AppTable::Slot) >= hugePage; }

// A fresh 2 MB aligned mapping of bytes bytes, or null.
void* mapAligned(std::size_t bytes) {
    void* p = mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto const start = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t const aligned = (start + hugePage - 1) & ~(hugePage - 1);
    if (aligned > start) munmap(p, aligned - start);
    std::uintptr_t const end = start + bytes + hugePage;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    (void)madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

AppTable::Slot* allocateSlots(uint64_t n) {
    std::size_t const bytes = static_cast<std::size_t>(n) * sizeof(AppTable::Slot);
    void* p = isMapped(n) ? mapAligned(bytes) : std::malloc(bytes);
    if (p == nullptr) throw OutOfMemoryException();
    return static_cast<AppTable::Slot*>(p);
}

void freeSlots(AppTable::Slot* slots, uint64_t n) {
    if (slots == nullptr) return;
    if (isMapped(n))
        munmap(slots, static_cast<std::size_t>(n) * sizeof(AppTable::Slot));
    else
        std::free(slots);
}

// The slots of a mapped array of n slots moved into the first half of a
// fresh one of 2n (the second half not yet written), or null when that
// cannot be done (the old array is then unchanged).
AppTable::Slot* doubleMapped(AppTable::Slot* slots, uint64_t n) {
    std::size_t const bytes = static_cast<std::size_t>(n) * sizeof(AppTable::Slot);
    void* fresh = mapAligned(2 * bytes);
    if (fresh == nullptr) return nullptr;
    void* moved = mremap(slots, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, fresh);
    if (moved == MAP_FAILED) {
        munmap(fresh, 2 * bytes);
        return nullptr;
    }
    return static_cast<AppTable::Slot*>(moved);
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
        freeSlots(slots, slotCount());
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

AppTable::~AppTable() { freeSlots(slots, slotCount()); }

void AppTable::clear() {
    freeSlots(slots, slotCount());
    slots = nullptr;
    mask = 0;
    count = 0;
    npending = 0;
    side.clear(true);
}

uint64_t AppTable::bytes() const {
    return slotCount() * sizeof(Slot) + static_cast<uint64_t>(side.capacity()) * sizeof(uint32_t);
}

uint32_t AppTable::hashOf(SymRef sym, PTRef const* args, int n) {
    // Multiply-xorshift per word, then a final avalanche, so the low bits
    // (the slot index) depend on every word and on the argument order. A
    // long key (a sum, in practice) runs four lanes over the words i, i+1,
    // i+2, i+3 of each group of four, chained in order at the end, so that
    // its multiplications overlap.
    constexpr uint64_t m = 0x9e3779b97f4a7c15ull;
    auto step = [](uint64_t& h, uint64_t w) {
        h = (h ^ w) * m;
        h ^= h >> 32;
    };
    uint64_t h = m ^ (static_cast<uint64_t>(sym.x) * 0xff51afd7ed558ccdull);
    int i = 0;
    if (n >= 16) {
        uint64_t b = 0x2545f4914f6cdd1dull;
        uint64_t c = 0x94d049bb133111ebull;
        uint64_t d = 0xbf58476d1ce4e5b9ull;
        for (; i + 4 <= n; i += 4) {
            step(h, args[i].x);
            step(b, args[i + 1].x);
            step(c, args[i + 2].x);
            step(d, args[i + 3].x);
        }
        step(h, b);
        step(h, c);
        step(h, d);
    }
    for (; i < n; i++) step(h, args[i].x);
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
    bool const full = fullForOneMore();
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
    if (fullForOneMore()) grow();
    uint32_t i = s.hash & mask;
    while (slots[i].ref != emptyRef) i = (i + 1) & mask;
    slots[i] = s;
    count++;
}

void AppTable::grow() {
    uint64_t const oldSize = slotCount();
    uint64_t const newSize = oldSize == 0 ? 1024 : oldSize * 2;
    if (newSize > (uint64_t(1) << 31)) throw OutOfMemoryException();
    uint32_t const newMask = static_cast<uint32_t>(newSize - 1);
    if (isMapped(oldSize)) {
        // Room for the run at slot 0 first, so that nothing fails once the
        // array has moved.
        std::vector<Slot> wrapped;
        uint64_t run = 0;
        while (slots[run].ref != emptyRef) run++;
        try {
            wrapped.reserve(run);
        } catch (std::bad_alloc const&) {
            throw OutOfMemoryException();
        }
        Slot* doubled = doubleMapped(slots, oldSize);
        if (doubled != nullptr) {
            slots = doubled;
            rehashDoubled(oldSize, wrapped);
            mask = newMask;
            return;
        }
    }
    Slot* fresh = allocateSlots(newSize);
    for (uint64_t i = 0; i < newSize; i++) fresh[i] = Slot{0, emptyRef};
    for (uint64_t i = 0; i < oldSize; i++) {
        Slot const& s = slots[i];
        if (s.ref == emptyRef) continue;
        uint32_t j = s.hash & ~sideFlag & newMask;
        while (fresh[j].ref != emptyRef) j = (j + 1) & newMask;
        fresh[j] = s;
    }
    freeSlots(slots, oldSize);
    slots = fresh;
    mask = newMask;
}

void AppTable::rehashDoubled(uint64_t oldSize, std::vector<Slot>& wrapped) {
    // The first oldSize slots hold the old table, the rest are not written.
    // The keys are placed again in the doubled table, in slot order, each
    // taken out of its old slot just before: a probe in the doubled table
    // then only passes over keys placed already, so the placement is that of
    // inserting the keys one by one. The keys of the run at slot 0 may have
    // wrapped around the old end, and the run of the doubled table's end
    // may wrap onto them: they are taken out first and placed last.
    uint64_t const newSize = 2 * oldSize;
    uint32_t const newMask = static_cast<uint32_t>(newSize - 1);
    for (uint64_t i = oldSize; i < newSize; i++) slots[i] = Slot{0, emptyRef};
    uint64_t first = 0;
    for (; slots[first].ref != emptyRef; first++) wrapped.push_back(slots[first]);
    for (uint64_t i = 0; i < first; i++) slots[i] = Slot{0, emptyRef};
    auto place = [&](Slot s) {
        uint32_t j = s.hash & ~sideFlag & newMask;
        while (slots[j].ref != emptyRef) j = (j + 1) & newMask;
        slots[j] = s;
    };
    for (uint64_t i = first + 1; i < oldSize; i++) {
        Slot const s = slots[i];
        if (s.ref == emptyRef) continue;
        slots[i] = Slot{0, emptyRef};
        place(s);
    }
    for (Slot s : wrapped) place(s);
}

} // namespace tallisk
