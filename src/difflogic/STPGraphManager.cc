#include "difflogic/STPGraphManager.h"

#include "difflogic/Converter.h"
#include "foundation/Delta.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeInt.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <stdexcept>

namespace tallisk {

template <class T> void STPGraphManager<T>::DFSResult::reset(std::size_t n) {
    for (VertexRef v : order) reached[v.x] = 0;
    order.clear();
    total = 0;
    if (reached.size() < n) {
        reached.resize(n, 0);
        dist.resize(n, Converter<T>::getValue(0L));
    }
}

template <class T> void STPGraphManager<T>::activate(EdgeRef e, PtAsgn a) {
    // Timestamps are 32 bits; the clock goes back down on every backtrack, so
    // only a search that never backtracks could exhaust it.
    if (clock == std::numeric_limits<uint32_t>::max())
        throw std::overflow_error("Difference-logic timestamps exhausted");
    Edge<T>& edge = store.getEdge(e);
    edge.timestamp = ++clock;
    mapper.setAsgn(e, a);
    graph.addEdge(e, edge.from, edge.to);
    stats.activations++;
}

template <class T> void STPGraphManager<T>::dfsSearch(VertexRef start, bool forward, DFSResult& out) {
    out.reset(store.vertexCount);
    out.reached[start.x] = 1;
    out.dist[start.x] = Converter<T>::getValue(0L);
    out.order.push_back(start);
    auto const& lists = forward ? graph.outgoing : graph.incoming;
    stack.clear();
    stack.push_back(start);
    while (!stack.empty()) {
        VertexRef const u = stack.back();
        stack.pop_back();
        if (u.x >= lists.size()) continue;
        for (EdgeRef f : lists[u.x]) {
            Edge<T> const& edge = store.getEdge(f);
            VertexRef const w = forward ? edge.to : edge.from;
            T nd = out.dist[u.x] + edge.cost;
            if (out.reached[w.x]) {
                if (nd < out.dist[w.x]) {
                    out.dist[w.x] = std::move(nd);
                    stack.push_back(w);
                }
            } else {
                out.reached[w.x] = 1;
                out.dist[w.x] = std::move(nd);
                out.order.push_back(w);
                out.total += mapper.vertexEdgeCount(w);
                stack.push_back(w);
            }
        }
    }
}

template <class T> std::vector<EdgeRef> STPGraphManager<T>::findConsequences(EdgeRef e) {
    stats.searches++;
    Edge<T> const s = store.getEdge(e);
    dfsSearch(s.from, false, back);
    dfsSearch(s.to, true, fwd);
    bool const scanBack = back.total < fwd.total;
    DFSResult& scan = scanBack ? back : fwd;
    DFSResult& other = scanBack ? fwd : back;
    // Vertices in increasing number, so that deductions come in a fixed order.
    std::vector<VertexRef> vertices(scan.order);
    std::sort(vertices.begin(), vertices.end());

    std::vector<EdgeRef> result;
    for (VertexRef i : vertices) {
        // Length of the shortest active path from i through e (scanning back)
        // or through e to i (scanning forward), summed only when needed.
        T near = Converter<T>::getValue(0L);
        bool haveNear = false;
        for (EdgeRef f : mapper.edgesOf(i)) {
            if (f == e) continue;
            Edge<T>& F = store.getEdge(f);
            if (F.timestamp != 0) continue;
            VertexRef const nearEnd = scanBack ? F.from : F.to;
            VertexRef const farEnd = scanBack ? F.to : F.from;
            if (nearEnd != i || !other.reached[farEnd.x]) continue;
            if (!haveNear) {
                near = scan.dist[i.x] + s.cost;
                haveNear = true;
            }
            T const total = near + other.dist[farEnd.x];
            if (F.cost >= total) {
                F.timestamp = clock;
                result.push_back(f);
                deducedEdges.push_back(f);
                stats.deduced++;
            }
        }
    }
    return result;
}

template <class T> bool STPGraphManager<T>::searchPath(EdgeRef e, uint32_t newest) {
    Edge<T> const s = store.getEdge(e);
    std::size_t const n = store.vertexCount;
    for (VertexRef v : explTouched) {
        explReached[v.x] = 0;
        pred[v.x] = EdgeRef::Undef;
    }
    explTouched.clear();
    if (explReached.size() < n) {
        explReached.resize(n, 0);
        pred.resize(n, EdgeRef::Undef);
        explDist.resize(n, Converter<T>::getValue(0L));
    }
    // The source counts as reached from the start: without a negative cycle
    // no path back to it is shorter than the empty one.
    explReached[s.from.x] = 1;
    explDist[s.from.x] = Converter<T>::getValue(0L);
    explTouched.push_back(s.from);
    stack.clear();
    stack.push_back(s.from);
    while (!stack.empty()) {
        VertexRef const g = stack.back();
        stack.pop_back();
        if (g == s.to && explDist[g.x] <= s.cost) return true;
        if (g.x >= graph.outgoing.size()) continue;
        for (EdgeRef f : graph.outgoing[g.x]) {
            if (f == e) continue;
            Edge<T> const& F = store.getEdge(f);
            if (F.timestamp > newest) continue;
            VertexRef const w = F.to;
            T nd = explDist[g.x] + F.cost;
            if (!explReached[w.x]) {
                explReached[w.x] = 1;
                explTouched.push_back(w);
            } else if (!(nd < explDist[w.x])) {
                continue;
            }
            pred[w.x] = f;
            explDist[w.x] = std::move(nd);
            stack.push_back(w);
        }
    }
    return false;
}

template <class T> void STPGraphManager<T>::findExplanation(EdgeRef e, vec<PtAsgn>& out) {
    PtAsgn const own = mapper.getAsgn(e);
    if (own.tr != PTRef::Undef) {
        out.push(own);
        return;
    }
    stats.explanations++;
    Edge<T> const& s = store.getEdge(e);
    if (!searchPath(e, s.timestamp)) throw InternalException("Difference-logic edge explained without a path");
    VertexRef const from = s.from;
    for (EdgeRef h = pred[s.to.x];; h = pred[store.getEdge(h).from.x]) {
        assert(h != EdgeRef::Undef);
        out.push(mapper.getAsgn(h));
        stats.explainedEdges++;
        if (store.getEdge(h).from == from) break;
    }
}

template <class T> bool STPGraphManager<T>::settleDeclared(EdgeRef e) {
    if (graph.addedEdges.empty() || !searchPath(e, std::numeric_limits<uint32_t>::max())) return false;
    // The edge holds for as long as the newest edge of its path does.
    Edge<T>& s = store.getEdge(e);
    uint32_t newest = 0;
    for (EdgeRef h = pred[s.to.x];; h = pred[store.getEdge(h).from.x]) {
        newest = std::max(newest, store.getEdge(h).timestamp);
        if (store.getEdge(h).from == s.from) break;
    }
    s.timestamp = newest;
    auto const at = std::upper_bound(deducedEdges.begin(), deducedEdges.end(), newest,
                                     [this](uint32_t t, EdgeRef d) { return t < store.getEdge(d).timestamp; });
    deducedEdges.insert(at, e);
    stats.deduced++;
    return true;
}

template <class T> void STPGraphManager<T>::removeAfter(uint32_t t) {
    std::vector<EdgeRef>& added = graph.addedEdges;
    while (!added.empty()) {
        EdgeRef const e = added.back();
        Edge<T>& edge = store.getEdge(e);
        if (edge.timestamp <= t) {
            clock = edge.timestamp;
            break;
        }
        graph.removeLastEdge(e, edge.from, edge.to);
        edge.timestamp = 0;
        mapper.clearAsgn(e);
    }
    // With no active edge left nothing carries a timestamp above t, and no
    // backtrack point still open saved a clock above t: the clock can come
    // down to t, which keeps it far from wrapping around.
    if (added.empty()) clock = std::min(clock, t);
    while (!deducedEdges.empty()) {
        Edge<T>& edge = store.getEdge(deducedEdges.back());
        if (edge.timestamp <= t) break;
        edge.timestamp = 0;
        deducedEdges.pop_back();
    }
}

template <class T> void STPGraphManager<T>::clear() {
    graph.clear();
    clock = 0;
    deducedEdges.clear();
    back.reset(0);
    fwd.reset(0);
    for (VertexRef v : explTouched) {
        explReached[v.x] = 0;
        pred[v.x] = EdgeRef::Undef;
    }
    explTouched.clear();
}

template class STPGraphManager<SafeInt>;
template class STPGraphManager<Delta>;

} // namespace tallisk
