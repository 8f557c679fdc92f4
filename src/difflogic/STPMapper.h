// STPMapper<T>: the two-way map between terms and the graph of one
// difference-logic solver.
//
// Layout: vectors indexed by term id (the sequential id of the Pterm), by
// vertex or by edge. vertToTerm / termToVert link variables and vertices;
// termToEdge / edgeToTerm link atoms and their positive edges (an edge maps
// back to the last atom mapped onto it); edgeAsgn holds the literal whose
// assertion activated an edge; vertEdges lists, per vertex, every declared
// edge that starts or ends there, in declaration order, and outEdges the
// ones among them that start there. Every vector grows on
// demand with undefined fill values, and lookups past the end answer the
// undefined value without growing anything.
#pragma once

#include "arith/ArithLogic.h"
#include "difflogic/STPStore.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tallisk {

template <class T> class STPMapper {
    ArithLogic const& logic;
    STPStore<T>& store;
    std::vector<PTRef> vertToTerm;               // by vertex: its variable
    std::vector<VertexRef> termToVert;           // by term id: the variable's vertex
    std::vector<EdgeRef> termToEdge;             // by term id: the atom's positive edge
    std::vector<PTRef> edgeToTerm;               // by edge: the atom of a positive edge
    std::vector<PtAsgn> edgeAsgn;                // by edge: the literal that activated it
    std::vector<std::vector<EdgeRef>> vertEdges; // by vertex: declared edges at it
    std::vector<std::vector<EdgeRef>> outEdges;  // by vertex: declared edges leaving it

    uint32_t idOf(PTRef t) const { return logic.getPterm(t).getId(); }

    template <class V> static void put(std::vector<V>& v, std::size_t i, V const& value, V const& fill) {
        if (i >= v.size()) v.resize(i + 1, fill);
        v[i] = value;
    }
    template <class V> static V get(std::vector<V> const& v, std::size_t i, V const& fill) {
        return i < v.size() ? v[i] : fill;
    }

public:
    STPMapper(ArithLogic const& l, STPStore<T>& s) : logic(l), store(s) {}

    // Links the variable term and the vertex both ways.
    void setVert(PTRef term, VertexRef v) {
        put(termToVert, idOf(term), v, VertexRef::Undef);
        put(vertToTerm, v.x, term, PTRef::Undef);
    }
    // Makes e the atom's positive edge and the atom the edge's atom (a later
    // atom on the same edge takes the edge's entry over).
    void mapEdge(PTRef atom, EdgeRef e) {
        put(termToEdge, idOf(atom), e, EdgeRef::Undef);
        put(edgeToTerm, e.x, atom, PTRef::Undef);
    }
    // Lists e at both of its endpoints.
    void registerEdge(EdgeRef e) {
        Edge<T> const& edge = store.getEdge(e);
        std::size_t const top = std::max(edge.from.x, edge.to.x);
        if (top >= vertEdges.size()) {
            vertEdges.resize(top + 1);
            outEdges.resize(top + 1);
        }
        vertEdges[edge.from.x].push_back(e);
        vertEdges[edge.to.x].push_back(e);
        outEdges[edge.from.x].push_back(e);
    }
    void setAsgn(EdgeRef e, PtAsgn a) { put(edgeAsgn, e.x, a, PtAsgn_Undef); }
    void clearAsgn(EdgeRef e) {
        if (e.x < edgeAsgn.size()) edgeAsgn[e.x] = PtAsgn_Undef;
    }

    VertexRef getVertRef(PTRef term) const { return get(termToVert, idOf(term), VertexRef::Undef); }
    PTRef getVertTerm(VertexRef v) const { return get(vertToTerm, v.x, PTRef::Undef); }
    EdgeRef getEdgeRef(PTRef atom) const { return get(termToEdge, idOf(atom), EdgeRef::Undef); }
    PTRef getEdgeTerm(EdgeRef e) const { return get(edgeToTerm, e.x, PTRef::Undef); }
    PtAsgn getAsgn(EdgeRef e) const { return get(edgeAsgn, e.x, PtAsgn_Undef); }
    // The declared edges at v (an empty list past the end).
    std::vector<EdgeRef> const& edgesOf(VertexRef v) const {
        static std::vector<EdgeRef> const none;
        return v.x < vertEdges.size() ? vertEdges[v.x] : none;
    }
    // The declared edges leaving v, in declaration order.
    std::vector<EdgeRef> const& outEdgesOf(VertexRef v) const {
        static std::vector<EdgeRef> const none;
        return v.x < outEdges.size() ? outEdges[v.x] : none;
    }
    std::size_t vertexEdgeCount(VertexRef v) const { return v.x < vertEdges.size() ? vertEdges[v.x].size() : 0; }
    // Number of vertices that have a slot in vertToTerm.
    std::size_t termVertexSlots() const { return vertToTerm.size(); }

    // Empties every vector.
    void clear() {
        vertToTerm.clear();
        termToVert.clear();
        termToEdge.clear();
        edgeToTerm.clear();
        edgeAsgn.clear();
        vertEdges.clear();
        outEdges.clear();
    }
};

} // namespace tallisk
