/*
 * Turns the edges in graph into concrete vertex values by shortest paths. createModel joins a
 * fresh source to the vertices that have edges, relaxes distances from it into values, then shifts
 * them so that vertex 0, if present, gets zero. getAllValues reads them back negated, so it needs
 * createModel first. The graph must hold no negative cycle, or the relaxation would not end.
 */
#include "difflogic/STPModel.h"

#include "difflogic/Converter.h"
#include "foundation/Delta.h"
#include "foundation/SafeInt.h"

#include <deque>

namespace tallisk {

template <class T> std::vector<VertexRef> STPModel<T>::vertsInGraph() const {
    std::vector<VertexRef> out;
    for (std::size_t v = 0; v < graph.incoming.size(); v++)
        if (!graph.incoming[v].empty() || !graph.outgoing[v].empty())
            out.push_back(VertexRef{static_cast<uint32_t>(v)});
    return out;
}

template <class T> VertexRef STPModel<T>::addStartingPoint() {
    VertexRef const s = store.newVertex();
    // The list is taken before s has an edge, so s never gets an edge to itself.
    for (VertexRef v : vertsInGraph()) {
        EdgeRef const e = store.newEdge(s, v, Converter<T>::getValue(0L));
        graph.addEdge(e, s, v);
    }
    return s;
}

template <class T> void STPModel<T>::bellmanFord(VertexRef start) {
    std::unordered_map<uint32_t, W> dist;
    // First in, first out; a vertex already waiting is not queued again, which
    // changes the order of work but not the distances.
    std::unordered_map<uint32_t, bool> queued;
    std::deque<uint32_t> queue;
    dist.emplace(start.x, WideValue<T>::of(Converter<T>::getValue(0L)));
    queue.push_back(start.x);
    queued[start.x] = true;
    while (!queue.empty()) {
        uint32_t const u = queue.front();
        queue.pop_front();
        queued[u] = false;
        if (u >= graph.outgoing.size()) continue;
        W const du = dist.at(u);
        for (EdgeRef f : graph.outgoing[u]) {
            Edge<T> const& edge = store.getEdge(f);
            W nd = du + WideValue<T>::of(edge.cost);
            auto it = dist.find(edge.to.x);
            if (it == dist.end())
                dist.emplace(edge.to.x, std::move(nd));
            else if (nd < it->second)
                it->second = std::move(nd);
            else
                continue;
            bool& q = queued[edge.to.x];
            if (!q) {
                q = true;
                queue.push_back(edge.to.x);
            }
        }
    }
    values = std::move(dist);
}

template <class T> void STPModel<T>::shiftZero() {
    auto it = values.find(0);
    if (it == values.end()) return;
    // Copied, because the loop also overwrites vertex 0's own entry.
    W const z = it->second;
    for (auto& [v, d] : values) d = d - z;
}

template <class T> void STPModel<T>::createModel() {
    if (graph.isEmpty()) return;
    VertexRef const s = addStartingPoint();
    bellmanFord(s);
    shiftZero();
}

template <class T>
std::unordered_map<VertexRef, typename WideValue<T>::type, VertexRefHash> STPModel<T>::getAllValues() const {
    std::unordered_map<VertexRef, W, VertexRefHash> out;
    W const zero = WideValue<T>::of(Converter<T>::getValue(0L));
    // Negation turns d[v] <= d[u] + c into value[u] - value[v] <= c. A lone edge of cost -2 from
    // vertex 0 to vertex 1 gives distances 0 and -2, hence values 0 and 2, and 0 - 2 <= -2 holds.
    for (auto const& [v, d] : values) out.emplace(VertexRef{v}, zero - d);
    return out;
}

template class STPModel<SafeInt>;
template class STPModel<Delta>;

} // namespace tallisk
