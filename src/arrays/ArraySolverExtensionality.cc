// The extensionality check of the array solver: nodes of one primary tree
// whose signatures agree (the same weak root, and at every index where the
// stores above them could differ either the same indexed representative or
// a read with the same value) must be equal arrays.

#include "arrays/ArraySolver.h"

#include "euf/Egraph.h"
#include "terms/Logic.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

// What a node of the graph is known to be, relative to its weak root: per
// index class root, either its indexed representative there (the value is
// unknown) or the root of the class of a read there (known). The entries
// are sorted by index root, so equal contents mean equal vectors.
struct NodeSignature {
    struct Entry {
        ERef index;     // root of the index class
        bool known;     // a read gives the value
        uint32_t value; // the indexed representative (NodeRef) or the read's root (ERef)
        bool operator==(Entry const& o) const { return index == o.index && known == o.known && value == o.value; }
    };
    NodeRef weakRoot = NodeRef_Undef; // root of the node's primary tree
    std::vector<Entry> entries;

    bool operator==(NodeSignature const& o) const { return weakRoot == o.weakRoot && entries == o.entries; }
    // Sets the entry of index I, replacing an earlier one.
    void set(ERef I, bool known, uint32_t value) {
        auto it =
            std::lower_bound(entries.begin(), entries.end(), I, [](Entry const& e, ERef i) { return e.index.x < i.x; });
        if (it != entries.end() && it->index == I)
            *it = Entry{I, known, value};
        else
            entries.insert(it, Entry{I, known, value});
    }
};

struct NodeSignatureHash {
    std::size_t operator()(NodeSignature const& s) const {
        uint32_t h = s.weakRoot.x;
        for (NodeSignature::Entry const& e : s.entries) h ^= e.index.x + e.value;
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
    return isAssertedFalse(d);
}

void ArraySolver::findExtensionalityCandidates() {
    std::vector<std::pair<NodeRef, NodeRef>>& candidates = extCandidates;
    candidates.clear();
    extCandidatesKnown = true;
    std::vector<NodeRef> stack;
    // In the order of a hash map from class roots to nodes filled in node
    // order, so the pairs found are those of such a map.
    std::unordered_map<ERef, NodeRef, ERefHash> byRoot;
    for (int n = 0; n < nodes.size(); n++) byRoot.emplace(nodes[n].eref, NodeRef{static_cast<uint32_t>(n)});
    stack.reserve(byRoot.size());
    for (auto const& [r, n] : byRoot) stack.push_back(n);
    if (stack.empty()) return;

    // By node; a node's signature is known once its flag is set.
    std::vector<NodeSignature> signatureOfNode(static_cast<std::size_t>(nodes.size()));
    std::vector<char> known(static_cast<std::size_t>(nodes.size()), 0);
    std::unordered_map<NodeSignature, NodeRef, NodeSignatureHash> nodeOfSignature;
    while (!stack.empty()) {
        NodeRef const g = stack.back();
        if (known[g.x]) {
            stack.pop_back();
            continue;
        }
        ArrayNode const& gn = nodes[static_cast<int>(g.x)];
        if (gn.hasPrimary() && !known[gn.primaryTarget.x]) {
            stack.push_back(gn.primaryTarget);
            continue;
        }
        stack.pop_back();
        NodeSignature& sig = signatureOfNode[g.x];
        if (!gn.hasPrimary()) {
            sig.weakRoot = g;
            auto it = selectsInfo.find(g);
            if (it != selectsInfo.end())
                for (auto const& [I, x] : it->second) sig.set(I, true, root(x).x);
        } else {
            sig = signatureOfNode[gn.primaryTarget.x];
            ERef const I = root(getIndexFromStore(gn.primaryStore));
            NodeRef const r = getIndexedRepresentative(g, I);
            auto it = selectsInfo.find(r);
            if (it != selectsInfo.end() && it->second.count(I) != 0)
                sig.set(I, true, root(it->second.at(I)).x);
            else
                sig.set(I, false, r.x);
        }
        known[g.x] = 1;
        auto found = nodeOfSignature.find(sig);
        if (found != nodeOfSignature.end()) {
            candidates.emplace_back(g, found->second);
            found->second = g;
        } else {
            nodeOfSignature.emplace(sig, g);
        }
    }
}

bool ArraySolver::checkExtensionality() {
    if (selectsInfo.empty()) computeSelectsInfo();
    // The signatures depend on the graph and the classes alone, which stay
    // while the graph does; only the lemmas read the current explanations.
    if (!extCandidatesKnown) findExtensionalityCandidates();
    // A conflict drops this call's lemmas and the definitions made for their
    // Bool equalities, which a later lemma must hand out again; splits made
    // before the call (witnesses of this check) stay pending.
    int const pendingBefore = splitClauses.size();
    std::vector<PTRef> definedHere;
    // Read in place: making the clauses leaves the graph and its candidates be.
    for (auto const& [p, q] : extCandidates) {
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
                if (isBoolEquality(a) && defineBoolEquality(a)) definedHere.push_back(a);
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
        splitClauses.shrink(splitClauses.size() - pendingBefore);
        for (PTRef a : definedHere) definedBoolEqualities.erase(a);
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

void ArraySolver::finiteIndexLemmas() {
    refreshTermLists();
    if (finiteIndexList.empty()) return;
    // Nodes that are not weakly equivalent are taken to differ at an index
    // read by neither, and a finite index sort may have none left:
    // (distinct (g a) (g b) (g c) (g d) (g e)) over (Array Bool Bool) is
    // unsat.
    std::unordered_set<ERef, ERefHash> classSeen;
    // The classes of each sort, each by its first term, in list order.
    std::vector<std::pair<SRef, std::vector<ERef>>> bySort;
    for (ERef e : finiteIndexList) {
        if (!classSeen.insert(root(e)).second) continue;
        SRef const s = logic.getSortRef(termOf(e));
        auto it = std::find_if(bySort.begin(), bySort.end(), [s](auto const& g) { return g.first == s; });
        if (it == bySort.end()) it = bySort.insert(bySort.end(), {s, {}});
        it->second.push_back(e);
    }
    // By array class: its reads as (index root, read root), by index root.
    std::unordered_map<ERef, std::vector<std::pair<ERef, ERef>>, ERefHash> readsOf;
    for (ERef x : selectList) {
        TermParts const parts = partsOf(x);
        ERef const a = root(parts.array);
        if (classSeen.count(a) != 0) readsOf[a].emplace_back(root(parts.index), root(x));
    }
    for (auto& [a, reads] : readsOf) std::sort(reads.begin(), reads.end());
    for (auto const& [s, classes] : bySort) {
        // A class alone can be any array.
        if (classes.size() < 2) continue;
        if (logic.getSortStore()[s][0] == logic.getSort_bool()) {
            boolIndexLemmas(classes);
            continue;
        }
        static std::vector<std::pair<ERef, ERef>> const none;
        auto readsOfClass = [&](ERef e) -> std::vector<std::pair<ERef, ERef>> const& {
            auto const it = readsOf.find(root(e));
            return it == readsOf.end() ? none : it->second;
        };
        for (std::size_t i = 0; i < classes.size(); i++) {
            auto const& ri = readsOfClass(classes[i]);
            for (std::size_t j = 0; j < i; j++) {
                auto const& rj = readsOfClass(classes[j]);
                // Told apart by reads at one index class in different classes?
                bool apart = false;
                for (std::size_t p = 0, q = 0; p < ri.size() && q < rj.size() && !apart;) {
                    if (ri[p].first < rj[q].first)
                        p++;
                    else if (rj[q].first < ri[p].first)
                        q++;
                    else
                        apart = ri[p++].second != rj[q++].second;
                }
                if (apart) continue;
                // As the witness of the disequality atom: the same atom
                // gets the same index.
                PTRef const eq = logic.mkBinaryEq(termOf(classes[i]), termOf(classes[j]));
                PTRef const x = logic.getPterm(eq)[0];
                PTRef const y = logic.getPterm(eq)[1];
                std::string const name = ".ext_" + std::to_string(eq.x);
                PTRef const k = logic.mkVar(logic.getSortStore()[s][0], name.c_str());
                PTRef const reads =
                    logic.mkBinaryEq(logic.mkSelect(vec<PTRef>{x, k}), logic.mkSelect(vec<PTRef>{y, k}));
                if (isBoolEquality(reads)) defineBoolEquality(reads);
                splitClauses.push(logic.mkOr(vec<PTRef>{eq, logic.mkNot(reads)}));
                lemmasSent[static_cast<int>(ArrayLemma_t::Extensionality)]++;
            }
        }
    }
}

void ArraySolver::boolIndexLemmas(std::vector<ERef> const& classes) {
    PTRef const tt = logic.getTerm_true();
    PTRef const ff = logic.getTerm_false();
    ERef const T = root(enodeOf(tt));
    ERef const F = root(enodeOf(ff));
    if (selectsInfo.empty()) computeSelectsInfo();
    // The root of a read of the class at index class I, the read-over-weak-
    // equivalence lemmas holding; none when nothing reads its value there.
    auto valueAt = [&](ERef e, ERef I) {
        auto const it = selectsInfo.find(getIndexedRepresentative(classToNode.at(root(e)), I));
        if (it == selectsInfo.end()) return ERef_Undef;
        auto const jt = it->second.find(I);
        return jt == it->second.end() ? ERef_Undef : root(jt->second);
    };
    std::set<std::pair<ERef, ERef>> made;
    auto lemma = [&](ERef a, ERef b) {
        if (b < a) std::swap(a, b);
        if (!made.emplace(a, b).second) return;
        PTRef const x = termOf(a);
        PTRef const y = termOf(b);
        vec<PTRef> lits;
        for (PTRef k : {tt, ff}) {
            PTRef const eq = logic.mkBinaryEq(logic.mkSelect(vec<PTRef>{x, k}), logic.mkSelect(vec<PTRef>{y, k}));
            if (isBoolEquality(eq)) defineBoolEquality(eq);
            lits.push(logic.mkNot(eq));
        }
        lits.push(logic.mkBinaryEq(x, y));
        splitClauses.push(logic.mkOr(std::move(lits)));
        lemmasSent[static_cast<int>(ArrayLemma_t::Extensionality)]++;
    };
    // Over an element sort with values to spare, a value nothing reads can
    // be one no other array has there; over a finite one it cannot, and
    // then every class needs its reads (the lemma with a neighbour makes
    // them).
    SRef const elements = logic.getSortStore()[logic.getSortRef(termOf(classes[0]))][1];
    bool const counted = isFiniteSort(elements);
    std::map<std::pair<ERef, ERef>, ERef> bySignature;
    for (std::size_t i = 0; i < classes.size(); i++) {
        std::pair<ERef, ERef> const signature{valueAt(classes[i], T), valueAt(classes[i], F)};
        if (signature.first == ERef_Undef || signature.second == ERef_Undef) {
            if (counted) lemma(classes[i], classes[i > 0 ? i - 1 : 1]);
            continue;
        }
        auto const [at, fresh] = bySignature.emplace(signature, classes[i]);
        if (!fresh) lemma(classes[i], at->second);
    }
}

} // namespace tallisk
