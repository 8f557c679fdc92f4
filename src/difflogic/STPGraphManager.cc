#include "difflogic/STPGraphManager.h"

#include "difflogic/Converter.h"
#include "foundation/Delta.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeInt.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <limits>
#include <stdexcept>

namespace tallisk {

namespace {

// Whether a model value has drifted so far that sums with constants could
// leave the range although the distances themselves stay small.
bool farOut(__int128 v) {
    __int128 const limit = __int128(1) << 120;
    return v > limit || v < -limit;
}
bool farOut(Delta const&) { return false; }

} // namespace

template <class T> void STPGraphManager<T>::DFSResult::reset(std::size_t n) {
    for (VertexRef v : touched) {
        reached[v.x] = 0;
        state[v.x] = 0;
        rel[v.x] = 0;
    }
    touched.clear();
    order.clear();
    total = 0;
    if (reached.size() < n) {
        P const zero = WideValue<T>::of(Converter<T>::getValue(0L));
        reached.resize(n, 0);
        state.resize(n, 0);
        rel.resize(n, 0);
        dist.resize(n, zero);
        key.resize(n, zero);
    }
}

template <class T> void STPGraphManager<T>::fitVertices() {
    std::size_t const n = store.vertexCount;
    if (potential.size() >= n) return;
    P const zero = WideValue<T>::of(Converter<T>::getValue(0L));
    potential.resize(n, zero);
    raise.resize(n, zero);
    pred.resize(n, EdgeRef::Undef);
    isTarget.resize(n, 0);
}

template <class T> bool STPGraphManager<T>::activate(EdgeRef e, PtAsgn a) {
    // Timestamps are 32 bits; the clock goes back down on every backtrack, so
    // only a search that never backtracks could exhaust it.
    if (clock == std::numeric_limits<uint32_t>::max())
        throw std::overflow_error("Difference-logic timestamps exhausted");
    Edge<T>& edge = store.getEdge(e);
    edge.timestamp = ++clock;
    mapper.setAsgn(e, a);
    graph.addEdge(e, edge.from, edge.to);
    stats.activations++;
    fitVertices();
    if (repairPotential(e)) return true;
    // e closes a negative cycle: it goes again, and its negation holds by the
    // rest of the cycle, for as long as the newest edge of that path does.
    graph.removeLastEdge(e, edge.from, edge.to);
    edge.timestamp = 0;
    mapper.clearAsgn(e);
    clock--;
    stats.activations--;
    stats.cycles++;
    uint32_t newest = 0;
    for (EdgeRef h = pred[edge.from.x];; h = pred[store.getEdge(h).from.x]) {
        newest = std::max(newest, store.getEdge(h).timestamp);
        if (store.getEdge(h).from == edge.to) break;
    }
    insertDeduced(edge.neg, newest);
    return false;
}

template <class T> void STPGraphManager<T>::insertDeduced(EdgeRef e, uint32_t timestamp) {
    store.getEdge(e).timestamp = timestamp;
    auto const at = std::upper_bound(deducedEdges.begin(), deducedEdges.end(), timestamp,
                                     [this](uint32_t t, EdgeRef d) { return t < store.getEdge(d).timestamp; });
    deducedEdges.insert(at, e);
    stats.deduced++;
}

template <class T> bool STPGraphManager<T>::repairPotential(EdgeRef e) {
    Edge<T> const& s = store.getEdge(e);
    VertexRef const a = s.from;
    P const need = potential[a.x] - WideValue<T>::of(s.cost); // the least potential of s.to
    if (!(potential[s.to.x] < need)) return true;
    stats.repairs++;
    // Raise s.to and whatever follows it by the least amounts that keep
    // every edge: largest raise first, so each vertex is raised once. The
    // raised vertices keep their old values in raised / path.key until the
    // repair is known to succeed.
    auto const before = [this](uint32_t u, uint32_t v) { return raise[v] < raise[u]; };
    path.reset(store.vertexCount);
    queue.clear(store.vertexCount);
    P const zero = WideValue<T>::of(Converter<T>::getValue(0L));
    raise[s.to.x] = need - potential[s.to.x];
    path.state[s.to.x] = 1;
    path.touched.push_back(s.to);
    queue.push(s.to.x, before);
    raised.clear();
    bool drifted = false;
    while (!queue.empty()) {
        uint32_t const x = queue.pop(before);
        P const r = raise[x];
        path.state[x] = 2;
        if (x < graph.outgoing.size()) {
            for (EdgeRef f : graph.outgoing[x]) {
                Edge<T> const& F = store.getEdge(f);
                uint32_t const y = F.to.x;
                if (path.state[y] == 2) continue;
                P needed = r - reducedCost(F);
                if (!(zero < needed)) continue;
                if (y == a.x) {
                    // Raising the source would need the target raised
                    // again: the path to here and f close a negative cycle
                    // with e. The model goes back to what it was.
                    pred[y] = f;
                    for (VertexRef v : raised) potential[v.x] = path.key[v.x];
                    return false;
                }
                if (path.state[y] == 0) {
                    path.state[y] = 1;
                    path.touched.push_back(F.to);
                } else if (!(raise[y] < needed)) {
                    continue;
                }
                raise[y] = std::move(needed);
                pred[y] = f;
                queue.push(y, before);
            }
        }
        path.key[x] = potential[x];
        raised.push_back(VertexRef{x});
        potential[x] = potential[x] + r;
        drifted = drifted || farOut(potential[x]);
    }
    if (drifted) rebuildPotential();
    return true;
}

template <class T> void STPGraphManager<T>::rebuildPotential() {
    stats.rebuilds++;
    P const zero = WideValue<T>::of(Converter<T>::getValue(0L));
    std::size_t const n = potential.size();
    // Distances from a virtual start joined to every vertex at cost 0,
    // first in, first out; the active edges hold no negative cycle.
    std::vector<P> d(n, zero);
    std::vector<char> queued(n, 1);
    std::deque<uint32_t> queue;
    for (uint32_t v = 0; v < n; v++) queue.push_back(v);
    while (!queue.empty()) {
        uint32_t const u = queue.front();
        queue.pop_front();
        queued[u] = 0;
        if (u >= graph.outgoing.size()) continue;
        for (EdgeRef f : graph.outgoing[u]) {
            Edge<T> const& F = store.getEdge(f);
            P nd = d[u] + WideValue<T>::of(F.cost);
            if (!(nd < d[F.to.x])) continue;
            d[F.to.x] = std::move(nd);
            if (!queued[F.to.x]) {
                queued[F.to.x] = 1;
                queue.push_back(F.to.x);
            }
        }
    }
    for (std::size_t v = 0; v < n; v++) potential[v] = zero - d[v];
}

template <class T> void STPGraphManager<T>::dfsSearch(EdgeRef e, bool forward, DFSResult& out, bool targeted) {
    Edge<T> const& s = store.getEdge(e);
    // The competing start: paths from it that avoid e decide which vertices
    // do not need e. The vertex behind e starts the paths that use it.
    VertexRef const start = forward ? s.from : s.to;
    VertexRef const first = forward ? s.to : s.from;
    T const zero = Converter<T>::getValue(0L);
    // Smallest reduced length first; on equal lengths the paths that avoid e
    // come first, so that a tie is known before a vertex counts as needing e.
    auto const before = [&out](uint32_t u, uint32_t v) {
        if (out.key[u] < out.key[v]) return true;
        if (out.key[v] < out.key[u]) return false;
        return !out.rel[u] && out.rel[v];
    };
    out.reset(store.vertexCount);
    queue.clear(store.vertexCount);
    out.state[start.x] = 1;
    out.key[start.x] = WideValue<T>::of(zero);
    out.rel[start.x] = 0;
    out.touched.push_back(start);
    queue.push(start.x, before);
    out.state[first.x] = 1;
    out.key[first.x] = reducedCost(s);
    out.rel[first.x] = 1;
    out.dist[first.x] = WideValue<T>::of(zero);
    out.touched.push_back(first);
    queue.push(first.x, before);
    std::size_t open = 1; // waiting vertices whose best path needs e
    std::size_t unsettled = targets.size();
    auto const& lists = forward ? graph.outgoing : graph.incoming;
    while (open > 0 && !queue.empty()) {
        uint32_t const v = queue.pop(before);
        if (targeted && targetBound < out.key[v]) break;
        out.state[v] = 2;
        bool const r = out.rel[v] != 0;
        if (r) {
            open--;
            out.reached[v] = 1;
            out.order.push_back(VertexRef{v});
            if (v != first.x) out.total += mapper.vertexEdgeCount(VertexRef{v});
        }
        if (targeted && isTarget[v] && --unsettled == 0) break;
        if (v >= lists.size()) continue;
        for (EdgeRef f : lists[v]) {
            if (f == e) continue;
            Edge<T> const& F = store.getEdge(f);
            uint32_t const y = forward ? F.to.x : F.from.x;
            if (out.state[y] == 2) continue;
            P nk = out.key[v] + reducedCost(F);
            if (out.state[y] == 0) {
                out.state[y] = 1;
                out.touched.push_back(VertexRef{y});
            } else if (nk < out.key[y]) {
                if (out.rel[y]) open--;
            } else {
                // A path as short that avoids e: y does not need e.
                if (!r && out.rel[y] && !(out.key[y] < nk)) {
                    out.rel[y] = 0;
                    open--;
                    queue.push(y, before);
                }
                continue;
            }
            out.key[y] = std::move(nk);
            out.rel[y] = r;
            if (r) {
                out.dist[y] = out.dist[v] + WideValue<T>::of(F.cost);
                open++;
            }
            queue.push(y, before);
        }
    }
}

template <class T> std::vector<EdgeRef> STPGraphManager<T>::findConsequences(EdgeRef e) {
    stats.searches++;
    Edge<T> const s = store.getEdge(e);
    std::vector<EdgeRef> result;
    dfsSearch(e, false, back);
    // Vertices in increasing number, so that deductions come in a fixed order.
    std::vector<VertexRef> vertices(back.order);
    std::sort(vertices.begin(), vertices.end());
    // The far ends of the undetermined edges that leave those vertices are
    // all the forward side has to settle, and only up to the reduced length
    // at which the shortest of them could still be implied.
    for (VertexRef x : targets) isTarget[x.x] = 0;
    targets.clear();
    bool haveBound = false;
    P const& pa = potential[s.from.x];
    candidates.clear();
    for (VertexRef u : vertices) {
        for (EdgeRef f : mapper.outEdgesOf(u)) {
            Edge<T> const& F = store.getEdge(f);
            if (f == e || F.timestamp != 0) continue;
            candidates.push_back(f);
            P const bound = WideValue<T>::of(F.cost) - back.dist[u.x] - pa + potential[F.to.x];
            if (!haveBound || targetBound < bound) targetBound = bound;
            haveBound = true;
            if (!isTarget[F.to.x]) {
                isTarget[F.to.x] = 1;
                targets.push_back(F.to);
            }
        }
    }
    if (targets.empty()) return result;
    dfsSearch(e, true, fwd, true);

    P const cost = WideValue<T>::of(s.cost);
    for (EdgeRef f : candidates) {
        Edge<T>& F = store.getEdge(f);
        if (!fwd.reached[F.to.x]) continue;
        // The shortest active path from F's source through e to its target.
        P const total = back.dist[F.from.x] + cost + fwd.dist[F.to.x];
        if (total <= WideValue<T>::of(F.cost)) {
            F.timestamp = clock;
            result.push_back(f);
            deducedEdges.push_back(f);
            stats.deduced++;
        }
    }
    return result;
}

template <class T> bool STPGraphManager<T>::searchPath(EdgeRef e, uint32_t newest) {
    Edge<T> const& s = store.getEdge(e);
    T const zero = Converter<T>::getValue(0L);
    fitVertices();
    path.reset(store.vertexCount);
    queue.clear(store.vertexCount);
    auto const before = [this](uint32_t u, uint32_t v) { return path.key[u] < path.key[v]; };
    // No path within e's cost has a larger reduced length than this.
    P const bound = reducedCost(s);
    path.state[s.from.x] = 1;
    path.key[s.from.x] = WideValue<T>::of(zero);
    path.dist[s.from.x] = WideValue<T>::of(zero);
    pred[s.from.x] = EdgeRef::Undef;
    path.touched.push_back(s.from);
    queue.push(s.from.x, before);
    while (!queue.empty()) {
        uint32_t const g = queue.pop(before);
        if (bound < path.key[g]) return false;
        path.state[g] = 2;
        if (g == s.to.x) return path.dist[g] <= WideValue<T>::of(s.cost);
        if (g >= graph.outgoing.size()) continue;
        for (EdgeRef f : graph.outgoing[g]) {
            if (f == e) continue;
            Edge<T> const& F = store.getEdge(f);
            if (F.timestamp > newest) continue;
            uint32_t const w = F.to.x;
            if (path.state[w] == 2) continue;
            P nk = path.key[g] + reducedCost(F);
            if (path.state[w] == 0) {
                path.state[w] = 1;
                path.touched.push_back(F.to);
            } else if (!(nk < path.key[w])) {
                continue;
            }
            path.key[w] = std::move(nk);
            path.dist[w] = path.dist[g] + WideValue<T>::of(F.cost);
            pred[w] = f;
            queue.push(w, before);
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
    Edge<T> const& s = store.getEdge(e);
    uint32_t newest = 0;
    for (EdgeRef h = pred[s.to.x];; h = pred[store.getEdge(h).from.x]) {
        newest = std::max(newest, store.getEdge(h).timestamp);
        if (store.getEdge(h).from == s.from) break;
    }
    insertDeduced(e, newest);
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
    if (added.empty()) {
        // With no active edge left nothing carries a timestamp above t, and
        // no backtrack point still open saved a clock above t: the clock can
        // come down to t, which keeps it far from wrapping around. Every
        // model fits the empty graph: the drift of the old one goes.
        clock = std::min(clock, t);
        std::fill(potential.begin(), potential.end(), WideValue<T>::of(Converter<T>::getValue(0L)));
    }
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
    potential.clear();
    raise.clear();
    pred.clear();
    isTarget.clear();
    targets.clear();
    candidates.clear();
    back.reset(0);
    fwd.reset(0);
    path.reset(0);
    queue.clear(0);
}

template class STPGraphManager<SafeInt>;
template class STPGraphManager<Delta>;

} // namespace tallisk
