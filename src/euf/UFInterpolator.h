// UFInterpolator: the interpolant of one equality conflict, built from the
// congruence graph that the interpolating explainer recorded for it.
//
// Colouring: every node gets the colour of its term (A, B or AB, from the
// partition masks); every literal edge the colour of its literal's label;
// every congruence edge the colour its two ends share. A congruence edge
// between an A and a B term (a mixed edge) is resolved first: the AB term
// between them is built from the AB nodes on its argument paths and inserted
// into the edge (or an end becomes AB when that term is the end itself).
// Argument paths are coloured before the congruence edges above them.
// The interpolant is then built recursively over the coloured path between
// the two sides of the conflict: factors are its maximal single-coloured
// stretches, parents the argument paths of its congruence edges, B-paths the
// B stretches below an A stretch (A-paths the dual). ":interpolation-euf-
// algorithm" 0 builds the interpolant, 2 the negated dual construction, 3
// chooses between them at random (seeded with 2 at every call).
// The graph is changed (colours, split edges) and is meant for one call.
#pragma once

#include "euf/CGraph.h"
#include "interpolation/TermColorInfo.h"
#include "interpolation/TheoryInterpolator.h"
#include "terms/pterms/PTRef.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace tallisk {

class Logic;
class SMTConfig;

class UFInterpolator : public TheoryInterpolator {
    SMTConfig& config;
    Logic& logic;
    CGraph& cgraph;
    std::map<PTRef, icolor_t> literalColors; // labels of the conflict's literals
    std::set<CNode*> coloredNodes;
    std::unique_ptr<TermColorInfo> colorInfo;
    std::map<CPath, icolor_t> factorLabels; // label last given to each factor

public:
    UFInterpolator(SMTConfig& c, Logic& l, CGraph& g) : config(c), logic(l), cgraph(g) {}
    ~UFInterpolator() = default;
    UFInterpolator(UFInterpolator const&) = delete;
    UFInterpolator& operator=(UFInterpolator const&) = delete;

    // The interpolant of the graph's conflict for the A partitions of mask.
    // Throws InternalException "Error in UFInterpolator::getInterpolant! No
    // labels passed" for null labels, "something went wrong" when the
    // conflict has no colour, and the colouring's errors; ApiException for
    // an ":interpolation-euf-algorithm" other than 0, 2 or 3.
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;

    // ---- colouring ----

    // Colours every node, then the edges from the conflict pair down.
    void colorCGraph();
    void colorNodes();
    // The colour of n's term, stored once.
    icolor_t colorNode(CNode* n);
    // The colour of an AB choice by the algorithm option: A for 2, a random
    // one for 3, B otherwise.
    icolor_t resolveABColor() const;
    // Colours a congruence edge by the colours of its two ends.
    void colorCongruenceEdge(CEdge* e);
    // Colours the path between x and y, and below every congruence edge on
    // a coloured path the paths between its arguments, those first.
    void colorEdges(CNode* x, CNode* y);
    // Colours the uncoloured edges from x to its root.
    void colorEdgesFrom(CNode* x);
    // Colours one edge: a literal edge by its label (a label AB resolved
    // like an AB choice), a congruence edge by
    // its ends, a mixed one after resolving it. True when e was split (e is
    // then deleted).
    bool colorEdge(CEdge* e);
    // Inserts the node of t between the ends of the mixed edge e.
    void splitEdge(CEdge* e, PTRef t);
    // The edges of the path from x to y (one tree, x != y) in path order into
    // out (empty on entry); answers how many lead away from x, walked from
    // source to target (the rest are walked from target to source). Throws
    // InternalException when x and y are in different trees.
    std::size_t getSortedEdges(CNode* x, CNode* y, std::vector<CEdge*>& out) const;
    // The colour of the conflict between lhs and rhs. Throws
    // InternalException "Error in UF interpolator, could not determine the
    // color of the conflict equality".
    icolor_t determineDisequalityColor(PTRef lhs, PTRef rhs, std::map<PTRef, icolor_t> const& labels) const;
    // Every coloured edge shares its colour with both of its ends.
    bool checkColors() const;

    // ---- output ----

    // The graph with its colours in Graphviz form.
    void printAsDotty(std::ostream& out);

    // ---- interpolant construction ----

    bool getSubpaths(CPath const& pi, CPath& pi1, CPath& theta, CPath& pi2);
    bool getSubpathsSwap(CPath const& pi, CPath& pi1, CPath& theta, CPath& pi2);
    // Cuts pi into single-coloured factors (appended after pi, which is the
    // last factor on entry) and collects the argument paths of its
    // congruence edges; true when pi's first edge is A-coloured.
    bool getFactorsAndParents(CPath const& pi, std::vector<CPath>& factors, std::vector<CPath>& parents);
    void labelFactors(std::vector<CPath> const& factors);
    // The B-paths (BSwap: A-paths) below pi, appended to out.
    void B(CPath const& pi, std::vector<CPath>& out);
    void BSwap(CPath const& pi, std::vector<CPath>& out);
    void Brec(CPath const& pi, std::vector<CPath>& out, std::set<CPath>& visited);
    void BrecSwap(CPath const& pi, std::vector<CPath>& out, std::set<CPath>& visited);
    // The implication from the equalities of D to that of pi.
    PTRef J(CPath const& pi, std::vector<CPath> const& D);
    PTRef I(CPath const& pi) { return Irec(pi); }
    PTRef ISwap(CPath const& pi) { return IrecSwap(pi); }
    PTRef Irec(CPath const& pi);
    PTRef IrecSwap(CPath const& pi);
    PTRef Iprime(CPath const& pi);
    PTRef IprimeSwap(CPath const& pi);

private:
    enum class Fn { Irec, IrecSwap, Iprime, IprimeSwap };
    // One step of the interpolant recursion: a finished term or a call.
    struct Item {
        PTRef term = PTRef::Undef; // a finished conjunct when fn is unused
        bool call = false;
        Fn fn = Fn::Irec;
        CPath path;
        bool negate = false;  // the call's result is negated
        bool grouped = false; // goes into the trailing group conjunction
    };
    // Evaluates fn on pi with an explicit stack (the recursion follows the
    // nesting of congruences, which deep terms make deep).
    PTRef evaluate(Fn fn, CPath const& pi);
    // The steps of one call, whose results are conjoined in order, the
    // grouped ones into one conjunct at the end.
    std::vector<Item> plan(Fn fn, CPath const& pi);
    void planIrec(CPath const& pi, bool swap, std::vector<Item>& items);
    void planIprime(CPath const& pi, bool swap, std::vector<Item>& items);
    void collectB(CPath const& pi, std::vector<CPath>& out, std::set<CPath>& visited, bool swap);
    bool subpaths(CPath const& pi, CPath& pi1, CPath& theta, CPath& pi2, icolor_t side);
    PTRef eq(CPath const& pi);
    int algorithm() const;
    // The term between the two ends of a mixed congruence edge.
    PTRef middleTerm(CNode* x, CNode* y);
    // Makes n the root of its tree by reversing its path to the old root.
    void reRoot(CNode* n);
    // Whether n's path to its root passes through m.
    bool reaches(CNode* n, CNode* m) const;
};

} // namespace tallisk
