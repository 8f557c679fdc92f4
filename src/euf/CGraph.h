// CGraph: the congruence graph of one Egraph explanation, the input of EUF
// interpolation.
//
// Nodes are terms, one node per term; an edge says that its two terms are
// equal, because an asserted literal says so (reason: the literal's term) or
// by congruence (reason PTRef::Undef: same symbol, pairwise equal arguments).
// Every node has at most one outgoing edge (next), towards the root of its
// tree, so the graph is a forest and two nodes of one tree are joined by
// exactly one path. The interpolating explainer records one edge per forest
// edge it explains, with the orientation of the explanation forest; conf1 and
// conf2 are the two terms whose equality the explanation derives.
// Layout: nodes and edges are heap objects owned by the graph, kept in
// creation order; cnodeOfTerm finds the node of a term.
#pragma once

#include "terms/pterms/PTRef.h"
#include "theory/InterpolationTypes.h"

#include <map>
#include <utility>
#include <vector>

namespace tallisk {

struct CEdge;

struct CNode {
    PTRef term;               // the node's term
    icolor_t color = I_UNDEF; // its interpolation colour
    CEdge* next = nullptr;    // the single outgoing edge, null for a root
    explicit CNode(PTRef t) : term(t) {}
};

struct CEdge {
    CNode* source;            // the node whose next this edge is
    CNode* target;            // the node it reaches
    PTRef reason;             // the literal term, PTRef::Undef for congruence
    icolor_t color = I_UNDEF; // its colour; I_UNDEF until coloured
    CEdge(CNode* s, CNode* t, PTRef r) : source(s), target(t), reason(r) {}
};

// A path between two nodes, in this direction.
using CPath = std::pair<CNode*, CNode*>;

class CGraph {
    std::vector<CNode*> cnodes;
    std::vector<CEdge*> cedges;
    std::map<PTRef, CNode*> cnodeOfTerm;

public:
    PTRef conf1 = PTRef::Undef; // the two sides of the explained equality
    PTRef conf2 = PTRef::Undef;

    CGraph() = default;
    CGraph(CGraph const&) = delete;
    CGraph& operator=(CGraph const&) = delete;
    ~CGraph();

    // The new node of t; null (and nothing changes) when t has a node.
    CNode* addCNode(PTRef t);
    // Adds the edge s -> t and makes it s's next (a replaced edge stays in
    // the edge list).
    void addCEdge(CNode* s, CNode* t, PTRef reason);
    // The same on the nodes of two terms, which must have nodes.
    void addCEdge(PTRef s, PTRef t, PTRef reason);
    // Deletes e (nothing for null) and drops it from the edge list, keeping
    // the order of the others. The source's next is not cleared.
    void removeCEdge(CEdge* e);
    // Deletes every node and edge; conf1 and conf2 stay.
    void clear();

    std::vector<CNode*> const& getNodes() const { return cnodes; }
    std::vector<CEdge*> const& getEdges() const { return cedges; }
    // The node of t, or null.
    CNode* findNode(PTRef t) const;
    // The node of t. Throws std::out_of_range when t has none.
    CNode* getNode(PTRef t) const { return cnodeOfTerm.at(t); }
};

} // namespace tallisk
