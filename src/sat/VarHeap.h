// VarHeap: a binary heap of variables with a position index per variable.
//
// Layout: heap[0] is the top; the parent of position i is (i - 1) / 2, its
// children 2i + 1 and 2i + 2. indices[v] is v's position, or -1 when v is not
// in the heap. Before(a, b) says that a belongs above b; every move is taken
// only on a strict Before, so ties keep their places.
// Invariant: no entry is Before its parent (removeAtSinking may loosen this
// above the removed position until the next build); indices and heap agree.
#pragma once

#include "foundation/Vec.h"

namespace tallisk {

template <class Before> class VarHeap {
    vec<int> heap;    // the variables in heap order
    vec<int> indices; // position per variable, -1 when absent
    Before before;

    static int left(int i) { return 2 * i + 1; }
    static int right(int i) { return 2 * i + 2; }
    static int parent(int i) { return (i - 1) >> 1; }

    void percolateUp(int i) {
        int const x = heap[i];
        while (i != 0 && before(x, heap[parent(i)])) {
            int const p = parent(i);
            heap[i] = heap[p];
            indices[heap[i]] = i;
            i = p;
        }
        heap[i] = x;
        indices[x] = i;
    }

    void percolateDown(int i) {
        int const x = heap[i];
        while (left(i) < heap.size()) {
            int const child = right(i) < heap.size() && before(heap[right(i)], heap[left(i)]) ? right(i) : left(i);
            if (!before(heap[child], x)) break;
            heap[i] = heap[child];
            indices[heap[i]] = i;
            i = child;
        }
        heap[i] = x;
        indices[x] = i;
    }

    void ensureIndex(int v) {
        if (v >= indices.size()) {
            int const old = indices.size();
            indices.growTo(v + 1);
            for (int i = old; i < indices.size(); i++) indices[i] = -1;
        }
    }

public:
    explicit VarHeap(Before const& b) : before(b) {}

    int size() const { return heap.size(); }
    bool empty() const { return heap.size() == 0; }
    bool inHeap(int v) const { return v < indices.size() && indices[v] >= 0; }
    // The entry at heap position i.
    int operator[](int i) const { return heap[i]; }

    // Appends v (not in the heap) and moves it up. Throws OutOfMemoryException.
    void insert(int v) {
        ensureIndex(v);
        indices[v] = heap.size();
        heap.push(v);
        percolateUp(indices[v]);
    }
    // v's priority rose: moves it up.
    void increase(int v) { percolateUp(indices[v]); }
    // v's priority fell: moves it down.
    void decrease(int v) { percolateDown(indices[v]); }
    // v's priority changed either way.
    void update(int v) {
        percolateUp(indices[v]);
        percolateDown(indices[v]);
    }

    // Removes and returns the top; the heap must not be empty.
    int removeTop() {
        int const x = heap[0];
        heap[0] = heap.last();
        indices[heap[0]] = 0;
        indices[x] = -1;
        heap.pop();
        if (heap.size() > 1) percolateDown(0);
        return x;
    }

    // Removes the entry at position i: the last entry takes its place and,
    // when more than one entry is left, sinks. It is not moved up, so the
    // order above i may loosen until the heap is rebuilt.
    void removeAtSinking(int i) {
        int const v = heap[i];
        indices[v] = -1;
        int const last = heap.last();
        heap.pop();
        if (i < heap.size()) {
            heap[i] = last;
            indices[last] = i;
            if (heap.size() > 1) percolateDown(i);
        }
    }

    // Removes v if present.
    void remove(int v) {
        if (!inHeap(v)) return;
        int const i = indices[v];
        indices[v] = -1;
        int const last = heap.last();
        heap.pop();
        if (i < heap.size()) {
            heap[i] = last;
            indices[last] = i;
            percolateUp(i);
            percolateDown(indices[last]);
        }
    }

    // Drops every entry for which drop(v) holds, keeping the order of the
    // others, then restores the heap order bottom-up.
    template <class Drop> void filter(Drop drop) {
        int j = 0;
        for (int i = 0; i < heap.size(); i++) {
            int const v = heap[i];
            if (drop(v)) {
                indices[v] = -1;
            } else {
                heap[j] = v;
                indices[v] = j++;
            }
        }
        heap.shrink(heap.size() - j);
        for (int i = heap.size() / 2 - 1; i >= 0; i--) percolateDown(i);
    }

    // Empties the heap, then inserts the variables of ns in order and sinks
    // every inner position from the last to the first.
    void build(vec<int> const& ns) {
        clear();
        for (int i = 0; i < ns.size(); i++) insert(ns[i]);
        for (int i = heap.size() / 2 - 1; i >= 0; i--) percolateDown(i);
    }

    // Empties the heap (indices of the entries become -1).
    void clear(bool dealloc = false) {
        for (int i = 0; i < heap.size(); i++) indices[heap[i]] = -1;
        heap.clear(dealloc);
        if (dealloc) indices.clear(true);
    }

    // Forgets variables from n on (which must not be in the heap).
    void shrinkIndex(int n) {
        if (n < indices.size()) indices.shrink(indices.size() - n);
    }
};

} // namespace tallisk
