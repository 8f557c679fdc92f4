// Merging classes and finding congruences.
// The steps of one merge (and of its undo) each run once per call, about a
// hundred times per conflict, so they are forced inline into it.
#include "euf/Egraph.h"

#include "terms/Logic.h"

#include <cassert>

namespace tallisk {

bool Egraph::mergeLoop(PtAsgn r) {
    bool mergedAny = false;
    while (pending.size() > 0) {
        std::pair<ERef, ERef> const p = pending.last();
        pending.pop();
        ERef const a = p.first;
        ERef const b = p.second;
        if (enodeStore[a].getRoot() == enodeStore[b].getRoot()) continue;
        // Only the pair of the asserted literal carries it; the pairs found
        // later in the loop are congruences.
        explainer->storeExplanation(a, b, mergedAny ? PtAsgn_Undef : r);
        Expl why;
        if (unmergeable(enodeStore[a].getRoot(), enodeStore[b].getRoot(), why)) {
            explainUnmergeable(a, b, why);
            pending.clear();
            explainer->removeExplanation();
            return false;
        }
        merge(enodeStore[a].getRoot(), enodeStore[b].getRoot(), r);
        mergedAny = true;
    }
    return true;
}

[[gnu::always_inline]] inline void Egraph::merge(ERef x, ERef y, PtAsgn r) {
    // Every enode got its use vector when it was declared.
    assert(enodeStore[x].getCid() < useVectors.size() && enodeStore[y].getCid() < useVectors.size());
    ERef R, M;
    if (enodeStore.isConstantNode(y)) {
        R = y, M = x;
    } else if (enodeStore.isConstantNode(x)) {
        R = x, M = y;
    } else if (U(y).getCount() > U(x).getCount()) {
        R = y, M = x;
    } else {
        R = x, M = y;
    }
    // Only a class joining true or false deduces anything.
    if (R == enodeStore.getEnode_true() || R == enodeStore.getEnode_false()) deduce(R, M, r);
    mergeForbidLists(R, enodeStore[M]);
    mergeDistinctionClasses(enodeStore[R], enodeStore[M]);
    processParentsBeforeMerge(M);
    mergeEquivalenceClasses(R, M);
    processParentsAfterMerge(M);
    pushUndo(Undo::Action::UndoMerge, M.x);
}

[[gnu::always_inline]] inline void Egraph::mergeEquivalenceClasses(ERef r, ERef m) {
    uint32_t const rc = enodeStore[r].getCid();
    ERef v = m;
    do {
        Enode& n = enodeStore[v];
        n.setRoot(r, rc);
        v = n.getNext();
    } while (v != m);
    Enode& nr = enodeStore[r];
    Enode& nm = enodeStore[m];
    ERef const tmp = nr.getNext();
    nr.setNext(nm.getNext());
    nm.setNext(tmp);
    nr.setSize(nr.getSize() + nm.getSize());
}

void Egraph::mergeDistinctionClasses(Enode& r, Enode const& m) {
    r.setDistClasses(r.getDistClasses() | m.getDistClasses());
}

inline void Egraph::removeFromUseVectorsExcept(ERef e, uint32_t cgid) {
    Enode const& n = enodeStore[e];
    uint32_t const k = n.getArgCount();
    if (k == 2) {
        int const s0 = n.getUseVectorIndex(0);
        int const s1 = n.getUseVectorIndex(1);
        if (s0 != UseVectorIndex::NotValidIndex) {
            uint32_t const c0 = enodeStore[n[0]].getRootCid();
            if (c0 != cgid) useVectors[c0].clearEntryAt(s0);
        }
        if (s1 != UseVectorIndex::NotValidIndex) {
            uint32_t const c1 = enodeStore[n[1]].getRootCid();
            if (c1 != cgid) useVectors[c1].clearEntryAt(s1);
        }
        return;
    }
    for (uint32_t i = 0; i < k; i++) {
        int const slot = n.getUseVectorIndex(i);
        if (slot == UseVectorIndex::NotValidIndex) continue;
        uint32_t const rc = enodeStore[n[i]].getRootCid();
        if (rc == cgid) continue;
        useVectors[rc].clearEntryAt(slot);
    }
}

[[gnu::always_inline]] inline void Egraph::processParentsBeforeMerge(ERef m) {
    // m is a root, so its use vector has no marks and every parent listed
    // there is an entry of the signature table. The hashes of their current
    // signatures are kept, in slot order, for undoing the merge: the
    // signatures come back unchanged then. Only the other classes' use
    // vectors change here, so m's slots are read once.
    uint32_t const cgid = enodeStore[m].getCid();
    UseVector const& um = useVectors[cgid];
    int const n = um.size();
    for (int s = 0; s < n; s++) {
        uint32_t const w = um[s];
        if (UseVector::isFree(w)) continue;
        assert(!UseVector::isMarked(w));
        ERef const p = UseVector::parentOf(w);
        sigHashes.push(enodeStore.removeSigEntry(p));
        removeFromUseVectorsExcept(p, cgid);
    }
}

[[gnu::always_inline]] inline ERef Egraph::resignParent(ERef p) {
    // Each argument's enode is read once, for the hash, the signature
    // compare and the use vectors alike.
    Enode& n = enodeStore[p];
    uint32_t const k = n.getArgCount();
    if (k == 2) {
        Enode const& a0 = enodeStore[n[0]];
        Enode const& a1 = enodeStore[n[1]];
        uint32_t const c0 = a0.getRootCid();
        uint32_t const c1 = a1.getRootCid();
        ERef const q = enodeStore.lookupOrInsertSigWithRoots2(p, n.getSymbol(), a0.getRoot().x, a1.getRoot().x);
        if (q != ERef_Undef) return q;
        n.setUseVectorIndex(0, useVectors[c0].addParent(p));
        n.setUseVectorIndex(1, c1 == c0 ? UseVectorIndex::NotValidIndex : useVectors[c1].addParent(p));
        return ERef_Undef;
    }
    uint32_t small[16];
    if (k > 8) rootScratch.resize(2 * static_cast<std::size_t>(k));
    uint32_t* roots = k > 8 ? rootScratch.data() : small;
    uint32_t* cids = roots + k;
    for (uint32_t i = 0; i < k; i++) {
        Enode const& a = enodeStore[n[i]];
        roots[i] = a.getRoot().x;
        cids[i] = a.getRootCid();
    }
    ERef const q = enodeStore.lookupOrInsertSigWithRoots(p, roots);
    if (q != ERef_Undef) return q;
    for (uint32_t i = 0; i < k; i++) {
        uint32_t const rc = cids[i];
        bool dup = false;
        for (uint32_t j = 0; j < i && !dup; j++) dup = cids[j] == rc;
        n.setUseVectorIndex(i, dup ? UseVectorIndex::NotValidIndex : useVectors[rc].addParent(p));
    }
    return ERef_Undef;
}

[[gnu::always_inline]] inline void Egraph::processParentsAfterMerge(ERef m) {
    // m's class has joined another, so no argument root is m any more and
    // re-listing a parent never touches m's own use vector.
    uint32_t const cgid = enodeStore[m].getCid();
    UseVector& um = useVectors[cgid];
    int const n = um.size();
    for (int s = 0; s < n; s++) {
        uint32_t const w = um[s];
        if (UseVector::isFree(w) || UseVector::isMarked(w)) continue;
        ERef const p = UseVector::parentOf(w);
        ERef const q = resignParent(p);
        if (q != ERef_Undef) {
            pending.push(std::make_pair(p, q));
            um.mark(s);
        }
    }
}

void Egraph::ensureUseVectorFor(ERef e) {
    uint32_t const cgid = enodeStore[e].getCid();
    if (useVectors.size() <= cgid) useVectors.resize(cgid + 1);
}

bool Egraph::childDuplicatesClass(ERef e, uint32_t i) const {
    if (i == 0) return false;
    Enode const& n = enodeStore[e];
    uint32_t const c = enodeStore[n[i]].getRootCid();
    for (uint32_t j = 0; j < i; j++)
        if (enodeStore[n[j]].getRootCid() == c) return true;
    return false;
}

void Egraph::addToUseVectors(ERef e) {
    // childDuplicatesClass, with each argument's root read once.
    Enode& n = enodeStore[e];
    uint32_t const k = n.getArgCount();
    if (k == 1) {
        n.setUseVectorIndex(0, useVectors[enodeStore[n[0]].getRootCid()].addParent(e));
        return;
    }
    uint32_t small[8];
    if (k > 8) rootScratch.resize(k);
    uint32_t* roots = k > 8 ? rootScratch.data() : small;
    for (uint32_t i = 0; i < k; i++) {
        uint32_t const rc = enodeStore[n[i]].getRootCid();
        roots[i] = rc;
        bool dup = false;
        for (uint32_t j = 0; j < i && !dup; j++) dup = roots[j] == rc;
        n.setUseVectorIndex(i, dup ? UseVectorIndex::NotValidIndex : useVectors[rc].addParent(e));
    }
}

bool Egraph::forbidListsSeparate(ERef rx, ERef ry, Expl& out) const {
    Enode const& nx = enodeStore[rx];
    Enode const& ny = enodeStore[ry];
    if (nx.getForbid() == ELRef_Undef || ny.getForbid() == ELRef_Undef) return false;
    // Every disequality sits in both lists, so walking the shorter one suffices.
    ELRef const hx = nx.getForbid();
    ELRef const hy = ny.getForbid();
    ELRef cx = hx;
    ELRef cy = hy;
    do {
        ForbidElement const& fx = forbidAllocator[cx];
        ForbidElement const& fy = forbidAllocator[cy];
        if (enodeStore[fx.other].getRoot() == ry) {
            out = fx.expl;
            return true;
        }
        if (enodeStore[fy.other].getRoot() == rx) {
            out = fy.expl;
            return true;
        }
        cx = fx.link;
        cy = fy.link;
    } while (cx != hx && cy != hy);
    return false;
}

[[gnu::always_inline]] inline void Egraph::deduce(ERef r, ERef m, PtAsgn reason) {
    lbool value;
    if (r == enodeStore.getEnode_true())
        value = l_True;
    else if (r == enodeStore.getEnode_false())
        value = l_False;
    else
        return;
    ERef v = m;
    do {
        Enode const& n = enodeStore[v];
        PTRef const t = n.getTerm();
        if ((enodeStore.flagsOf(v) & EnodeStore::negationTerm) == 0 && getPolarity(t).isUndef() &&
            deductionHolds(v, value)) {
            deductions.push(PtAsgn_reason(t, value, reason.tr));
            setPolarity(t, value);
            tsolverStats.deductionsDone++;
        }
        v = n.getNext();
    } while (v != m);
}

bool Egraph::deductionHolds(ERef e, lbool value) const {
    // An equality or distinct atom that joins true or false through its Bool
    // class (a Bool equality over it, say) carries the value without its
    // arguments being merged or kept apart. Its polarity would make a later
    // assertion of the same literal a no-op, so it is deduced only when the
    // classes already agree; otherwise the search asserts it in full.
    uint8_t const flags = enodeStore.flagsOf(e);
    bool const eq = (flags & EnodeStore::equalityNode) != 0;
    if (!eq && (flags & EnodeStore::distinctNode) == 0) return true;
    // The argument enodes are those of the term's arguments.
    Enode const& n = enodeStore[e];
    bool const wantEqual = eq == (value == l_True);
    if (wantEqual) {
        if (!eq && n.getArgCount() != 2) return false; // "not all distinct" has no class form
        ERef const r0 = enodeStore[n[0]].getRoot();
        for (uint32_t i = 1; i < n.getArgCount(); i++)
            if (enodeStore[n[i]].getRoot() != r0) return false;
        return true;
    }
    if (n.getArgCount() != 2) return false;
    Expl why;
    return unmergeable(n[0], n[1], why);
}

} // namespace tallisk
