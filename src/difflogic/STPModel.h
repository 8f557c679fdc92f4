// STPModel<T>: values for the vertices of a consistent difference graph.
//
// A fresh start vertex is joined to every vertex with active edges by a
// cost-0 edge; the value of a vertex is its negated shortest distance from
// the start, shifted so that the zero vertex gets 0. An edge u -> v of cost w
// then satisfies value(u) - value(v) <= w. The start edges are appended to
// the shared store (they are never registered or activated); the model's
// graph is a copy of the active graph plus these edges. Distances and
// values are WideValue<T>: exact, also where they leave the range of T.
#pragma once

#include "difflogic/EdgeGraph.h"
#include "difflogic/STPStore.h"
#include "difflogic/WideValue.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tallisk {

template <class T> class STPModel {
    using W = typename WideValue<T>::type;

    STPStore<T>& store;
    EdgeGraph graph;                        // active edges when made, then the start edges
    std::unordered_map<uint32_t, W> values; // by vertex: distance from the start

public:
    STPModel(STPStore<T>& s, EdgeGraph g) : store(s), graph(std::move(g)) {}

    // The vertices with an incoming or an outgoing edge, in increasing order.
    std::vector<VertexRef> vertsInGraph() const;
    // A new vertex with a cost-0 edge to every vertex of vertsInGraph.
    VertexRef addStartingPoint();
    // Shortest distances from start over the model's graph into values.
    void bellmanFord(VertexRef start);
    // Moves the distances so that the zero vertex has distance 0.
    void shiftZero();
    // The three steps above; nothing when the graph is empty.
    void createModel();
    // The value of every vertex with a distance: 0 minus the distance.
    std::unordered_map<VertexRef, W, VertexRefHash> getAllValues() const;

    EdgeGraph const& getGraph() const { return graph; }
};

} // namespace tallisk
