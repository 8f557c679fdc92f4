// SubstLoopBreaker: removes the cycles from a set of candidate substitutions.
//
// The graph has one node per substituted term (a variable, or another key
// term) and one per variable occurring in a replacement; a key points to
// every variable and every other key that occurs in its replacement term.
// Strongly connected components are found with Tarjan's algorithm (explicit
// stacks, no recursion); in every cycle the last-discovered node loses its
// substitution, and the search repeats until no cycle is left. A key whose
// replacement contains the key itself is a cycle too.
// Layout: nodes are fixed-size records in one word arena and target lists
// variable-size records (count, then entries) in another, both named by
// 32-bit references. A target list first holds the PTRefs of the targets in
// ascending order; graph construction overwrites each entry in place with the
// target's node reference.
// Invariant: every node whose target list is cut stays cut, so each round
// that finds a cycle removes one substitution for good and the loop ends.
#pragma once

#include "foundation/Map.h"
#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

// A 32-bit reference into one of the breaker's arenas; the tag says which.
template <class T> struct Ref {
    uint32_t x; // index of the record's first word

    static const Ref Undef;

    constexpr bool operator==(Ref o) const { return x == o.x; }
    constexpr bool operator!=(Ref o) const { return x != o.x; }
    constexpr bool operator<(Ref o) const { return x < o.x; }
};

template <class T> inline constexpr Ref<T> Ref<T>::Undef{0x7fffffff};

struct SNr;                        // tag of node references
struct TargetVarList;              // tag of target-list references
using SNRef = Ref<SNr>;            // a node (Ref<SNr>)
using TVLRef = Ref<TargetVarList>; // a target list

// The target lists of the nodes: header word (count in bits 0-29), entries.
class TargetVarListAllocator : private RegionAllocator<uint32_t> {
public:
    static constexpr uint32_t countMask = (1u << 30) - 1;

    TargetVarListAllocator() : RegionAllocator<uint32_t>(1024) {}

    // A new list of vars sorted ascending by handle. Throws
    // OutOfMemoryException (also for more entries than the header can count).
    TVLRef alloc(vec<PTRef>&& vars);
    // The number of entries of list r.
    uint32_t size(TVLRef r) const { return (*this)[r.x] & countMask; }
    // Entry i of list r, as a raw word (a PTRef or a node reference).
    uint32_t& entry(TVLRef r, uint32_t i) { return (*this)[r.x + 1 + i]; }
    uint32_t entry(TVLRef r, uint32_t i) const { return (*this)[r.x + 1 + i]; }
};

// A node of the substitution graph, with its Tarjan fields.
struct SubstNode {
    TargetVarListAllocator* tla; // holds the target list
    int32_t cursor;              // next target-list entry getNextChild returns
    int32_t index;               // Tarjan index; -1 while unvisited
    int32_t lowlink;             // Tarjan low link; -1 while unvisited
    uint32_t status;             // 2 unvisited, 0 on the component stack, 1 in a finished component
    PTRef tr;                    // the term the node stands for
    TVLRef targetVar;            // the target list; Undef once the substitution is dropped

    static constexpr uint32_t unvisited = 2;
    static constexpr uint32_t onStack = 0;
    static constexpr uint32_t finished = 1;

    // The next child's node, or Undef after the last one (or for a cut node).
    SNRef getNextChild();
    // The number of targets; 0 for a cut node.
    uint32_t nChildren() const { return targetVar == TVLRef::Undef ? 0 : tla->size(targetVar); }
    // Child i as a node reference (valid once the graph is built).
    SNRef getChild(uint32_t i) const { return SNRef{tla->entry(targetVar, i)}; }
};

// The nodes, with the map from a term to its node and the list of all nodes.
class SubstNodeAllocator : private RegionAllocator<uint32_t> {
    TargetVarListAllocator& tla;
    Logic const& logic;
    Map<PTRef, SNRef, PTRefHash> varToNode; // term -> its node
    vec<SNRef> nodes;                       // every node, in allocation order
    Map<PTRef, bool, PTRefHash> keyTerms;   // substituted terms that are not variables

public:
    static constexpr int nodeWords = static_cast<int>(sizeof(SubstNode) / sizeof(uint32_t));

    SubstNodeAllocator(TargetVarListAllocator& tla, Logic const& logic)
        : RegionAllocator<uint32_t>(1024), tla(tla), logic(logic) {}

    // Makes the substituted term t (not a variable) count as a target where
    // it occurs in a replacement; call before alloc.
    void addKeyTerm(PTRef t);
    // The node of var; a new one targets the variables and key terms of
    // target (none for PTRef::Undef). An existing node is returned as it is.
    SNRef alloc(PTRef var, PTRef target);
    // Every variable and key term occurring in t, each once (unordered).
    vec<PTRef> getVars(PTRef t) const;
    // Resets the Tarjan fields of every node.
    void clearTarjan();
    bool hasNode(PTRef t) const { return varToNode.has(t); }
    SNRef getNode(PTRef t) const { return varToNode[t]; }
    SubstNode& operator[](SNRef r) { return *reinterpret_cast<SubstNode*>(address(r.x)); }
    SubstNode const& operator[](SNRef r) const { return *reinterpret_cast<SubstNode const*>(address(r.x)); }
};

// Tarjan's strongly connected components over the node arena.
class TarjanAlgorithm {
    vec<SNRef> dfsStack;       // the depth-first path
    vec<SNRef> componentStack; // nodes not yet assigned to a component
    SubstNodeAllocator* sna;
    uint32_t nextIndex; // next Tarjan index to hand out

public:
    explicit TarjanAlgorithm(SubstNodeAllocator& sna) : sna(&sna), nextIndex(0) {}

    // Gives node n its index and pushes it on both stacks.
    void addNode(SNRef n);
    // The cycles reachable from start that are not yet finished: components
    // of two or more nodes, and single nodes that target themselves. Each
    // lists its first-discovered node first and its last-discovered last.
    std::vector<vec<SNRef>> getLoops(SNRef start);
};

class SubstLoopBreaker {
    Logic const& logic;
    Map<PTRef, bool, PTRefHash> seen; // terms already placed in the graph
    TargetVarListAllocator tla;
    SubstNodeAllocator sna;

public:
    explicit SubstLoopBreaker(Logic const& logic) : logic(logic), sna(tla, logic) {}
    SubstLoopBreaker(SubstLoopBreaker const&) = delete;
    SubstLoopBreaker& operator=(SubstLoopBreaker const&) = delete;

    // The substitutions (entries with sign true) left after breaking every
    // cycle, in the input's key order. Meant for one call per breaker.
    MapWithKeys<PTRef, PTRef, PTRefHash> operator()(MapWithKeys<PTRef, PtAsgn, PTRefHash>&& substitutions);

    // Builds the graph; returns the roots of a depth-first forest over it.
    vec<SNRef> constructSubstitutionGraph(MapWithKeys<PTRef, PtAsgn, PTRefHash> const& substs);
    // Every cycle reachable from the start nodes (see TarjanAlgorithm::getLoops).
    std::vector<vec<SNRef>> findLoops(vec<SNRef> const& startNodes);
    // Cuts the last node of every loop; returns the nodes it pointed to.
    vec<SNRef> breakLoops(std::vector<vec<SNRef>> const& loops);
    // The entries of substs with sign true whose node keeps its targets.
    MapWithKeys<PTRef, PTRef, PTRefHash> constructLooplessSubstitution(MapWithKeys<PTRef, PtAsgn, PTRefHash>&& substs);
    // Debugging aid: lists the loops on standard error ("No loops\n" when
    // there are none) and returns the graph in Graphviz form.
    std::string printGraphAndLoops(vec<SNRef> const& startNodes, std::vector<vec<SNRef>> const& loops) const;
};

} // namespace tallisk
