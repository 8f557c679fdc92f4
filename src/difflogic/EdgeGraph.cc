/*
 * Maintains the edge list and both adjacency lists as parallel stacks, so that undoing an addition
 * is three constant-time pops.
 */
#include "difflogic/EdgeGraph.h"

#include <algorithm>
#include <cassert>

namespace tallisk {

void EdgeGraph::addEdge(EdgeRef e, VertexRef from, VertexRef to) {
    std::size_t const top = std::max(from.x, to.x);
    // Testing incoming alone suffices because both lists are resized together.
    if (top >= incoming.size()) {
        incoming.resize(top + 1);
        outgoing.resize(top + 1);
    }
    addedEdges.push_back(e);
    incoming[to.x].push_back(e);
    outgoing[from.x].push_back(e);
}

void EdgeGraph::removeLastEdge(EdgeRef e, VertexRef from, VertexRef to) {
    // Each pop takes whatever is last, so edges must leave newest first.
    assert(!addedEdges.empty() && addedEdges.back() == e);
    assert(incoming[to.x].back() == e && outgoing[from.x].back() == e);
    (void)e;
    addedEdges.pop_back();
    incoming[to.x].pop_back();
    outgoing[from.x].pop_back();
}

void EdgeGraph::clear() {
    addedEdges.clear();
    incoming.clear();
    outgoing.clear();
}

} // namespace tallisk
