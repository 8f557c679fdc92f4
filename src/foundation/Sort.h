// sort: the in-place, unstable sort that brings arguments and literals into a
// canonical order. Runs of at most 15 elements use selection sort, longer ones
// quicksort on the middle element. The order of equal elements follows from
// this exact procedure, so it must not be replaced by another algorithm.
#pragma once

#include "foundation/Vec.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tallisk {

namespace detail {

template <class T, class LessThan> void selectionSort(T* array, int size, LessThan& lt) {
    for (int i = 0; i < size - 1; i++) {
        int best = i;
        for (int j = i + 1; j < size; j++) {
            if (lt(array[j], array[best])) best = j;
        }
        using std::swap;
        swap(array[i], array[best]);
    }
}

} // namespace detail

// Sorts array[0 .. size) in place so that no element is lt its predecessor.
// lt must be a strict weak order.
template <class T, class LessThan> void sort(T* array, int size, LessThan lt) {
    // The smaller partition is sorted by recursion and the larger one by the
    // loop, which bounds the stack depth by log2(size) on any input.
    while (size > 15) {
        T pivot = array[size / 2]; // a copy: the swaps below may move the original
        int i = -1;
        int j = size;
        for (;;) {
            do i++;
            while (lt(array[i], pivot));
            do j--;
            while (lt(pivot, array[j]));
            if (i >= j) break;
            using std::swap;
            swap(array[i], array[j]);
        }
        if (i <= size - i) {
            sort(array, i, lt);
            array += i;
            size -= i;
        } else {
            sort(array + i, size - i, lt);
            size = i;
        }
    }
    detail::selectionSort(array, size, lt);
}

// Sorts v into ascending order of operator<, for elements no two of which
// compare equal (keyed pairs with unique keys), so that every sorting
// procedure gives this one result. Ascending input costs one pass, input of
// two ascending runs one merge through buf; anything else is sorted.
template <class T> void sortByKey(std::vector<T>& v, std::vector<T>& buf) {
    std::size_t const n = v.size();
    std::size_t descent = 0; // position after the first descent
    for (std::size_t i = 1; i < n; i++) {
        if (!(v[i] < v[i - 1])) continue;
        if (descent != 0) {
            std::sort(v.begin(), v.end());
            return;
        }
        descent = i;
    }
    if (descent == 0) return;
    buf.resize(n);
    std::merge(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(descent),
               v.begin() + static_cast<std::ptrdiff_t>(descent), v.end(), buf.begin());
    v.swap(buf);
}

// Sorts array[0 .. size) in ascending order of operator<.
template <class T> void sort(T* array, int size) { sort(array, size, std::less<T>()); }

// Sorts the elements of v in place with lt.
template <class T, class LessThan> void sort(vec<T>& v, LessThan lt) { sort(v.begin(), v.size(), lt); }

// Sorts the elements of v in ascending order of operator<.
template <class T> void sort(vec<T>& v) { sort(v.begin(), v.size(), std::less<T>()); }

} // namespace tallisk
