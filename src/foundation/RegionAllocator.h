// RegionAllocator<T>: a growable array of cells from which variable-size
// records are carved, each named by the index (Ref) of its first cell.
//
// Layout: one block from realloc holding cap cells, of which the first sz are
// in use; the next record starts at sz. Records are never freed one by one:
// the region only counts wasted cells, and owners that want the space back
// copy their live records into a fresh region and take it over (moveTo).
// A Ref stays valid when the block moves; cell addresses do not survive the
// next allocation. Invariant: sz <= cap, and cap is even (it grows by even
// steps from 0). Every failure throws OutOfMemoryException and leaves the
// region exactly as it was.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/HugePages.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace tallisk {

template <class T> struct RegionAllocatorTestAccess;

template <class T> class RegionAllocator {
public:
    using Ref = uint32_t;

    // An empty region with room for start cells. Throws OutOfMemoryException.
    explicit RegionAllocator(uint32_t start) : memory(nullptr), sz(0), cap(0), wastedCells(0), startCap(start) {
        capacity(start);
    }
    // Takes over other's cells and start capacity; other is left without memory.
    RegionAllocator(RegionAllocator&& other) noexcept
        : memory(other.memory), sz(other.sz), cap(other.cap), wastedCells(other.wastedCells), startCap(other.startCap) {
        other.release();
    }
    // Frees this region's cells and takes over other's, start capacity included.
    RegionAllocator& operator=(RegionAllocator&& other) noexcept {
        if (this != &other) {
            std::free(memory);
            memory = other.memory, sz = other.sz, cap = other.cap, wastedCells = other.wastedCells;
            startCap = other.startCap;
            other.release();
        }
        return *this;
    }
    RegionAllocator(const RegionAllocator&) = delete;
    RegionAllocator& operator=(const RegionAllocator&) = delete;
    ~RegionAllocator() { std::free(memory); }

    // Makes room for at least n cells: while too small, cap grows by
    // cap / 2 + cap / 8 + 2 rounded down to even. Throws OutOfMemoryException,
    // changing nothing, when that would pass 2^32 - 1 cells or realloc fails.
    void capacity(uint32_t n) {
        if (cap >= n) return;
        uint32_t newCap = cap;
        while (newCap < n) {
            uint32_t const delta = (newCap / 2 + newCap / 8 + 2) & ~uint32_t(1);
            // Checked at every step: a wrap from a large intermediate capacity
            // can land above the starting one.
            if (delta > UINT32_MAX - newCap) throw OutOfMemoryException();
            newCap += delta;
        }
        // No object may exceed PTRDIFF_MAX bytes; refuse before the count wraps.
        if (newCap > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) throw OutOfMemoryException();
        std::size_t const bytes = static_cast<std::size_t>(newCap) * sizeof(T);
        memory = reallocOrThrow(memory, bytes);
        adviseHugePages(memory, bytes);
        cap = newCap;
        assert(cap > 0);
    }

    // Reserves n cells at the end and returns the Ref of the first. Throws
    // OutOfMemoryException, changing nothing, when n is negative, when the
    // size would pass 2^32 - 1 cells, or when the region cannot grow.
    Ref alloc(int n) {
        if (n < 0) throw OutOfMemoryException();
        uint32_t const cells = static_cast<uint32_t>(n);
        if (cells > UINT32_MAX - sz) throw OutOfMemoryException();
        capacity(sz + cells);
        Ref const r = sz;
        sz += cells;
        return r;
    }

    // The cell at r, which must lie inside the used part (asserted).
    T& operator[](Ref r) {
        assert(r < sz);
        return memory[r];
    }
    const T& operator[](Ref r) const {
        assert(r < sz);
        return memory[r];
    }

    // Address of the cell at r, valid until the next allocation; no check.
    T* address(Ref r) { return memory + r; }
    const T* address(Ref r) const { return memory + r; }
    // The Ref of a cell, given its address; no check.
    Ref refOf(const T* cell) const { return static_cast<Ref>(cell - memory); }

    // Records that n cells of a record are no longer used; the cells stay.
    void free(uint32_t n) { wastedCells += n; }
    // Gives back the cells from r on, the last records allocated: the next
    // record starts at r again. r must not pass the used part (asserted).
    void truncate(Ref r) {
        assert(r <= sz);
        sz = r;
    }

    // Cells in use (the Ref the next record gets).
    uint32_t size() const { return sz; }
    // Cells given up by their owners since the last compaction.
    uint32_t wasted() const { return wastedCells; }
    // Cells available without growing.
    uint32_t getCap() const { return cap; }
    // The capacity requested at construction, which clear() requests again.
    uint32_t getStartCap() const { return startCap; }

    // Hands this region's cells over to to, which frees its own first and
    // keeps its start capacity; this region is left without memory.
    void moveTo(RegionAllocator& to) {
        if (&to == this) return;
        std::free(to.memory);
        to.memory = memory, to.sz = sz, to.cap = cap, to.wastedCells = wastedCells;
        release();
    }

    // Frees every cell and returns to the freshly constructed state. Throws
    // OutOfMemoryException when the start capacity cannot be allocated; the
    // region is then empty without memory.
    virtual void clear() {
        std::free(memory);
        release();
        capacity(startCap);
    }

private:
    friend struct RegionAllocatorTestAccess<T>;

    T* memory;            // the cells; null when nothing is allocated
    uint32_t sz;          // cells in use
    uint32_t cap;         // cells available in memory
    uint32_t wastedCells; // cells of records given up by their owners
    uint32_t startCap;    // capacity requested at construction

    void release() {
        memory = nullptr;
        sz = cap = wastedCells = 0;
    }

    // realloc that keeps the old block and throws when it fails.
    static T* reallocOrThrow(T* p, std::size_t bytes) {
        void* q = std::realloc(static_cast<void*>(p), bytes);
        if (q == nullptr) throw OutOfMemoryException();
        return static_cast<T*>(q);
    }
};

} // namespace tallisk
