// VertexHeap: a binary heap of vertex numbers whose priorities live outside
// it (in the arrays of a search), with the position of every vertex so that
// a vertex whose priority rises moves up in place instead of being queued
// again.
//
// Layout: heap holds vertex numbers; pos[v] is v's index in heap, or -1.
// Invariant: no entry orders before its parent by the caller's `before`.
// The priorities of queued vertices may only rise between calls (which is
// what searches for shortest paths need); every call takes the same order.
#pragma once

#include <cstdint>
#include <vector>

namespace tallisk {

class VertexHeap {
    std::vector<uint32_t> heap;
    std::vector<int32_t> pos;

    template <class Before> void up(std::size_t i, Before const& before) {
        uint32_t const v = heap[i];
        while (i > 0) {
            std::size_t const parent = (i - 1) / 2;
            if (!before(v, heap[parent])) break;
            heap[i] = heap[parent];
            pos[heap[i]] = static_cast<int32_t>(i);
            i = parent;
        }
        heap[i] = v;
        pos[v] = static_cast<int32_t>(i);
    }

    template <class Before> void down(std::size_t i, Before const& before) {
        uint32_t const v = heap[i];
        std::size_t const n = heap.size();
        for (;;) {
            std::size_t child = 2 * i + 1;
            if (child >= n) break;
            if (child + 1 < n && before(heap[child + 1], heap[child])) child++;
            if (!before(heap[child], v)) break;
            heap[i] = heap[child];
            pos[heap[i]] = static_cast<int32_t>(i);
            i = child;
        }
        heap[i] = v;
        pos[v] = static_cast<int32_t>(i);
    }

public:
    bool empty() const { return heap.empty(); }

    // Empties the heap; positions are kept for vertices below n.
    void clear(std::size_t n) {
        for (uint32_t v : heap) pos[v] = -1;
        heap.clear();
        if (pos.size() < n) pos.resize(n, -1);
    }

    // Queues v, or moves it up after its priority rose.
    template <class Before> void push(uint32_t v, Before const& before) {
        if (pos[v] < 0) {
            heap.push_back(v);
            up(heap.size() - 1, before);
        } else {
            up(static_cast<std::size_t>(pos[v]), before);
        }
    }

    // Takes the vertex that orders first out of a non-empty heap.
    template <class Before> uint32_t pop(Before const& before) {
        uint32_t const top = heap[0];
        pos[top] = -1;
        uint32_t const last = heap.back();
        heap.pop_back();
        if (!heap.empty()) {
            heap[0] = last;
            pos[last] = 0;
            down(0, before);
        }
        return top;
    }
};

} // namespace tallisk
