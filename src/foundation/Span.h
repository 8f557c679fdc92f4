// span<T>: a non-owning view of a run of elements, a pointer and an unsigned
// 32-bit length. It is passed by value and valid only while the storage it
// points into is neither freed nor moved (a growing vec may move it).
#pragma once

#include <cstdint>

namespace tallisk {

template <class T> class span {
    T* beg;
    uint32_t len;

public:
    // The empty view.
    span() : beg(nullptr), len(0) {}
    // The length elements from first on.
    span(T* first, uint32_t length) : beg(first), len(length) {}

    uint32_t size() const { return len; }
    bool empty() const { return len == 0; }
    // Element i; no bounds check.
    T& operator[](uint32_t i) const { return beg[i]; }
    T* begin() const { return beg; }
    T* end() const { return beg + len; }
};

} // namespace tallisk
