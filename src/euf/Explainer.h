// Explainer: the explanation forest of the Egraph and the explanation of
// why two enodes are equal.
//
// Every merge of two classes adds one forest edge between the two enodes
// whose equality caused it, labelled with the asserted literal or with
// PtAsgn_Undef for a congruence edge (the forest lives in the expParent and
// expReason fields of the enodes). The explanation of x = y is the set of
// literals on the forest path between x and y, congruence edges explained in
// turn through their argument pairs. During one explanation a union-find over
// expRoot marks the edges already explained, so each is explained once.
// Invariants: the edges form a forest whose trees are exactly the Egraph's
// classes; outside explain, expRoot of every enode is the enode itself.
#pragma once

#include "euf/EnodeStore.h"
#include "euf/U64FlatMap.h"
#include "foundation/Exceptions.h"
#include "foundation/Map.h"
#include "foundation/StampMarks.h"
#include "foundation/Vec.h"
#include "terms/pterms/PtAsgn.h"

#include <cstdint>
#include <utility>

namespace tallisk {

class Explainer {
protected:
    // Literal (term << 2 | sign code) -> generation of the explanation that
    // took it last (0: none yet).
    U64FlatMap<int> seenLiterals;
    int generation = 0;         // the current explanation's generation
    bool dupCheckerFree = true; // no explanation is running
    EnodeStore& store;
    vec<ERef> storedEdges; // per edge: the other end, then the re-rooted end
    vec<ERef> cleanupList; // enodes whose expRoot changed in this explanation
    // By cgid: the enodes the current common-ancestor search has passed
    // (kept apart from the enodes, which merging reads); cleared by each search.
    StampMarks ancestorMarks;
    vec<std::pair<ERef, ERef>>* congruenceLog = nullptr;
    vec<std::pair<ERef, ERef>> workScratch; // the pairs explain has still to explain
    vec<PtAsgn> litScratch;                 // the literals explain has found

public:
    // The duplicate-check scope of one explanation. Throws InternalException
    // when another explanation is running.
    class DupChecker {
        Explainer& ex;

    public:
        explicit DupChecker(Explainer& e);
        ~DupChecker();
        DupChecker(DupChecker const&) = delete;
        DupChecker& operator=(DupChecker const&) = delete;
        // Whether the literal was taken in this explanation; takes it.
        bool alreadySeen(PtAsgn l);
    };

    explicit Explainer(EnodeStore& s) : store(s) {}
    Explainer(Explainer const&) = delete;
    Explainer& operator=(Explainer const&) = delete;

    // The literals that force x = y (a pair), each once.
    virtual vec<PtAsgn> explain(std::pair<ERef, ERef> eq);
    // The reason of the edge n-p, or PtAsgn_Undef for a congruence edge (whose
    // argument pairs are queued) and for a literal already taken.
    virtual PtAsgn explainEdge(ERef n, ERef p, vec<std::pair<ERef, ERef>>& work, DupChecker& dc);
    virtual ~Explainer();
    // The literals that force x = y. Throws InternalException "Equality
    // explanation queried for terms not in same equivalence class".
    virtual vec<PtAsgn> explain(ERef x, ERef y) { return explain(std::make_pair(x, y)); }

    // Adds the edge of a merge of the classes of x and y. Throws
    // InternalException "Attempting to store explanation for already known
    // equality" when they are in one class.
    void storeExplanation(ERef x, ERef y, PtAsgn r);
    // Removes the most recently stored edge still present.
    void removeExplanation();
    // Number of edges stored.
    int edgeCount() const { return storedEdges.size() / 2; }

    // While set, every argument pair queued through a congruence edge by
    // explain is appended to the log (null: no logging).
    void setCongruenceLog(vec<std::pair<ERef, ERef>>* log) { congruenceLog = log; }

    // One level of the forest path between x and y, which must be in one
    // tree: the labels of its literal edges (each once, in path order) into
    // lits and the differing argument pairs of its congruence edges into
    // argPairs. Nothing is explained recursively. Throws InternalException
    // when x and y are in different trees.
    void pathStep(ERef x, ERef y, vec<PtAsgn>& lits, vec<std::pair<ERef, ERef>>& argPairs);

protected:
    void reRootOn(ERef n);
    ERef findAndCompress(ERef x) {
        // Two passes instead of recursion: find the representative, then point
        // every node of the path at it.
        ERef r = x;
        while (store[r].getExpRoot() != r) r = store[r].getExpRoot();
        ERef cur = x;
        while (cur != r) {
            ERef const next = store[cur].getExpRoot();
            if (next != r) {
                store[cur].setExpRoot(r);
                cleanupList.push(cur);
            }
            cur = next;
        }
        return r;
    }
    void makeUnion(ERef x, ERef y);
    ERef NCA(ERef x, ERef y);
    void explainAlongPath(ERef a, ERef w, vec<PtAsgn>& out, vec<std::pair<ERef, ERef>>& work, DupChecker& dc);
    void enqueueArguments(ERef n, ERef p, vec<std::pair<ERef, ERef>>& work);
    void cleanup();
};

// Called on every merge and undo, so defined where the Egraph can inline them.
inline void Explainer::reRootOn(ERef n) {
    ERef prev = ERef_Undef;
    PtAsgn prevReason = PtAsgn_Undef;
    ERef cur = n;
    while (cur != ERef_Undef) {
        Enode& c = store[cur];
        ERef const next = c.getExpParent();
        PtAsgn const nextReason = c.getExpReason();
        c.setExpParent(prev);
        c.setExpReason(prevReason);
        prev = cur;
        prevReason = nextReason;
        cur = next;
    }
}

inline void Explainer::storeExplanation(ERef x, ERef y, PtAsgn r) {
    ERef const rx = store[x].getRoot();
    ERef const ry = store[y].getRoot();
    if (rx == ry) throw InternalException("Attempting to store explanation for already known equality");
    // Re-root the smaller tree so that paths stay short.
    bool const xSmaller = store[rx].getSize() < store[ry].getSize();
    ERef const n = xSmaller ? x : y;
    ERef const o = xSmaller ? y : x;
    reRootOn(n);
    store[n].setExpParent(o);
    store[n].setExpReason(r);
    storedEdges.push(o);
    storedEdges.push(n);
}

inline void Explainer::removeExplanation() {
    ERef const n = storedEdges.last();
    storedEdges.pop();
    ERef const o = storedEdges.last();
    storedEdges.pop();
    // A later re-rooting may have reversed the edge.
    ERef const child = store[n].getExpParent() == o ? n : o;
    store[child].setExpParent(ERef_Undef);
    store[child].setExpReason(PtAsgn_Undef);
}

} // namespace tallisk
