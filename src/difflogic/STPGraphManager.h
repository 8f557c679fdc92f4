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
// everything above a timestamp pops from the ends of the lists; and every
// declared edge that the active edges imply carries a timestamp.
//
// Searches: potential is a model of the active edges (potential[u] -
// potential[v] <= c for every active u -> v of cost c), repaired when an
// activation breaks it, so the reduced costs c - potential[u] + potential[v]
// are never negative and shortest paths come in Dijkstra order. The
// consequence search of a new edge a -> b follows only the vertices whose
// shortest path from a (forward) or into b (backward) needs the new edge:
// an edge between two other vertices was implied before, so it carries a
// timestamp already. The backward side is searched first; the forward side
// then only until the far ends of the undetermined edges that leave the
// backward side's vertices are settled, or its lengths pass the longest at
// which one of them could still be implied. Scratch arrays are indexed by
// vertex and reset through the list of vertices a search touched.
#pragma once

#include "difflogic/EdgeGraph.h"
#include "difflogic/STPMapper.h"
#include "difflogic/STPStore.h"
#include "difflogic/VertexHeap.h"
#include "difflogic/WideValue.h"
#include "foundation/Delta.h"
#include "foundation/SafeInt.h"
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
    uint64_t repairs = 0;        // activations that moved the model
    uint64_t rebuilds = 0;       // models built from scratch
    uint64_t cycles = 0;         // activations refused for a negative cycle
    uint64_t explanations = 0;   // explanation searches (active edges answer at once)
    uint64_t explainedEdges = 0; // literals produced by explanation searches
};

template <class T> class STPGraphManager {
public:
    using P = typename WideValue<T>::type;

    // One side of a consequence search: the vertices whose shortest path
    // through the new edge is shorter than every path without it.
    struct DFSResult {
        std::vector<char> reached;      // by vertex: such a vertex, its distance final
        std::vector<P> dist;            // by vertex: shortest length from b / into a (where reached)
        uint64_t total = 0;             // declared edges at the reached vertices other than the start
        std::vector<VertexRef> order;   // the reached vertices in order of reaching
        std::vector<P> key;             // by vertex: reduced length of the best path so far
        std::vector<char> state;        // by vertex: 0 unseen, 1 waiting, 2 final
        std::vector<char> rel;          // by vertex: the best path so far needs the new edge
        std::vector<VertexRef> touched; // vertices whose entries are set

        void reset(std::size_t n);
    };

private:
    STPStore<T>& store;
    STPMapper<T>& mapper;

public:
    EdgeGraph graph;                   // the active edges
    uint32_t clock = 0;                // timestamp of the newest activation
    std::vector<EdgeRef> deducedEdges; // deduced edges, in deduction order
    std::vector<P> potential;          // by vertex: a model of the active edges
    STPGraphStats stats;

private:
    DFSResult back;                  // scratch of findConsequences: paths into the new edge's target
    DFSResult fwd;                   // scratch of findConsequences: paths out of the new edge's source
    DFSResult path;                  // scratch of the path searches
    std::vector<EdgeRef> pred;       // by vertex: the edge of the path search that reached it
    VertexHeap queue;                // scratch of every search
    std::vector<P> raise;            // scratch of repairPotential: by vertex
    std::vector<VertexRef> raised;   // scratch of repairPotential: vertices to reset
    std::vector<char> isTarget;      // scratch of findConsequences: by vertex
    std::vector<VertexRef> targets;  // scratch of findConsequences: far ends of candidate edges
    std::vector<EdgeRef> candidates; // scratch of findConsequences: undetermined edges leaving the backward side
    P targetBound{};                 // scratch of findConsequences: largest reduced length of use

    // Grows the arrays indexed by vertex to the store's vertex count.
    void fitVertices();
    P reducedCost(Edge<T> const& f) const { return WideValue<T>::of(f.cost) - potential[f.from.x] + potential[f.to.x]; }
    // Restores the model after e was activated: raises the potential of e's
    // target and of what follows it as far as needed. False, with the model
    // unchanged and pred holding a path from e's target to e's source, when
    // e closes a negative cycle.
    bool repairPotential(EdgeRef e);
    // Gives e the timestamp of a deduction, in its place in deducedEdges.
    void insertDeduced(EdgeRef e, uint32_t timestamp);
    // A model from scratch, when the repaired one drifts far from the
    // constants: negated shortest distances from a virtual start.
    void rebuildPotential();
    // The shortest active path from e's source to its target over edges
    // other than e with timestamps up to newest, into pred; false when none
    // is as short as e's cost.
    bool searchPath(EdgeRef e, uint32_t newest);

public:
    STPGraphManager(STPStore<T>& s, STPMapper<T>& m) : store(s), mapper(m) {}

    // Makes e active for the literal a: the next clock value becomes its
    // timestamp, and the model is repaired. When e would close a negative
    // cycle it is not activated: its negation is deduced instead (with the
    // timestamp of the newest edge of the rest of the cycle) and the answer
    // is false.
    bool activate(EdgeRef e, PtAsgn a);

    // The edges newly implied by the active edges now that e (just
    // activated) is among them; each gets e's timestamp and is appended to
    // deducedEdges. Path lengths are summed wide: no range to leave.
    std::vector<EdgeRef> findConsequences(EdgeRef e);

    // One side of findConsequences for the just activated e: forward, the
    // vertices x whose shortest path from e's source needs e, with their
    // distances from e's target; backward, the vertices u whose shortest path
    // into e's target needs e, with their distances into e's source.
    // Targeted, the search stops once every vertex of targets is settled or
    // the reduced lengths pass targetBound.
    void dfsSearch(EdgeRef e, bool forward, DFSResult& out, bool targeted = false);

    // Appends literals whose conjunction implies e, which must be active or
    // deduced: its own literal when active, else the literals of a shortest
    // active path from e's source to its target, using only edges not newer
    // than e, from the edge entering the target backwards.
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
