// Walks of the weak-equivalence graph: the store indices on a path between
// two nodes modulo an index class, and the explanations of such paths.

#include "arrays/ArraySolver.h"

#include "euf/Egraph.h"
#include "terms/Logic.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

namespace tallisk {

namespace {

// root(getIndexFromStore(n.primaryStore)) for a node with a primary edge.
ERef primaryIndex(ArraySolver const& s, ArrayNode const& n, Egraph& egraph) {
    return egraph.getRoot(s.getIndexFromStore(n.primaryStore));
}

} // namespace

// ---- Traversal ----

ERef ArraySolver::Traversal::indexOf(NodeRef n, ArrayNode const& m) const {
    // Both branches must agree: the optional table holds, per node, the root of the primary edge's
    // index, which the fallback computes from m's primary store. The fallback reads primaryStore,
    // so callers test hasPrimary() first.
    return index ? (*index)[n.x] : primaryIndex(solver, m, solver.egraph);
}

// The depth of n in its primary tree, with 0 for a root. The depth table answers directly when the
// traversal has one; otherwise the chain is climbed to its root.
unsigned ArraySolver::Traversal::countPrimaryEdges(NodeRef n) const {
    if (depth) return (*depth)[n.x];
    unsigned count = 0;
    while (solver.nodes[static_cast<int>(n.x)].hasPrimary()) {
        n = solver.nodes[static_cast<int>(n.x)].primaryTarget;
        count++;
    }
    return count;
}

// Starts a new memo for one index class. Raising the stamp outdates the marks of all three tables
// at once, so a reset normally costs no pass over the nodes.
void ArraySolver::WalkMemo::reset(ERef index, std::size_t nodeCount) {
    I = index;
    // Without the special tables, lookups use the marked walks below. A caller that wants
    // nearestOfIndex to serve this index has to set them after the reset, since it clears them.
    special = nullptr;
    specialParent = nullptr;
    specialTin = nullptr;
    specialTout = nullptr;
    specialCount = 0;
    // The six vectors grow together, so the size of one stands for all. New marks are 0, a value
    // the stamp does not hold once reset is done, so fresh entries read as not computed.
    if (secondaryNodeMark.size() < nodeCount) {
        secondaryNodeMark.resize(nodeCount, 0);
        secondaryCountMark.resize(nodeCount, 0);
        representativeMark.resize(nodeCount, 0);
        secondaryNode.resize(nodeCount, NodeRef_Undef);
        representative.resize(nodeCount, NodeRef_Undef);
        secondaryCount.resize(nodeCount, 0);
    }
    if (++stamp == 0) {
        // The stamps wrapped round: old marks could look current.
        std::fill(secondaryNodeMark.begin(), secondaryNodeMark.end(), 0);
        std::fill(secondaryCountMark.begin(), secondaryCountMark.end(), 0);
        std::fill(representativeMark.begin(), representativeMark.end(), 0);
        stamp = 1;
    }
}

// Needs the special nodes sorted by entry time, with specialParent giving the nearest enclosing
// one. A subtree covers the times from tin up to but excluding tout. With tins 2 and 5, touts 10
// and 7, and n entered at 8, the search picks the second; 7 <= 8 rules it out, and its parent
// holds n because 10 > 8. A special n finds itself, because upper_bound steps past an equal time.
NodeRef ArraySolver::Traversal::nearestOfIndex(NodeRef n) const {
    // The last of them entered before n, then up their own chain until one
    // holds n below it: the nodes between lie beside n's path.
    uint32_t const t = solver.primaryTin[n.x];
    uint32_t const* const tin = memo->specialTin;
    uint32_t const* const after = std::upper_bound(tin, tin + memo->specialCount, t);
    // The all-ones value means no special node: either none was entered up to time t, or the
    // parent chain ran out. The root of n's primary tree is then the answer.
    uint32_t k = after == tin ? ~uint32_t(0) : static_cast<uint32_t>(after - tin - 1);
    while (k != ~uint32_t(0) && memo->specialTout[k] <= t) k = memo->specialParent[k];
    return k == ~uint32_t(0) ? solver.primaryTreeRoot[n.x] : memo->special[k];
}

// Follows primary edges until one has index I, crosses that node's secondary edge, and repeats
// until no edge is left to take. The memo serves a single index class, so a query for another one
// goes to the solver's own walk.
NodeRef ArraySolver::Traversal::indexedRepresentative(NodeRef n, ERef I) const {
    if (memo == nullptr || memo->I != I) return solver.getIndexedRepresentative(n, I);
    if (memo->special != nullptr) {
        // Up to the nearest node with the index, across its secondary edge,
        // and again.
        std::size_t const limit = 2 * static_cast<std::size_t>(solver.nodes.size()) + 2;
        NodeRef rep = n;
        for (std::size_t steps = 0;; steps++) {
            // A walk that ends cannot need this many steps, so passing the limit means the edges
            // form a cycle; throwing avoids looping forever.
            if (steps > limit) throw std::logic_error("Unreachable!");
            rep = nearestOfIndex(rep);
            ArrayNode const& node = solver.nodes[static_cast<int>(rep.x)];
            if (!node.hasPrimary() || !node.hasSecondary()) break;
            rep = node.secondaryTarget;
        }
        assert(rep == solver.getIndexedRepresentative(n, I));
        return rep;
    }
    // Every node on the way has the same representative.
    std::vector<NodeRef>& path = memo->path;
    path.clear();
    std::size_t const limit = 2 * static_cast<std::size_t>(solver.nodes.size()) + 2;
    NodeRef rep = n;
    for (;;) {
        // An earlier walk already resolved this node, so its answer holds for the whole path
        // collected so far.
        if (memo->representativeMark[rep.x] == memo->stamp) {
            rep = memo->representative[rep.x];
            break;
        }
        if (path.size() > limit) throw std::logic_error("Unreachable!");
        ArrayNode const& node = solver.nodes[static_cast<int>(rep.x)];
        if (!node.hasPrimary()) break;
        NodeRef next;
        if (indexOf(rep, node) != I)
            next = node.primaryTarget;
        else if (node.hasSecondary())
            next = node.secondaryTarget;
        else
            break;
        path.push_back(rep);
        rep = next;
    }
    // The end node is marked as well, being its own representative, so later walks that reach it
    // stop there.
    path.push_back(rep);
    for (NodeRef m : path) {
        memo->representativeMark[m.x] = memo->stamp;
        memo->representative[m.x] = rep;
    }
    assert(rep == solver.getIndexedRepresentative(n, I));
    return rep;
}

// Counts the secondary edges on the walk from n to its representative for I. walkStoreIndices
// compares these counts to bring two cursors level.
unsigned ArraySolver::Traversal::countSecondaryEdges(NodeRef n, ERef I) const {
    if (memo != nullptr && memo->I == I) {
        // count(m) is count(next) plus one for a secondary edge taken.
        std::vector<NodeRef>& path = memo->path;
        path.clear();
        unsigned count = 0;
        for (;;) {
            if (memo->secondaryCountMark[n.x] == memo->stamp) {
                count = memo->secondaryCount[n.x];
                break;
            }
            ArrayNode const& m = solver.nodes[static_cast<int>(n.x)];
            if (!m.hasPrimary()) break;
            NodeRef next;
            if (indexOf(n, m) == I) {
                if (!m.hasSecondary()) break;
                next = m.secondaryTarget;
            } else {
                next = m.primaryTarget;
            }
            path.push_back(n);
            n = next;
        }
        // Here n is either a node counted before or the end of the walk, whose count is 0. The
        // path is then unwound from its far end, adding one at each node whose primary edge has
        // index I. For a path a, b ending at c, where only a has that index, c and b get 0 and a
        // gets 1.
        memo->secondaryCountMark[n.x] = memo->stamp;
        memo->secondaryCount[n.x] = count;
        for (std::size_t k = path.size(); k-- > 0;) {
            NodeRef const m = path[k];
            ArrayNode const& node = solver.nodes[static_cast<int>(m.x)];
            if (indexOf(m, node) == I) count++;
            memo->secondaryCountMark[m.x] = memo->stamp;
            memo->secondaryCount[m.x] = count;
        }
        assert(path.empty() || count == Traversal(solver).countSecondaryEdges(path.front(), I));
        return count;
    }
    unsigned count = 0;
    for (;;) {
        ArrayNode const& m = solver.nodes[static_cast<int>(n.x)];
        if (!m.hasPrimary()) return count;
        if (indexOf(n, m) == I) {
            if (!m.hasSecondary()) return count;
            count++;
            n = m.secondaryTarget;
        } else {
            n = m.primaryTarget;
        }
    }
}

// Climbs primary edges only and returns the first node whose own primary edge has index I, or the
// tree root if there is none. Unlike indexedRepresentative, it does not cross the secondary edge
// found there.
NodeRef ArraySolver::Traversal::findSecondaryNode(NodeRef n, ERef I) const {
    if (memo != nullptr && memo->I == I && memo->special != nullptr) {
        NodeRef const m = nearestOfIndex(n);
        assert(m == Traversal(solver).findSecondaryNode(n, I));
        return m;
    }
    if (memo != nullptr && memo->I == I) {
        // Every node on the way up has the same answer.
        std::vector<NodeRef>& path = memo->path;
        path.clear();
        for (;;) {
            if (memo->secondaryNodeMark[n.x] == memo->stamp) {
                n = memo->secondaryNode[n.x];
                break;
            }
            ArrayNode const& m = solver.nodes[static_cast<int>(n.x)];
            if (!m.hasPrimary() || indexOf(n, m) == I) break;
            path.push_back(n);
            n = m.primaryTarget;
        }
        // On a memo hit n is already the answer, and that node's answer is itself, so marking it
        // along with the path is right in both cases.
        path.push_back(n);
        for (NodeRef m : path) {
            memo->secondaryNodeMark[m.x] = memo->stamp;
            memo->secondaryNode[m.x] = n;
        }
        assert(n == Traversal(solver).findSecondaryNode(path.front(), I));
        return n;
    }
    for (;;) {
        ArrayNode const& m = solver.nodes[static_cast<int>(n.x)];
        if (!m.hasPrimary()) return n;
        if (indexOf(n, m) == I) return n;
        n = m.primaryTarget;
    }
}

ArraySolver::IndexSet ArraySolver::Traversal::computeStoreIndices(NodeRef A, NodeRef B, ERef I) const {
    IndexSet S;
    walkStoreIndices(*this, walkStart(A, I), walkStart(B, I), I, S);
    return S;
}

void ArraySolver::Traversal::computeStoreIndices(NodeRef A, NodeRef B, ERef I, IndexList& S) const {
    // S is not reset here, so slots it already holds stay in it.
    walkStoreIndices(*this, walkStart(A, I), walkStart(B, I), I, S);
}

void ArraySolver::Traversal::computeStoreIndices(WalkStart const& A, WalkStart const& B, ERef I, IndexList& S) const {
    // The caller may compute a start once and reuse it for several partners, but it has to belong
    // to this same I. Only these asserts check that.
    assert(A.secondaryCount == countSecondaryEdges(A.node, I) && A.secondaryNode == findSecondaryNode(A.node, I));
    assert(B.secondaryCount == countSecondaryEdges(B.node, I) && B.secondaryNode == findSecondaryNode(B.node, I));
    walkStoreIndices(*this, A, B, I, S);
}

// ---- IndexList ----

void ArraySolver::IndexList::reset() {
    // The marks and the stamp belong to the solver, not to this list, so a reset also outdates the
    // marks of any other list over the same solver. Lists should therefore be filled one after
    // another, not in turns.
    items.clear();
    std::vector<uint32_t>& seen = solver.indexSeen;
    if (seen.size() < solver.slotIndex.size()) seen.resize(solver.slotIndex.size(), 0);
    if (++solver.indexStamp == 0) {
        // The stamps wrapped round: old marks could look current.
        std::fill(seen.begin(), seen.end(), 0);
        solver.indexStamp = 1;
    }
}

std::vector<ERef> ArraySolver::IndexList::get() const {
    std::vector<ERef> out;
    out.reserve(items.size());
    for (uint32_t k : items) out.push_back(solver.slotIndex[k]);
    return out;
}

// ---- walks ----

template <class Set>
void ArraySolver::Traversal::walkStoreIndices(Traversal const& t, WalkStart const& A, WalkStart const& B, ERef I,
                                              Set& S) {
    // A and B must have the same representative for I. The cursor with more secondary edges ahead
    // moves first: with counts 3 and 1, c1 takes two. Both then step together until their
    // secondary nodes coincide, which happens at the shared representative at the latest.
    Cursor c1(t, A.node);
    Cursor c2(t, B.node);
    unsigned k1 = A.secondaryCount;
    unsigned k2 = B.secondaryCount;
    // The secondary nodes of the cursors, known for the starts.
    NodeRef s1 = A.secondaryNode;
    NodeRef s2 = B.secondaryNode;
    if (k1 > k2) {
        for (; k1 > k2; k1--) c1.collectOneSecondary(S, I);
        // The secondary node passed in with the start is stale once the cursor has moved, so it is
        // looked up again; a cursor that stayed put keeps the given one.
        s1 = t.findSecondaryNode(c1.node, I);
    }
    if (k2 > k1) {
        for (; k2 > k1; k2--) c2.collectOneSecondary(S, I);
        s2 = t.findSecondaryNode(c2.node, I);
    }
    while (s2 != s1) {
        c1.collectOneSecondary(S, I);
        c2.collectOneSecondary(S, I);
        s1 = t.findSecondaryNode(c1.node, I);
        s2 = t.findSecondaryNode(c2.node, I);
    }
    // Both cursors now lie under the same secondary node. Their primary paths meet at or below it,
    // so none of the edges collected here has an index in class I.
    c1.collectOverPrimaries(S, c2.node);
}

// ---- Cursor ----

inline void ArraySolver::Cursor::addPrimary(IndexSet& S, NodeRef, ArrayNode const& m) const {
    // Inserts the index as the store names it, not its class root as primaryIndex would give.
    S.insert(traversal.getSolver().getIndexFromStore(m.primaryStore));
}

inline void ArraySolver::Cursor::addPrimary(IndexList& S, NodeRef n, ArrayNode const& m) const {
    S.insertSlot(traversal.primarySlot(n, m));
}

inline void ArraySolver::Cursor::addStore(IndexSet& S, ERef st) const {
    S.insert(traversal.getSolver().getIndexFromStore(st));
}

inline void ArraySolver::Cursor::addStore(IndexList& S, ERef st) const {
    ArraySolver const& s = traversal.getSolver();
    S.insertSlot(s.indexSlot(s.getIndexFromStore(st)));
}

// Finds the meeting point of two nodes in a primary tree and collects the index of each edge
// passed. The deeper side climbs first: with depths 3 and 1, a goes up two edges, then both climb
// together. The nodes must share a tree, since the last loop ends only when they meet. This cursor
// is left at the meeting point; other is a copy.
template <class Set> void ArraySolver::Cursor::collectOverPrimaries(Set& S, NodeRef other) {
    ArraySolver const& s = traversal.getSolver();
    unsigned d1 = traversal.countPrimaryEdges(node);
    unsigned d2 = traversal.countPrimaryEdges(other);
    NodeRef a = node;
    NodeRef b = other;
    auto up = [this, &s, &S](NodeRef& n) {
        ArrayNode const& m = s.nodes[static_cast<int>(n.x)];
        addPrimary(S, n, m);
        n = m.primaryTarget;
    };
    for (; d1 > d2; d1--) up(a);
    for (; d2 > d1; d2--) up(b);
    while (a != b) {
        up(a);
        up(b);
    }
    node = a;
}

// Moves the cursor over one secondary edge. The edge is recorded at m, but the store behind it may
// touch a different node under m, so the cursor first walks primaries to that near end and then
// jumps to the far end.
template <class Set> void ArraySolver::Cursor::collectOneSecondary(Set& S, ERef I) {
    ArraySolver const& s = traversal.getSolver();
    NodeRef const m = traversal.findSecondaryNode(node, I);
    ERef const st = s.nodes[static_cast<int>(m.x)].secondaryStore;
    // Only a malformed graph lacks the edge; stop rather than read past it.
    if (st == ERef_Undef || !s.nodes[static_cast<int>(m.x)].hasSecondary()) throw std::logic_error("Unreachable!");
    NodeRef const arrayEnd = s.nodeOfClass(s.partsOf(st).array);
    NodeRef const storeEnd = s.nodeOfClass(st);
    // The near end is the one whose own secondary node is m. A store can be crossed in either
    // direction, so both ends are tried.
    if (traversal.findSecondaryNode(arrayEnd, I) == m) {
        collectOverPrimaries(S, arrayEnd);
        node = storeEnd;
    } else if (traversal.findSecondaryNode(storeEnd, I) == m) {
        collectOverPrimaries(S, storeEnd);
        node = arrayEnd;
    } else {
        throw std::logic_error("Unreachable!");
    }
    addStore(S, st);
}

// The template bodies are defined in this source file, so other translation units can link only to
// what is instantiated here. A further set type needs its own lines here and matching addPrimary
// and addStore overloads.
template void ArraySolver::Cursor::collectOverPrimaries(IndexSet&, NodeRef);
template void ArraySolver::Cursor::collectOverPrimaries(IndexList&, NodeRef);
template void ArraySolver::Cursor::collectOneSecondary(IndexSet&, ERef);
template void ArraySolver::Cursor::collectOneSecondary(IndexList&, ERef);

// ---- ExplanationCursor ----

void ArraySolver::ExplanationCursor::collectOnePrimary(IndexSet& S, ExplanationSet& R) {
    ArraySolver const& s = traversal.getSolver();
    ArrayNode const& n = s.nodes[static_cast<int>(node.x)];
    ERef const st = n.primaryStore;
    PTRef const storeTerm = s.termOf(st);
    ERef const array = s.enodeOf(s.logic.getPterm(storeTerm)[0]);
    ERef const index = s.enodeOf(s.logic.getPterm(storeTerm)[1]);
    // The node may stand for the store term's class or for its array's class. That decides which
    // term the path enters the edge by and which it leaves by.
    bool const storeHere = s.nodeOfClass(st) == node;
    ERef const entry = storeHere ? st : array;
    ERef const exit = storeHere ? array : st;
    // The cursor keeps term within the class of node. For a term b and an edge of store(a, i, v)
    // entered from the store side, this records why b equals the store; then i is collected and
    // term becomes a, which lies in the target's class.
    if (term != entry) s.recordExplanationOfEgraphEquivalence(R, term, entry);
    S.insert(index);
    node = n.primaryTarget;
    term = exit;
}

// Same climb as Cursor::collectOverPrimaries, except that both cursors really move, because each
// carries its own term.
void ArraySolver::ExplanationCursor::collectPrimaries(ExplanationCursor& other, IndexSet& S, ExplanationSet& R) {
    unsigned d1 = traversal.countPrimaryEdges(node);
    unsigned d2 = traversal.countPrimaryEdges(other.node);
    for (; d1 > d2; d1--) collectOnePrimary(S, R);
    for (; d2 > d1; d2--) other.collectOnePrimary(S, R);
    while (node != other.node) {
        collectOnePrimary(S, R);
        other.collectOnePrimary(S, R);
    }
    // Meeting in one node makes the two terms equal but not identical, so the equality between
    // them is the last link to explain.
    if (term != other.term) traversal.getSolver().recordExplanationOfEgraphEquivalence(R, term, other.term);
}

void ArraySolver::ExplanationCursor::collectOneSecondary(ERef I, IndexSet& S, ExplanationSet& R) {
    ArraySolver const& s = traversal.getSolver();
    NodeRef const m = traversal.findSecondaryNode(node, I);
    ERef const st = s.nodes[static_cast<int>(m.x)].secondaryStore;
    if (st == ERef_Undef || !s.nodes[static_cast<int>(m.x)].hasSecondary()) throw std::logic_error("Unreachable!");
    ERef const array = s.enodeOf(s.logic.getPterm(s.termOf(st))[0]);
    NodeRef const arrayEnd = s.nodeOfClass(array);
    NodeRef const storeEnd = s.nodeOfClass(st);
    if (traversal.findSecondaryNode(storeEnd, I) == m) {
        // The temporary cursor starts at the near end with the edge's own term there. Joining it
        // explains the way from the current term to that end; it is then dropped and this cursor
        // continues from the far end.
        ExplanationCursor tmp(traversal, storeEnd, st);
        collectPrimaries(tmp, S, R);
        node = arrayEnd;
        term = array;
    } else {
        ExplanationCursor tmp(traversal, arrayEnd, array);
        collectPrimaries(tmp, S, R);
        node = storeEnd;
        term = st;
    }
    S.insert(s.getIndexFromStore(st));
}

// ---- explanations ----

void ArraySolver::recordExplanationOfEgraphEquivalence(ExplanationSet& R, ERef x, ERef y) const {
    if (x == y) return;
    vec<PtAsgn> const lits = egraph.getExplainer().explain(x, y);
    for (PtAsgn const& l : lits) R.insert(l);
}

ArraySolver::ExplanationSet ArraySolver::explainWeakEquivalencePath(ERef a1, ERef a2, ERef I) const {
    Traversal const traversal(*this);
    NodeRef const A = classToNode.at(root(a1));
    NodeRef const B = classToNode.at(root(a2));
    ExplanationCursor c1(traversal, A, a1);
    ExplanationCursor c2(traversal, B, a2);
    IndexSet S;
    ExplanationSet R;
    unsigned k1 = traversal.countSecondaryEdges(A, I);
    unsigned k2 = traversal.countSecondaryEdges(B, I);
    for (; k1 > k2; k1--) c1.collectOneSecondary(I, S, R);
    for (; k2 > k1; k2--) c2.collectOneSecondary(I, S, R);
    while (traversal.findSecondaryNode(c1.node, I) != traversal.findSecondaryNode(c2.node, I)) {
        c1.collectOneSecondary(I, S, R);
        c2.collectOneSecondary(I, S, R);
    }
    c1.collectPrimaries(c2, S, R);
    PTRef const indexTerm = termOf(I);
    for (ERef j : S) {
        PTRef const e = logic.mkBinaryEq(termOf(j), indexTerm);
        if (e != logic.getTerm_false()) R.insert(PtAsgn(e, l_False));
    }
    return R;
}

// K is an equality between two selects, a1[i1] = a2[i2], whose indices share a class. If the
// arrays are weakly equivalent modulo that class, the selects must be equal, so the path's
// literals, the index equalities and K being false contradict each other.
ArraySolver::ExplanationSet ArraySolver::readOverWeakEquivalenceConflict(PTRef K) const {
    PTRef const x = logic.getPterm(K)[0];
    PTRef const y = logic.getPterm(K)[1];
    PTRef const a1 = logic.getPterm(x)[0];
    PTRef const i1 = logic.getPterm(x)[1];
    PTRef const a2 = logic.getPterm(y)[0];
    PTRef const i2 = logic.getPterm(y)[1];
    ERef const e1 = enodeOf(i1);
    ERef const e2 = enodeOf(i2);
    ERef const I = root(e1);
    ExplanationSet R = explainWeakEquivalencePath(enodeOf(a1), enodeOf(a2), I);
    if (e1 != e2) recordExplanationOfEgraphEquivalence(R, e1, e2);
    // The path's disequalities speak of the root's term rather than i1, so the link from i1 to the
    // root belongs to the conflict too.
    if (e1 != I) recordExplanationOfEgraphEquivalence(R, e1, I);
    R.insert(PtAsgn(K, l_False));
    return R;
}

void ArraySolver::computeExplanation(PTRef K) {
    // The set is built before the members change, so an exception on the way leaves the previous
    // explanation as it was.
    ExplanationSet const R = readOverWeakEquivalenceConflict(K);
    hasExplanation = true;
    explanation.clear();
    for (PtAsgn const& l : R) explanation.push(l);
}

void ArraySolver::explainWeakCongruencePath(ExplanationSet& R, NodeRef p, NodeRef q, ERef j) const {
    ERef const I = root(j);
    if (j != I) recordExplanationOfEgraphEquivalence(R, j, I);
    NodeRef const r1 = getIndexedRepresentative(p, I);
    NodeRef const r2 = getIndexedRepresentative(q, I);
    ERef const pe = nodes[static_cast<int>(p.x)].eref;
    ERef const qe = nodes[static_cast<int>(q.x)].eref;
    auto mergeIn = [&R](ExplanationSet&& other) {
        for (PtAsgn const& l : other) R.insert(l);
    };
    if (r1 == r2) {
        mergeIn(explainWeakEquivalencePath(pe, qe, I));
        return;
    }
    ERef const x = selectsInfo.at(r1).at(I);
    ERef const y = selectsInfo.at(r2).at(I);
    PTRef const xt = termOf(x);
    PTRef const yt = termOf(y);
    ERef const ax = enodeOf(logic.getPterm(xt)[0]);
    ERef const ix = enodeOf(logic.getPterm(xt)[1]);
    ERef const ay = enodeOf(logic.getPterm(yt)[0]);
    ERef const iy = enodeOf(logic.getPterm(yt)[1]);
    mergeIn(explainWeakEquivalencePath(pe, ax, I));
    recordExplanationOfEgraphEquivalence(R, I, ix);
    mergeIn(explainWeakEquivalencePath(qe, ay, I));
    recordExplanationOfEgraphEquivalence(R, I, iy);
    if (x != y) recordExplanationOfEgraphEquivalence(R, x, y);
}

} // namespace tallisk
