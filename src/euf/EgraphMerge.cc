// Merging classes and finding congruences.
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

void Egraph::merge(ERef x, ERef y, PtAsgn r) {
    ensureUseVectorFor(x);
    ensureUseVectorFor(y);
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
    deduce(R, M, r);
    mergeForbidLists(R, enodeStore[M]);
    mergeDistinctionClasses(enodeStore[R], enodeStore[M]);
    processParentsBeforeMerge(M);
    mergeEquivalenceClasses(R, M);
    processParentsAfterMerge(M);
    pushUndo(Undo::Action::UndoMerge, M.x);
}

void Egraph::mergeEquivalenceClasses(ERef r, ERef m) {
    ERef v = m;
    do {
        enodeStore[v].setRoot(r);
        v = enodeStore[v].getNext();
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

void Egraph::processParentsBeforeMerge(ERef m) {
    // m is a root, so its use vector has no marks and every parent listed
    // there is an entry of the signature table. The hashes of their current
    // signatures are kept, in slot order, for undoing the merge: the
    // signatures come back unchanged then.
    uint32_t const cgid = enodeStore[m].getCid();
    UseVector const& um = useVectors[cgid];
    for (int s = 0; s < um.size(); s++) {
        uint32_t const w = um[s];
        if (UseVector::isFree(w)) continue;
        assert(!UseVector::isMarked(w));
        ERef const p = UseVector::parentOf(w);
        sigHashes.push(enodeStore.removeSigEntry(p));
        removeFromUseVectorsExcept(p, cgid);
    }
}

void Egraph::processParentsAfterMerge(ERef m) {
    uint32_t const cgid = enodeStore[m].getCid();
    for (int s = 0; s < useVectors[cgid].size(); s++) {
        uint32_t const w = useVectors[cgid][s];
        if (UseVector::isFree(w) || UseVector::isMarked(w)) continue;
        ERef const p = UseVector::parentOf(w);
        ERef const q = enodeStore.lookupOrInsertSig(p);
        if (q != ERef_Undef) {
            pending.push(std::make_pair(p, q));
            useVectors[cgid].mark(s);
        } else {
            addToUseVectors(p);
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
    uint32_t const c = enodeStore[enodeStore[n[i]].getRoot()].getCid();
    for (uint32_t j = 0; j < i; j++)
        if (enodeStore[enodeStore[n[j]].getRoot()].getCid() == c) return true;
    return false;
}

void Egraph::addToUseVectors(ERef e) {
    // childDuplicatesClass, with each argument's root read once: roots are
    // equal exactly when their class identifiers are.
    Enode& n = enodeStore[e];
    uint32_t const k = n.getArgCount();
    ERef small[8];
    if (k > 8) rootScratch.resize(k);
    ERef* roots = k > 8 ? rootScratch.data() : small;
    for (uint32_t i = 0; i < k; i++) {
        ERef const root = enodeStore[n[i]].getRoot();
        roots[i] = root;
        bool dup = false;
        for (uint32_t j = 0; j < i && !dup; j++) dup = roots[j] == root;
        n.setUseVectorIndex(i, dup ? UseVectorIndex::NotValidIndex : U(root).addParent(e));
    }
}

void Egraph::removeFromUseVectors(ERef e) {
    uint32_t const n = enodeStore[e].getArgCount();
    for (uint32_t i = 0; i < n; i++) {
        int const slot = enodeStore[e].getUseVectorIndex(i);
        if (slot == UseVectorIndex::NotValidIndex) continue;
        U(enodeStore[enodeStore[e][i]].getRoot()).clearEntryAt(slot);
    }
}

void Egraph::removeFromUseVectorsExcept(ERef e, uint32_t cgid) {
    uint32_t const n = enodeStore[e].getArgCount();
    for (uint32_t i = 0; i < n; i++) {
        int const slot = enodeStore[e].getUseVectorIndex(i);
        if (slot == UseVectorIndex::NotValidIndex) continue;
        ERef const root = enodeStore[enodeStore[e][i]].getRoot();
        if (enodeStore[root].getCid() == cgid) continue;
        U(root).clearEntryAt(slot);
    }
}

} // namespace tallisk
