// ScopedVector<T>: a sequence whose elements are dropped scope by scope.
//
// elements holds everything pushed, in order; limits holds, for each open
// scope, the number of elements when it was opened. Invariant: limits is
// non-decreasing and its entries never exceed the number of elements.
#pragma once

#include "foundation/Exceptions.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tallisk {

template <class T> class ScopedVector {
    std::vector<T> elements;
    std::vector<uint32_t> limits;

public:
    ScopedVector() = default;
    ScopedVector(ScopedVector&&) = default;
    ScopedVector& operator=(ScopedVector&&) = default;

    // Appends x to the current scope.
    void push(T const& x) { elements.push_back(x); }
    void push(T&& x) { elements.push_back(std::move(x)); }

    // Opens a scope.
    void pushScope() { limits.push_back(static_cast<uint32_t>(elements.size())); }

    // Closes the newest scope: hands each element pushed since it opened to
    // callback (as T&), newest first, and removes it. Throws InternalException
    // when no scope is open.
    template <class Callback> void popScope(Callback&& callback) {
        if (limits.empty()) throw InternalException("ScopedVector::popScope: no open scope");
        uint32_t const limit = limits.back();
        limits.pop_back();
        while (elements.size() > limit) {
            callback(elements.back());
            elements.pop_back();
        }
    }
    // Closes the newest scope and drops its elements. Throws
    // InternalException when no scope is open.
    void popScope() {
        popScope([](T&) {});
    }

    // Number of open scopes.
    std::size_t scopeCount() const { return limits.size(); }

    std::size_t size() const { return elements.size(); }
    bool empty() const { return elements.empty(); }
    // Element i in insertion order; i < size().
    T& operator[](std::size_t i) { return elements[i]; }
    T const& operator[](std::size_t i) const { return elements[i]; }
    typename std::vector<T>::iterator begin() { return elements.begin(); }
    typename std::vector<T>::iterator end() { return elements.end(); }
    typename std::vector<T>::const_iterator begin() const { return elements.begin(); }
    typename std::vector<T>::const_iterator end() const { return elements.end(); }
};

} // namespace tallisk
