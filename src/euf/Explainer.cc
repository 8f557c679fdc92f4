/*
 * Turns a queried equality into literals by climbing parent links. explain takes pairs off a work
 * list, NCA finds where the climbs from both ends meet, and explainAlongPath goes up to that
 * enode, passing edges to explainEdge. A literal edge yields its label, while a congruence edge
 * puts argument pairs back on the list. makeUnion contracts an edge once handled, so later climbs
 * jump over it; cleanup must undo this before the next explanation.
 */
#include "euf/Explainer.h"

#include "foundation/Exceptions.h"

#include <climits>

namespace tallisk {

Explainer::DupChecker::DupChecker(Explainer& e) : ex(e) {
    if (!ex.dupCheckerFree) throw InternalException();
    ex.dupCheckerFree = false;
    // Raising the generation makes earlier marks stale without touching the table. At INT_MAX the
    // table is emptied and counting restarts at 1, because 0 is what a new entry holds.
    if (ex.generation == INT_MAX) {
        ex.seenLiterals.clear();
        ex.generation = 1;
    } else {
        ex.generation++;
    }
}

Explainer::DupChecker::~DupChecker() { ex.dupCheckerFree = true; }

bool Explainer::DupChecker::alreadySeen(PtAsgn t) {
    // The two low bits hold the sign code, so term 5 with code 1 has key 21.
    int& g = ex.seenLiterals[(static_cast<uint64_t>(t.tr.x) << 2) | (t.sgn.code() & 3u)];
    if (g == ex.generation) return true;
    g = ex.generation;
    return false;
}

Explainer::~Explainer() = default;

void Explainer::makeUnion(ERef x, ERef y) {
    ERef const rx = findAndCompress(x);
    ERef const ry = findAndCompress(y);
    if (rx == ry) return;
    // The direction matters: explainEdge passes the parent second, so the representative of a
    // contracted stretch stays its topmost enode, whose parent link leads out of it.
    store[rx].setExpRoot(ry);
    cleanupList.push(rx);
    cleanupList.push(ry);
}

void Explainer::cleanup() {
    for (ERef e : cleanupList) store[e].setExpRoot(e);
    cleanupList.clear();
}

// The climbs advance in turn and mark what they pass; the first enode already marked by the other
// side is the nearest common one. A climb that has passed its root waits at ERef_Undef while the
// other goes on.
ERef Explainer::NCA(ERef x, ERef y) {
    ancestorMarks.clearAll();
    ERef hx = findAndCompress(x);
    ERef hy = findAndCompress(y);
    while (hx != hy) {
        if (hx != ERef_Undef) {
            if (ancestorMarks.testAndMark(store[hx].getCid())) return hx;
            hx = store[hx].getExpParent();
        }
        if (hy != ERef_Undef) {
            if (ancestorMarks.testAndMark(store[hy].getCid())) return hy;
            hy = store[hy].getExpParent();
        }
        if (hx == ERef_Undef && hy == ERef_Undef) return ERef_Undef;
    }
    return hx;
}

vec<PtAsgn> Explainer::explain(std::pair<ERef, ERef> eq) {
    // Declared before the cleaner and so destroyed after it: the expRoot marks are reset before
    // another explanation may start.
    DupChecker dc(*this);
    // One explanation runs at a time (the duplicate checker sees to it), so
    // the literals and the work list collect in kept storage; the answer is
    // copied out at its final size.
    vec<PtAsgn>& lits = litScratch;
    lits.clear();
    vec<std::pair<ERef, ERef>>& work = workScratch;
    work.clear();
    work.push(eq);
    // The expRoot marks must be reset on every exit, also by an exception.
    struct Cleaner {
        Explainer& ex;
        ~Cleaner() { ex.cleanup(); }
    } cleaner{*this};
    while (work.size() > 0) {
        std::pair<ERef, ERef> const p = work.last();
        work.pop();
        if (p.first == p.second) continue;
        ERef const w = NCA(p.first, p.second);
        if (w == ERef_Undef)
            throw InternalException("Equality explanation queried for terms not in same equivalence class");
        explainAlongPath(p.first, w, lits, work, dc);
        explainAlongPath(p.second, w, lits, work, dc);
    }
    vec<PtAsgn> result(lits.size());
    for (int i = 0; i < lits.size(); i++) result[i] = lits[i];
    return result;
}

void Explainer::explainAlongPath(ERef a, ERef w, vec<PtAsgn>& out, vec<std::pair<ERef, ERef>>& work, DupChecker& dc) {
    // Uniting an edge below w never changes w's representative.
    ERef const top = findAndCompress(w);
    ERef n = findAndCompress(a);
    while (n != top) {
        ERef const p = store[n].getExpParent();
        PtAsgn const r = explainEdge(n, p, work, dc);
        if (r != PtAsgn_Undef) out.push(r);
        // The parent may lie in a contracted stretch. With a to b to c and b-c explained earlier,
        // the climb from a handles a-b and then lands on c.
        n = findAndCompress(p);
    }
}

PtAsgn Explainer::explainEdge(ERef n, ERef p, vec<std::pair<ERef, ERef>>& work, DupChecker& dc) {
    PtAsgn const r = store[n].getExpReason();
    if (r.tr == PTRef::Undef) {
        enqueueArguments(n, p, work);
        makeUnion(n, p);
        return PtAsgn_Undef;
    }
    // A literal and its opposite are both needed when both label the path,
    // so duplicates are told apart by term and sign.
    bool const seen = dc.alreadySeen(r);
    makeUnion(n, p);
    return seen ? PtAsgn_Undef : r;
}

void Explainer::enqueueArguments(ERef n, ERef p, vec<std::pair<ERef, ERef>>& work) {
    if (n == p) return;
    Enode const& x = store[n];
    Enode const& y = store[p];
    // The count of x bounds the reading of both enodes, so they must have equally many arguments.
    // For f(a, b) and f(a, c) just (b, c) is queued.
    for (uint32_t i = 0; i < x.getArgCount(); i++) {
        if (x[i] == y[i]) continue;
        work.push(std::make_pair(x[i], y[i]));
        if (congruenceLog != nullptr) congruenceLog->push(std::make_pair(x[i], y[i]));
    }
}

void Explainer::pathStep(ERef x, ERef y, vec<PtAsgn>& lits, vec<std::pair<ERef, ERef>>& argPairs) {
    if (x == y) return;
    // Raw parent walk: outside explain every expRoot is the enode itself.
    ancestorMarks.clearAll();
    for (ERef n = x; n != ERef_Undef; n = store[n].getExpParent()) ancestorMarks.mark(store[n].getCid());
    ERef w = y;
    while (w != ERef_Undef && !ancestorMarks.isMarked(store[w].getCid())) w = store[w].getExpParent();
    if (w == ERef_Undef)
        throw InternalException("Equality explanation queried for terms not in same equivalence class");
    auto walk = [&](ERef from) {
        for (ERef n = from; n != w; n = store[n].getExpParent()) {
            ERef const p = store[n].getExpParent();
            PtAsgn const r = store[n].getExpReason();
            if (r.tr == PTRef::Undef) {
                Enode const& a = store[n];
                Enode const& b = store[p];
                for (uint32_t i = 0; i < a.getArgCount(); i++)
                    if (a[i] != b[i]) argPairs.push(std::make_pair(a[i], b[i]));
            } else {
                bool dup = false;
                // The search covers what the caller already had in lits, so calls sharing the
                // vector do not repeat a label.
                for (PtAsgn const& l : lits) dup = dup || l == r;
                if (!dup) lits.push(r);
            }
        }
    };
    walk(x);
    walk(y);
}

} // namespace tallisk
