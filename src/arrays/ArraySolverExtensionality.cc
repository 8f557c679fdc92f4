// The extensionality check of the array solver: nodes of one primary tree
// whose signatures agree (the same weak root, and at every index where the
// stores above them could differ either the same indexed representative or
// a read with the same value) must be equal arrays.

#include "arrays/ArraySolver.h"

#include "euf/Egraph.h"
#include "terms/Logic.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

// What a node of the graph is known to be, relative to its weak root.
struct NodeSignature {
    NodeRef weakRoot = NodeRef_Undef;                          // root of the node's primary tree
    std::unordered_map<ERef, NodeRef, ERefHash> unknownValues; // index root -> indexed representative
    std::unordered_map<ERef, ERef, ERefHash> knownValues;      // index root -> root of the read's class

    bool operator==(NodeSignature const& o) const {
        return weakRoot == o.weakRoot && unknownValues == o.unknownValues && knownValues == o.knownValues;
    }
};

struct NodeSignatureHash {
    std::size_t operator()(NodeSignature const& s) const {
        uint32_t h = s.weakRoot.x;
        for (auto const& [k, v] : s.unknownValues) h ^= k.x + v.x;
        for (auto const& [k, v] : s.knownValues) h ^= k.x + v.x;
        return h;
    }
};

} // namespace

void ArraySolver::computeSelectsInfo() {
    refreshTermLists();
    for (ERef x : selectList) {
        TermParts const parts = partsOf(x);
        ERef const I = root(parts.index);
        NodeRef const A = classToNode.at(root(parts.array));
        NodeRef const r = getIndexedRepresentative(A, I);
        selectsInfo[r].emplace(I, x); // the first select keeps the entry
    }
}

bool ArraySolver::isFalseDisjunct(PTRef d) const {
    if (d == logic.getTerm_false()) return true;
    if (logic.isNot(d)) {
        PTRef const x = logic.getPterm(d)[0];
        return x == logic.getTerm_true() || getPolarity(x) == l_True;
    }
    return getPolarity(d) == l_False;
}

bool ArraySolver::checkExtensionality() {
    if (selectsInfo.empty()) computeSelectsInfo();
    std::vector<NodeRef> stack;
    stack.reserve(classToNode.size());
    for (auto const& [r, n] : classToNode) stack.push_back(n);
    if (stack.empty()) return false;

    std::unordered_map<NodeRef, NodeSignature, NodeRefHash> signatureOfNode;
    std::unordered_map<NodeSignature, NodeRef, NodeSignatureHash> nodeOfSignature;
    std::vector<std::pair<NodeRef, NodeRef>> candidates;
    while (!stack.empty()) {
        NodeRef const g = stack.back();
        if (signatureOfNode.count(g) != 0) {
            stack.pop_back();
            continue;
        }
        ArrayNode const& gn = nodes[static_cast<int>(g.x)];
        if (gn.hasPrimary() && signatureOfNode.count(gn.primaryTarget) == 0) {
            stack.push_back(gn.primaryTarget);
            continue;
        }
        stack.pop_back();
        NodeSignature sig;
        if (!gn.hasPrimary()) {
            sig.weakRoot = g;
            auto it = selectsInfo.find(g);
            if (it != selectsInfo.end())
                for (auto const& [I, x] : it->second) sig.knownValues.emplace(I, root(x));
        } else {
            sig = signatureOfNode.at(gn.primaryTarget);
            ERef const I = root(getIndexFromStore(gn.primaryStore));
            sig.unknownValues.erase(I);
            sig.knownValues.erase(I);
            NodeRef const r = getIndexedRepresentative(g, I);
            auto it = selectsInfo.find(r);
            if (it != selectsInfo.end() && it->second.count(I) != 0)
                sig.knownValues[I] = root(it->second.at(I));
            else
                sig.unknownValues[I] = r;
        }
        auto found = nodeOfSignature.find(sig);
        if (found != nodeOfSignature.end()) {
            candidates.emplace_back(g, found->second);
            found->second = g;
        } else {
            nodeOfSignature.emplace(sig, g);
        }
        signatureOfNode.emplace(g, std::move(sig));
    }

    for (auto const& [p, q] : candidates) {
        PTRef const c = computeExtensionalityClause(p, q);
        if (c == logic.getTerm_true()) continue;
        vec<PTRef> disjuncts;
        if (logic.isOr(c)) {
            for (PTRef d : logic.getPterm(c)) disjuncts.push(d);
        } else {
            // A lemma folded to the array equality alone is always a split.
            splitClauses.push(c);
            lemmasSent[static_cast<int>(ArrayLemma_t::Extensionality)]++;
            continue;
        }
        bool violated = true;
        for (PTRef d : disjuncts)
            if (!isFalseDisjunct(d)) violated = false;
        if (!violated) {
            for (PTRef d : disjuncts) {
                PTRef const a = logic.isNot(d) ? logic.getPterm(d)[0] : d;
                if (isBoolEquality(a)) defineBoolEquality(a);
            }
            splitClauses.push(c);
            lemmasSent[static_cast<int>(ArrayLemma_t::Extensionality)]++;
            continue;
        }
        hasExplanation = true;
        explanation.clear();
        for (PTRef d : disjuncts) {
            // Constants are no literals of the search and add nothing.
            if (d == logic.getTerm_false()) continue;
            if (logic.isNot(d)) {
                PTRef const x = logic.getPterm(d)[0];
                if (x != logic.getTerm_true()) explanation.push(PtAsgn(x, l_True));
            } else {
                explanation.push(PtAsgn(d, l_False));
            }
        }
        splitClauses.clear();
        return true;
    }
    return false;
}

PTRef ArraySolver::computeExtensionalityClause(NodeRef p, NodeRef q) const {
    Traversal const traversal(*this);
    ERef const pe = nodes[static_cast<int>(p.x)].eref;
    ERef const qe = nodes[static_cast<int>(q.x)].eref;
    ExplanationCursor c1(traversal, p, pe);
    ExplanationCursor c2(traversal, q, qe);
    IndexSet S;
    ExplanationSet R;
    c1.collectPrimaries(c2, S, R);
    for (ERef j : S) explainWeakCongruencePath(R, p, q, j);
    vec<PtAsgn> elements;
    for (PtAsgn const& l : R) elements.push(l);
    vec<PTRef> lits;
    for (PtAsgn const& l : elements) lits.push(l.sgn == l_True ? logic.mkNot(l.tr) : l.tr);
    lits.push(logic.mkBinaryEq(termOf(pe), termOf(qe)));
    return logic.mkOr(std::move(lits));
}

} // namespace tallisk
