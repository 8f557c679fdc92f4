// Elimination of if-then-else terms.
//
// IteHandler::rewrite replaces every top-level if-then-else term t (the
// formula itself, an argument of a term that is not an if-then-else, or the
// condition of one) by a fresh variable named ".ite" + t's handle + a suffix,
// and conjoins the formula with t's switch: for each leaf value v of t (a
// branch reached through if-then-else terms only), the condition of the paths
// that select v implies t = v. If-then-else terms that are only branches of
// others get no variable: they are folded into the enclosing switch.
//
// IteToSwitch builds, once per formula, the DAG of all if-then-else terms
// (ite::Dag); for each switch it copies the part reachable from the term,
// records the parent edges of the copy and computes the path conditions
// from the root down. The orders of the DAG fix the order of the generated
// implications: parent edges by parent node and then flag (false, the
// then-edge, first), leaves by node index.
//
// Nodes live in a region of 32-bit words: a leaf takes 2 words (header,
// term), an if-then-else node 5 (header, term, then-child, else-child,
// condition). The header holds the node id (its creation number within its
// DAG, bits 0-29) and, in bit 30, whether the node is an if-then-else; the
// child and condition words exist exactly when that bit is set.
// Every walk is iterative and marks visited nodes and terms in arrays that
// are emptied without being cleared (term walks use the logic's scratch sets,
// node walks a reused array), so a formula costs its own terms only.
#pragma once

#include "foundation/Map.h"
#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

namespace ite {

// Index of a node's first word in its DAG's node region.
struct NodeRef {
    uint32_t x;

    static const NodeRef Undef;

    constexpr bool operator==(NodeRef o) const { return x == o.x; }
    constexpr bool operator!=(NodeRef o) const { return x != o.x; }
    constexpr bool operator<(NodeRef o) const { return x < o.x; }
};

inline constexpr NodeRef NodeRef::Undef{0xffffffffu};

// The value form of a node record (see the file comment for its layout).
struct Node {
    static constexpr uint32_t iteBit = 1u << 30;
    static constexpr uint32_t idMask = iteBit - 1;

    uint32_t header;   // id, and iteBit for an if-then-else node
    PTRef term;        // the term the node stands for
    NodeRef thenChild; // if-then-else nodes only
    NodeRef elseChild; // if-then-else nodes only
    PTRef cond;        // if-then-else nodes only

    // An if-then-else node when cond is defined, else a leaf. Throws
    // OutOfMemoryException when id does not fit in 30 bits.
    Node(PTRef term, PTRef cond, NodeRef thenChild, NodeRef elseChild, unsigned id);

    bool isIte() const { return (header & iteBit) != 0; }
    uint32_t getId() const { return header & idMask; }
    // Words the record occupies in the region.
    int size() const { return isIte() ? 5 : 2; }
};

// The node region of one DAG, with the number of nodes allocated so far
// (the id of the next node).
class NodeAllocator : public RegionAllocator<uint32_t> {
    uint32_t count; // nodes allocated so far

public:
    static constexpr uint32_t initialCapacity = 1024; // words

    NodeAllocator() : RegionAllocator<uint32_t>(initialCapacity), count(0) {}
    NodeAllocator(NodeAllocator&& o) noexcept : RegionAllocator<uint32_t>(std::move(o)), count(o.count) { o.count = 0; }
    NodeAllocator& operator=(NodeAllocator&& o) noexcept {
        RegionAllocator<uint32_t>::operator=(std::move(o));
        count = o.count;
        o.count = 0;
        return *this;
    }

    // Writes the node at the end of the region and counts it. Throws
    // OutOfMemoryException when the region cannot grow.
    NodeRef alloc(Node const& n);
    // Drops every node; the region starts again at its initial capacity.
    void clear() override;
    uint32_t getCount() const { return count; }
};

// The path condition of a leaf and the leaf's term.
struct CondValPair {
    PTRef cond;
    PTRef val;
};

// The state of a term while a DAG is built.
enum class type : uint8_t { unseen = 0, pushed = 1, finished = 2 };

// An edge from a parent node to a child: negated is false for the
// then-child, true for the else-child. Ordered by parent, then flag.
using ParentEdge = std::pair<NodeRef, bool>;

class Dag {
    NodeAllocator nodes;
    Map<PTRef, NodeRef, PTRefHash> termToNode;       // one node per term
    Map<PTRef, bool, PTRefHash> topLevelFlags;       // terms in topLevelItes
    vec<PTRef> topLevelItes;                         // in registration order
    std::set<NodeRef> leaves;                        // filled by annotateWithParentInfo
    std::map<NodeRef, std::set<ParentEdge>> parents; // filled by annotateWithParentInfo
    mutable std::vector<uint8_t> walkMarks;          // by node id, all 0 between walks

public:
    Dag() = default;
    Dag(Dag&&) = default;
    Dag& operator=(Dag&&) = default;
    Dag(Dag const&) = delete;
    Dag& operator=(Dag const&) = delete;

    // A new if-then-else node (a leaf when cond is PTRef::Undef) for term,
    // entered in the term-to-node map. Throws OutOfMemoryException.
    NodeRef newNode(PTRef term, PTRef cond, NodeRef thenChild, NodeRef elseChild);
    // A new leaf for term.
    NodeRef newNode(PTRef term) { return newNode(term, PTRef::Undef, NodeRef::Undef, NodeRef::Undef); }

    bool hasNode(PTRef term) const { return termToNode.has(term); }
    // The node of term, which must have one.
    NodeRef getNode(PTRef term) const { return termToNode[term]; }
    uint32_t getNodeCount() const { return nodes.getCount(); }

    // ---- node records ----
    bool isIteNode(NodeRef n) const { return (nodes[n.x] & Node::iteBit) != 0; }
    uint32_t getId(NodeRef n) const { return nodes[n.x] & Node::idMask; }
    PTRef getTerm(NodeRef n) const { return PTRef{nodes[n.x + 1]}; }
    // The children and the condition; if-then-else nodes only.
    NodeRef getThen(NodeRef n) const { return NodeRef{nodes[n.x + 2]}; }
    NodeRef getElse(NodeRef n) const { return NodeRef{nodes[n.x + 3]}; }
    PTRef getCond(NodeRef n) const { return PTRef{nodes[n.x + 4]}; }

    // ---- top-level if-then-else terms ----
    bool isTopLevel(PTRef t) const { return topLevelFlags.has(t); }
    // Appends t to the top-level list unless it is there already.
    void registerTopLevel(PTRef t);
    vec<PTRef> const& getTopLevelItes() const { return topLevelItes; }

    // A new DAG holding copies of the nodes reachable from t's node, created
    // in post-order (then-subtree before else-subtree, for each node its new
    // leaves, then before else, and then the node itself).
    Dag getReachableSubGraph(Logic const& logic, PTRef t) const;
    // Records the parent edges of every node reachable from t's node (which
    // must exist; t's node gets an empty parent set) and the leaves reached.
    void annotateWithParentInfo(PTRef t);
    // One pair per leaf, leaves in descending node order: the disjunction,
    // over the leaf's parent edges, of the parent's path condition and the
    // edge's literal (the root's path condition is true). Needs
    // annotateWithParentInfo; throws std::out_of_range ("map::at") on a node
    // without parent information.
    vec<CondValPair> getCondValPairs(Logic& logic) const;

    std::set<NodeRef> const& getLeaves() const { return leaves; }
    std::map<NodeRef, std::set<ParentEdge>> const& getParents() const { return parents; }
};

} // namespace ite

// The DAG of one formula's if-then-else terms and their switches.
class IteToSwitch {
    Logic& logic;
    ite::Dag dag;
    vec<PTRef> switches; // one per top-level term, in the DAG's order

public:
    // Builds the DAG of formula.
    IteToSwitch(Logic& logic, PTRef formula) : logic(logic), dag(constructIteDag(formula, logic)) {}

    // One iterative walk over every term below root: a node for every
    // if-then-else term and for every branch that is not one, and the list
    // of top-level if-then-else terms.
    static ite::Dag constructIteDag(PTRef root, Logic const& logic);
    // Appends makeSwitch of every top-level term, in order.
    void constructSwitches();
    // The conjunction of (=> condition (= t leaf)) over t's leaves.
    PTRef makeSwitch(PTRef t);
    // formula when there is no switch, else formula and the conjunction of
    // the switches.
    PTRef conjoin(PTRef formula);

    ite::Dag const& getDag() const { return dag; }
    vec<PTRef> const& getSwitches() const { return switches; }
};

class IteHandler {
    Logic& logic;
    std::string suffix; // ends every auxiliary name made here

public:
    IteHandler(Logic& logic, std::string suffix) : logic(logic), suffix(std::move(suffix)) {}

    // formula without if-then-else terms, conjoined with the switches of its
    // top-level ones; the same handle when it has none. Throws what the
    // logic's constructors throw, and OutOfMemoryException.
    PTRef rewrite(PTRef formula);
    // g with every if-then-else term reached without passing through another
    // replaced by its auxiliary variable, rebuilt through the logic.
    PTRef replaceItes(PTRef g);
    // The auxiliary variable of the if-then-else term t, of t's sort, named
    // ".ite" + decimal(t's handle) + suffix, and registered in the logic as
    // standing for t. The same name and sort give the same variable again.
    // Should a symbol of the caller hold that name, ".<n>" (n = 1, 2, ...) is
    // appended until the name is free or already stands for t.
    PTRef getAuxVarFor(PTRef t);
    // The if-then-else term that the auxiliary variable v stands for. Only
    // variables made by getAuxVarFor are recognised: any other variable,
    // whatever its name, raises ApiException.
    static PTRef getIteTermFor(Logic const& logic, PTRef v);
};

} // namespace tallisk
