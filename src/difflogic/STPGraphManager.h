// STPGraphManager<T>: the graph work of one difference-logic solver:
// consequences of a newly activated edge, explanations of active or deduced
// edges by paths, and timestamp backtracking.
//
// Edge states: timestamp 0 is undetermined; a non-zero timestamp is either
// active (the edge is in graph and its mapper literal is set) or deduced (it
// is in deducedEdges, implied by the active edges whose timestamps are not
// above its own). clock is the timestamp of the newest activation; a deduced
// edge takes the timestamp of the activation that implied it. Invariant:
// timestamps grow along graph.addedEdges and along deducedEdges, so undoing
// everything above a timestamp pops from the ends of the lists.
//
// Searches use scratch arrays owned by the manager, indexed by vertex and
// reset through the list of vertices they touched, so a search costs what it
// visits rather than the number of vertices.
#pragma once

#include "difflogic/EdgeGraph.h"
#include "difflogic/STPMapper.h"
#include "difflogic/STPStore.h"
#include "foundation/Vec.h"
#include "terms/pterms/PtAsgn.h"

#include <cstdint>
#include <vector>

namespace tallisk {

// Counters of the graph searches.
struct STPGraphStats {
    uint64_t activations = 0;    // edges activated
    uint64_t deduced = 0;        // edges deduced
    uint64_t searches = 0;       // consequence searches (two sweeps each)
    uint64_t explanations = 0;   // explanation searches (active edges answer at once)
    uint64_t explainedEdges = 0; // literals produced by explanation searches
};

template <class T> class STPGraphManager {
public:
    // The result of one shortest-path sweep from a start vertex.
    struct DFSResult {
        std::vector<char> reached;    // by vertex: reached by the sweep
        std::vector<T> dist;          // by vertex: shortest length found (where reached)
        uint64_t total = 0;           // declared edges at the reached vertices other than the start
        std::vector<VertexRef> order; // the reached vertices, start first, in order of reaching

        void reset(std::size_t n);
    };

private:
    STPStore<T>& store;
    STPMapper<T>& mapper;

public:
    EdgeGraph graph;                   // the active edges
    uint32_t clock = 0;                // timestamp of the newest activation
    std::vector<EdgeRef> deducedEdges; // deduced edges, in deduction order
    STPGraphStats stats;

private:
    DFSResult back;                     // scratch of findConsequences: paths into the new edge's source
    DFSResult fwd;                      // scratch of findConsequences: paths out of the new edge's target
    std::vector<EdgeRef> pred;          // scratch of findExplanation: edge that reached each vertex
    std::vector<T> explDist;            // scratch of findExplanation: length of the path found
    std::vector<char> explReached;      // scratch of findExplanation
    std::vector<VertexRef> explTouched; // scratch of findExplanation: vertices to reset
    std::vector<VertexRef> stack;       // scratch of every search

    // Looks for an active path from e's source to its target, no longer than
    // e's cost, over edges other than e with timestamps up to newest; leaves
    // the path in pred. Throws std::overflow_error (SafeInt).
    bool searchPath(EdgeRef e, uint32_t newest);

public:
    STPGraphManager(STPStore<T>& s, STPMapper<T>& m) : store(s), mapper(m) {}

    // Makes e active for the literal a: the next clock value becomes its
    // timestamp.
    void activate(EdgeRef e, PtAsgn a);

    // The edges newly implied by the active edges now that e (just
    // activated) is among them; each gets e's timestamp and is appended to
    // deducedEdges. Throws std::overflow_error (SafeInt) when a path length
    // leaves the 64-bit range; the deductions made before stay.
    std::vector<EdgeRef> findConsequences(EdgeRef e);

    // Shortest active paths from start (forward) or into start (backward),
    // into out.
    void dfsSearch(VertexRef start, bool forward, DFSResult& out);

    // Appends literals whose conjunction implies e, which must be active or
    // deduced: its own literal when active, else the literals of an active
    // path from e's source to its target no longer than e's cost, using only
    // edges not newer than e, from the edge entering the target backwards.
    // Throws std::overflow_error (SafeInt) like findConsequences.
    void findExplanation(EdgeRef e, vec<PtAsgn>& out);

    // For an edge declared while edges are active: gives it a timestamp, as
    // a deduction, when the active edges imply it already. True when they do.
    bool settleDeclared(EdgeRef e);

    // Undoes every activation and deduction with a timestamp above t.
    void removeAfter(uint32_t t);

    // Back to the state of construction (the counters stay).
    void clear();
};

} // namespace tallisk
