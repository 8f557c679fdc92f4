// vec<T>: the growable array used throughout the library.
//
// Layout: a pointer to the storage, a signed 32-bit size and a signed 32-bit
// capacity. The storage is one block from realloc (released with free), so
// growth moves elements bit for bit: an element type must stay valid when its
// bytes are copied (handles, numbers, pointers, plain records, nested vecs).
// Elements [0, size) are constructed, slots [size, capacity) are raw memory.
// Invariant: 0 <= size <= capacity, and the capacity is 0 or an even number
// of at least 2. Indexing is not checked.
//
// The only failure is OutOfMemoryException, thrown by every growing operation
// when the capacity would pass 2147483647 or the allocation fails; in both
// cases the vector is left exactly as it was.
//
// span<T> (foundation/Span.h) is included here as well.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/Span.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

namespace tallisk {

template <class T> class vec {
    T* data;
    int sz;
    int cap;

    static constexpr int64_t maxCapacity = 0x7fffffff;

    // Sizes of outside containers must fit the 32-bit size.
    static int checkedSize(std::size_t n) {
        if (n > static_cast<std::size_t>(maxCapacity)) throw OutOfMemoryException();
        return static_cast<int>(n);
    }

public:
    // Empty, with no storage.
    vec() : data(nullptr), sz(0), cap(0) {}
    // n value-initialised elements. Throws OutOfMemoryException.
    explicit vec(int n) : vec() { growTo(n); }
    // The list's elements in order. Throws OutOfMemoryException.
    vec(std::initializer_list<T> const& l) : vec() {
        growTo(checkedSize(l.size()));
        int i = 0;
        for (T const& x : l) data[i++] = x;
    }
    // The elements of v in order. Throws OutOfMemoryException.
    explicit vec(std::vector<T> const& v) : vec(checkedSize(v.size())) {
        for (int i = 0; i < sz; i++) data[i] = v[i];
    }
    // Takes over the storage of other, which is left empty.
    vec(vec&& other) noexcept : vec() { swapWith(other); }
    // Swaps contents with other; other releases the former contents when it dies.
    vec& operator=(vec&& other) noexcept {
        swapWith(other);
        return *this;
    }
    // Copies are explicit: see copyTo.
    vec(vec const&) = delete;
    vec& operator=(vec const&) = delete;
    ~vec() { clear(true); }

    int size() const { return sz; }
    // Number of element slots in the storage.
    int capacity() const { return cap; }

    T& operator[](int i) { return data[i]; }
    T const& operator[](int i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + sz; }
    T const* begin() const { return data; }
    T const* end() const { return data + sz; }

    // The last element; the vector must not be empty.
    T& last() { return data[sz - 1]; }
    T const& last() const { return data[sz - 1]; }

    // Appends a value-initialised element. Throws OutOfMemoryException.
    void push() {
        if (sz == cap) capacity(sz + 1);
        new (&data[sz]) T();
        sz++;
    }
    // Appends a copy of x; x may be an element of this vector. Throws
    // OutOfMemoryException.
    void push(T const& x) {
        if (sz == cap) {
            T tmp(x); // x may live in the storage that growing frees
            capacity(sz + 1);
            new (&data[sz]) T(static_cast<T&&>(tmp));
        } else {
            new (&data[sz]) T(x);
        }
        sz++;
    }
    // Appends x by moving it in; x may be an element of this vector. Throws
    // OutOfMemoryException.
    void push(T&& x) {
        if (sz == cap) {
            T tmp(static_cast<T&&>(x));
            capacity(sz + 1);
            new (&data[sz]) T(static_cast<T&&>(tmp));
        } else {
            new (&data[sz]) T(static_cast<T&&>(x));
        }
        sz++;
    }

    // Drops the last element; the vector must not be empty.
    void pop() {
        sz--;
        data[sz].~T();
    }
    // Drops the last n elements; 0 <= n <= size.
    void shrink(int n) {
        for (int i = 0; i < n; i++) pop();
    }

    // Makes room for at least n elements; never shrinks. Throws
    // OutOfMemoryException with the vector unchanged.
    void capacity(int n) {
        if (cap >= n) return;
        int64_t const newCap = grownCapacity(cap, n);
        if (newCap > maxCapacity) throw OutOfMemoryException();
        // The cast to void* states that moving the elements bytewise is intended.
        void* p = std::realloc(static_cast<void*>(data), static_cast<std::size_t>(newCap) * sizeof(T));
        if (p == nullptr) throw OutOfMemoryException(); // the old block is still ours and intact
        data = static_cast<T*>(p);
        cap = static_cast<int>(newCap);
    }

    // When size < n: grows to n elements, value-initialising the new ones.
    // Otherwise nothing happens. Throws OutOfMemoryException.
    void growTo(int n) {
        if (sz >= n) return;
        capacity(n);
        for (int i = sz; i < n; i++) new (&data[i]) T();
        sz = n;
    }

    // Destroys every element; with dealloc also frees the storage.
    void clear(bool dealloc = false) {
        if (data == nullptr) return;
        for (int i = 0; i < sz; i++) data[i].~T();
        sz = 0;
        if (dealloc) {
            std::free(static_cast<void*>(data));
            data = nullptr;
            cap = 0;
        }
    }

    // Makes target an element-wise copy of this vector, reusing its storage.
    // Copying a vector to itself leaves it unchanged. Throws
    // OutOfMemoryException.
    void copyTo(vec& target) const {
        if (&target == this) return;
        target.clear();
        target.growTo(sz);
        for (int i = 0; i < sz; i++) target[i] = data[i];
    }

    // y unless y - x is negative, then x; free of overflow for all inputs.
    static int imax(int x, int y) {
        int64_t const d = static_cast<int64_t>(y) - x;
        int64_t const mask = d >> 63; // all ones when y < x
        return static_cast<int>((x & mask) | (y & ~mask));
    }

    // The capacity that capacity(n) moves to from cap < n: cap grows by the
    // shortfall rounded up to even or by cap / 2 + 2 rounded down to even,
    // whichever is larger. Computed in 64 bits, so a result past 2147483647
    // reports the overflow rather than wrapping.
    static int64_t grownCapacity(int cap, int n) {
        int64_t const shortfall = (static_cast<int64_t>(n) - cap + 1) & ~int64_t(1);
        int64_t const half = (static_cast<int64_t>(cap >> 1) + 2) & ~int64_t(1);
        return cap + (shortfall > half ? shortfall : half);
    }

private:
    void swapWith(vec& other) {
        T* const d = data;
        int const s = sz, c = cap;
        data = other.data, sz = other.sz, cap = other.cap;
        other.data = d, other.sz = s, other.cap = c;
    }
};

} // namespace tallisk
