// ActivityHeap: the decision heap, a binary heap of variables ordered by
// higher activity first, with a position index per variable.
//
// Layout: heap[0] is the top; the parent of position i is (i - 1) / 2, its
// children 2i + 1 and 2i + 2. keys[i] is the activity of heap[i], kept beside
// the entry so that comparing siblings reads one cache line instead of two
// scattered activity entries. indices[v] is v's position, or -1 when v is not
// in the heap. Every move is taken only on a strictly higher activity, so ties
// keep their places.
// Invariant: keys[i] == act[heap[i]] for every position (whoever changes an
// activity of a variable in the heap calls increase or rekey); no entry has
// a higher key than its parent (removeAtSinking may loosen this above the
// removed position until the next build); indices and heap agree.
#pragma once

#include "foundation/Vec.h"

#include <cassert>

namespace tallisk {

class ActivityHeap {
    vec<int> heap;          // the variables in heap order
    vec<double> keys;       // activity per heap position
    vec<int> indices;       // position per variable, -1 when absent
    vec<double> const& act; // activity per variable

    static int left(int i) { return 2 * i + 1; }
    static int right(int i) { return 2 * i + 2; }
    static int parent(int i) { return (i - 1) >> 1; }

    void place(int i, int v, double k) {
        heap[i] = v;
        keys[i] = k;
        indices[v] = i;
    }

    void percolateUp(int i) {
        int const x = heap[i];
        double const kx = keys[i];
        while (i != 0 && kx > keys[parent(i)]) {
            int const p = parent(i);
            place(i, heap[p], keys[p]);
            i = p;
        }
        place(i, x, kx);
    }

    void percolateDown(int i) {
        int const x = heap[i];
        double const kx = keys[i];
        int const n = heap.size();
        while (left(i) < n) {
            int const child = right(i) < n && keys[right(i)] > keys[left(i)] ? right(i) : left(i);
            if (!(keys[child] > kx)) break;
            place(i, heap[child], keys[child]);
            i = child;
        }
        place(i, x, kx);
    }

    void ensureIndex(int v) {
        if (v >= indices.size()) {
            int const old = indices.size();
            indices.growTo(v + 1);
            for (int i = old; i < indices.size(); i++) indices[i] = -1;
        }
    }

    // Drops the last position.
    void popLast() {
        heap.pop();
        keys.pop();
    }

    // Takes the entry at position i out and moves the last entry into its
    // place; false when i was the last position (nothing moved).
    bool takeOut(int i) {
        indices[heap[i]] = -1;
        int const last = heap.last();
        double const lastKey = keys.last();
        popLast();
        if (i >= heap.size()) return false;
        place(i, last, lastKey);
        return true;
    }

public:
    explicit ActivityHeap(vec<double> const& activity) : act(activity) {}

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
        keys.push(act[v]);
        percolateUp(indices[v]);
    }
    // v's activity rose: takes the new key and moves v up.
    void increase(int v) {
        int const i = indices[v];
        assert(act[v] >= keys[i]);
        keys[i] = act[v];
        percolateUp(i);
    }
    // Every activity was scaled: takes the keys again (the order is theirs).
    void rekey() {
        for (int i = 0; i < heap.size(); i++) keys[i] = act[heap[i]];
    }

    // Removes and returns the top; the heap must not be empty.
    int removeTop() {
        assert(keys[0] == act[heap[0]]);
        int const x = heap[0];
        heap[0] = heap.last();
        keys[0] = keys.last();
        indices[heap[0]] = 0;
        indices[x] = -1;
        popLast();
        if (heap.size() > 1) percolateDown(0);
        return x;
    }

    // Removes the entry at position i: the last entry takes its place and,
    // when more than one entry is left, sinks. It is not moved up, so the
    // order above i may loosen until the heap is rebuilt.
    void removeAtSinking(int i) {
        if (takeOut(i) && heap.size() > 1) percolateDown(i);
    }

    // Removes v if present.
    void remove(int v) {
        if (!inHeap(v)) return;
        int const i = indices[v];
        if (!takeOut(i)) return;
        int const moved = heap[i];
        percolateUp(i);
        percolateDown(indices[moved]);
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
                place(j++, v, keys[i]);
            }
        }
        heap.shrink(heap.size() - j);
        keys.shrink(keys.size() - j);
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
        keys.clear(dealloc);
        if (dealloc) indices.clear(true);
    }

    // Forgets variables from n on (which must not be in the heap).
    void shrinkIndex(int n) {
        if (n < indices.size()) indices.shrink(indices.size() - n);
    }
};

} // namespace tallisk
