// Backtracking: undoing the recorded changes in exact reverse.
#include "euf/Egraph.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <cassert>

namespace tallisk {

void Egraph::pushBacktrackPoint() {
    backtrackPoints.push(static_cast<size_t>(undoStack.size()));
    TSolver::pushBacktrackPoint();
}

void Egraph::popBacktrackPoint() {
    size_t const n = backtrackPoints.last();
    backtrackPoints.pop();
    backtrackToStackSize(n);
    TSolver::popBacktrackPoint();
}

void Egraph::popBacktrackPoints(unsigned int n) {
    if (n == 0) return;
    assert(n <= static_cast<unsigned int>(backtrackPoints.size()));
    size_t const target = backtrackPoints[backtrackPoints.size() - static_cast<int>(n)];
    backtrackPoints.shrink(static_cast<int>(n));
    backtrackToStackSize(target);
    for (unsigned int i = 0; i < n; i++) TSolver::popBacktrackPoint();
}

void Egraph::backtrackToStackSize(size_t n) {
    explanation.clear();
    hasExplanation = false;
    vec<ERef> resigned;
    while (static_cast<size_t>(undoStack.size()) > n) {
        Undo const u = undoStack.last();
        switch (static_cast<Undo::Action>(u.action)) {
        case Undo::Action::UndoNone:
            break;
        case Undo::Action::UndoMerge: {
            ERef const m{u.arg};
            undoMerge(m);
            explainer->removeExplanation();
            break;
        }
        case Undo::Action::UndoDisequality:
            undoDisequality(ERef{u.arg});
            break;
        case Undo::Action::UndoDistinction:
            undoDistinction(PTRef{u.arg});
            break;
        case Undo::Action::UndoSignature: {
            ERef const e{u.arg};
            if (enodeStore.hasSigEntry(e)) {
                enodeStore.removeSigEntry(e);
                removeFromUseVectors(e);
            }
            resigned.push(e);
            break;
        }
        case Undo::Action::UndoPolarity:
            setPolarity(PTRef{u.arg}, l_Undef);
            break;
        default:
            // The entry stays on the stack.
            throw InternalException("unknown action");
        }
        undoStack.pop();
    }
    for (ERef e : resigned) reanalyze(e);
}

void Egraph::reanalyze(ERef e) {
    if (backtrackPoints.size() > 0) pushUndo(Undo::Action::UndoSignature, e.x);
    ERef const q = enodeStore.lookupSig(e);
    if (q != ERef_Undef) {
        if (q != e) mergeCongruent(e, q);
        return;
    }
    enodeStore.insertSig(e);
    addToUseVectors(e);
}

void Egraph::undoMerge(ERef m) {
    ERef const r = enodeStore[m].getRoot();
    processParentsBeforeUnMerge(m);
    unmergeEquivalenceClasses(r, m);
    processParentsAfterUnMerge(m);
    unmergeDistinctionClasses(enodeStore[r], enodeStore[m]);
    unmergeForbidLists(r, enodeStore[m]);
}

void Egraph::processParentsBeforeUnMerge(ERef m) {
    uint32_t const cgid = enodeStore[m].getCid();
    for (int s = 0; s < useVectors[cgid].size(); s++) {
        uint32_t const w = useVectors[cgid][s];
        if (UseVector::isFree(w)) continue;
        if (UseVector::isMarked(w)) {
            useVectors[cgid].unmark(s);
            continue;
        }
        ERef const p = UseVector::parentOf(w);
        enodeStore.removeSigEntry(p);
        removeFromUseVectors(p);
    }
}

void Egraph::unmergeEquivalenceClasses(ERef r, ERef m) {
    Enode& nr = enodeStore[r];
    Enode& nm = enodeStore[m];
    nr.setSize(nr.getSize() - nm.getSize());
    ERef const tmp = nr.getNext();
    nr.setNext(nm.getNext());
    nm.setNext(tmp);
    uint32_t const mc = nm.getCid();
    ERef v = m;
    do {
        Enode& n = enodeStore[v];
        n.setRoot(m, mc);
        v = n.getNext();
    } while (v != m);
}

void Egraph::processParentsAfterUnMerge(ERef m) {
    // The parents get back the signatures they had before the merge, whose
    // hashes the merge kept in slot order: the last count of them.
    uint32_t const cgid = enodeStore[m].getCid();
    UseVector& um = useVectors[cgid];
    assert(static_cast<uint32_t>(sigHashes.size()) >= um.getCount());
    int h = sigHashes.size() - static_cast<int>(um.getCount());
    int const base = h;
    for (int s = 0; s < um.size(); s++) {
        uint32_t const w = um[s];
        if (UseVector::isFree(w)) continue;
        ERef const p = UseVector::parentOf(w);
        assert(enodeStore.lookupSig(p) == ERef_Undef);
        enodeStore.insertSigWithHash(p, sigHashes[h++]);
        um.clearEntryAt(s);
        addToUseVectors(p);
    }
    sigHashes.shrink(sigHashes.size() - base);
}

void Egraph::unmergeDistinctionClasses(Enode& r, Enode const& m) {
    r.setDistClasses(r.getDistClasses() & ~m.getDistClasses());
}

void Egraph::undoDistinction(PTRef t) {
    uint32_t const m = 1u << static_cast<uint32_t>(enodeStore.getDistinctIndex(t));
    int const n = logic.getPterm(t).size();
    for (int i = 0; i < n; i++) {
        ERef const root = enodeStore[enodeStore.getERef(logic.getPterm(t)[i])].getRoot();
        enodeStore[root].setDistClasses(enodeStore[root].getDistClasses() & ~m);
    }
}

} // namespace tallisk
