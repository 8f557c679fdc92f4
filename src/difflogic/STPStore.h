// Vertices, edges and the store that owns the edges of one difference-logic
// solver.
//
// An edge from u to v with cost w states u - v <= w; a path u -> ... -> v of
// total cost L therefore implies u - v <= L. Vertices are numbered densely
// from 0; vertex 0 is the constant 0 and has no term. Every atom contributes
// two consecutive edges, one for the atom and one for its negation, that name
// each other in neg. Edges are only appended; clear() is the only removal.
// timestamp is 0 while an edge is neither active nor deduced.
#pragma once

#include <cstdint>
#include <vector>

namespace tallisk {

struct VertexRef {
    uint32_t x; // the vertex number

    static const VertexRef Undef;

    constexpr bool operator==(VertexRef o) const { return x == o.x; }
    constexpr bool operator!=(VertexRef o) const { return x != o.x; }
    constexpr bool operator<(VertexRef o) const { return x < o.x; }
};

inline constexpr VertexRef VertexRef::Undef{0xFFFFFFFF};

// A vertex hashes to its number.
struct VertexRefHash {
    uint32_t operator()(VertexRef v) const { return v.x; }
};

struct EdgeRef {
    uint32_t x; // index into STPStore::edges

    static const EdgeRef Undef;

    constexpr bool operator==(EdgeRef o) const { return x == o.x; }
    constexpr bool operator!=(EdgeRef o) const { return x != o.x; }
};

inline constexpr EdgeRef EdgeRef::Undef{0xFFFFFFFF};

template <class T> struct Edge {
    VertexRef from;     // source
    VertexRef to;       // target
    EdgeRef neg;        // the edge of the negated constraint, Undef when none
    T cost;             // from - to <= cost
    uint32_t timestamp; // 0 while neither active nor deduced
};

template <class T> class STPStore {
public:
    uint32_t vertexCount = 1;   // vertices handed out; the zero vertex exists from the start
    std::vector<Edge<T>> edges; // indexed by EdgeRef

    // A new vertex number.
    VertexRef newVertex() { return VertexRef{vertexCount++}; }
    // Appends an edge and returns its handle.
    EdgeRef newEdge(VertexRef from, VertexRef to, T const& cost) {
        edges.push_back(Edge<T>{from, to, EdgeRef::Undef, cost, 0});
        return EdgeRef{static_cast<uint32_t>(edges.size() - 1)};
    }
    Edge<T>& getEdge(EdgeRef e) { return edges[e.x]; }
    Edge<T> const& getEdge(EdgeRef e) const { return edges[e.x]; }
    // Back to the state of construction.
    void clear() {
        vertexCount = 1;
        edges.clear();
    }
};

} // namespace tallisk
