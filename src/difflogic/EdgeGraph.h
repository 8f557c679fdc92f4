// EdgeGraph: a set of active edges with their adjacency lists.
//
// addedEdges holds the edges in activation order; incoming[v] / outgoing[v]
// the edges ending / starting at v, also in activation order, so that
// backtracking pops from the ends. Removing edges never shortens incoming
// or outgoing: the graph stays non-empty (isEmpty) from its first edge until
// clear(). Invariant: incoming and outgoing have the same length.
#pragma once

#include "difflogic/STPStore.h"

#include <vector>

namespace tallisk {

class EdgeGraph {
public:
    std::vector<EdgeRef> addedEdges;            // active edges, in activation order
    std::vector<std::vector<EdgeRef>> incoming; // by vertex: active edges ending there
    std::vector<std::vector<EdgeRef>> outgoing; // by vertex: active edges starting there

    // Appends e to addedEdges, incoming[to] and outgoing[from], growing the
    // lists to cover both vertices.
    void addEdge(EdgeRef e, VertexRef from, VertexRef to);
    // Undoes the last addEdge, which must have added e from -> to.
    void removeLastEdge(EdgeRef e, VertexRef from, VertexRef to);
    void clear();
    // True when no edge was ever added since construction or clear().
    bool isEmpty() const { return incoming.empty(); }
};

} // namespace tallisk
