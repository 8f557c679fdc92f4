// Backtracking: undoing the recorded changes in exact reverse.
// The steps of one merge (and of its undo) each run once per call, about a
// hundred times per conflict, so they are forced inline into it.
#include "euf/Egraph.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"

#include <cassert>

namespace tallisk {

// The mark is the undo stack's height: entries above it belong to the new level. The base class
// keeps its own points, so both must be pushed and popped in step.
void Egraph::pushBacktrackPoint() {
    backtrackPoints.push(static_cast<size_t>(undoStack.size()));
    TSolver::pushBacktrackPoint();
}

void Egraph::popBacktrackPoint() {
    size_t const n = backtrackPoints.last();
    // The point goes before the undoing, because reanalyze looks at the number of points left to
    // decide whether its work must be undoable.
    backtrackPoints.pop();
    backtrackToStackSize(n);
    TSolver::popBacktrackPoint();
}

void Egraph::popBacktrackPoints(unsigned int n) {
    if (n == 0) return;
    assert(n <= static_cast<unsigned int>(backtrackPoints.size()));
    // With marks 0, 4, 9 and n = 2 the target is 4, and one run undoes both levels, so terms are
    // signed again only once.
    size_t const target = backtrackPoints[backtrackPoints.size() - static_cast<int>(n)];
    backtrackPoints.shrink(static_cast<int>(n));
    backtrackToStackSize(target);
    popBaseBacktrackPoints(n);
}

// A slot index means something only in the vector of the argument's current root, so this must run
// before any root changes. An argument without a valid index shares its class with an earlier one,
// as in f(a, a), and was never listed separately.
inline void Egraph::removeFromUseVectors(ERef e) {
    Enode const& n = enodeStore[e];
    uint32_t const k = n.getArgCount();
    if (k == 2) {
        int const s0 = n.getUseVectorIndex(0);
        int const s1 = n.getUseVectorIndex(1);
        if (s0 != UseVectorIndex::NotValidIndex) useVectors[enodeStore[n[0]].getRootCid()].clearEntryAt(s0);
        if (s1 != UseVectorIndex::NotValidIndex) useVectors[enodeStore[n[1]].getRootCid()].clearEntryAt(s1);
        return;
    }
    for (uint32_t i = 0; i < k; i++) {
        int const slot = n.getUseVectorIndex(i);
        if (slot == UseVectorIndex::NotValidIndex) continue;
        useVectors[enodeStore[n[i]].getRootCid()].clearEntryAt(slot);
    }
}

void Egraph::backtrackToStackSize(size_t n) {
    explanation.clear();
    hasExplanation = false;
    // These terms wait until the stack has reached n: their signatures depend on the roots of that
    // level, and signing them may push new entries, which the loop would pop again.
    vec<ERef> resigned;
    while (static_cast<size_t>(undoStack.size()) > n) {
        Undo const u = undoStack.last();
        switch (static_cast<Undo::Action>(u.action)) {
        case Undo::Action::UndoNone:
            break;
        case Undo::Action::UndoMerge: {
            ERef const m{u.arg};
            undoMerge(m);
            // Each merge in the merge loop stored one explanation, so one comes off with it.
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
            // A term that was found congruent to another has no table entry of its own, and so no
            // use vector slots to clear.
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
    // While levels remain, the new signature holds only for the current roots and must be redone
    // on the next backtrack. At the base level it is final.
    if (backtrackPoints.size() > 0) pushUndo(Undo::Action::UndoSignature, e.x);
    ERef const q = enodeStore.lookupSig(e);
    if (q != ERef_Undef) {
        // Another term with the same signature means congruence, so e is merged with it instead of
        // being entered; finding e itself needs no work.
        if (q != e) mergeCongruent(e, q);
        return;
    }
    enodeStore.insertSig(e);
    addToUseVectors(e);
}

// Reverses the steps of merge, last one first. Parents must leave the table and the use vectors
// while the merged roots still stand, since these locate their entries; they can return only once
// m's class has its own root back.
[[gnu::always_inline]] inline void Egraph::undoMerge(ERef m) {
    ERef const r = enodeStore[m].getRoot();
    processParentsBeforeUnMerge(m);
    unmergeEquivalenceClasses(r, m);
    processParentsAfterUnMerge(m);
    unmergeDistinctionClasses(enodeStore[r], enodeStore[m]);
    unmergeForbidLists(r, enodeStore[m]);
}

// Since no argument has root m during the merge, clearing a parent's slots never touches m's own
// vector, which still lists the parents to restore.
[[gnu::always_inline]] inline void Egraph::processParentsBeforeUnMerge(ERef m) {
    uint32_t const cgid = enodeStore[m].getCid();
    for (int s = 0; s < useVectors[cgid].size(); s++) {
        uint32_t const w = useVectors[cgid][s];
        if (UseVector::isFree(w)) continue;
        // A marked parent had met an equal signature after the merge and was not entered, so there
        // is nothing to remove but the mark.
        if (UseVector::isMarked(w)) {
            useVectors[cgid].unmark(s);
            continue;
        }
        ERef const p = UseVector::parentOf(w);
        enodeStore.removeSigEntry(p);
        removeFromUseVectors(p);
    }
}

[[gnu::always_inline]] inline void Egraph::unmergeEquivalenceClasses(ERef r, ERef m) {
    Enode& nr = enodeStore[r];
    Enode& nm = enodeStore[m];
    nr.setSize(nr.getSize() - nm.getSize());
    // The links are swapped back before the walk, or it would also run through r's members. r -> b
    // -> m -> a -> r splits into r -> a -> r and m -> b -> m.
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

inline void Egraph::relistParent(ERef p, int s, uint32_t cgid) {
    // Freeing slot s and listing p again would hand p slot s back in m's
    // use vector (the most recently freed slot is reused first), so p keeps
    // it there; the other classes list p as addToUseVectors does.
    Enode& n = enodeStore[p];
    uint32_t const k = n.getArgCount();
    if (k == 2) {
        uint32_t const c0 = enodeStore[n[0]].getRootCid();
        uint32_t const c1 = enodeStore[n[1]].getRootCid();
        assert(c0 == cgid || c1 == cgid);
        n.setUseVectorIndex(0, c0 == cgid ? s : useVectors[c0].addParent(p));
        // The duplicate test comes first: for f(a, a) with a in m's class and s = 5, index 0
        // becomes 5 and index 1 stays invalid. For f(a, b) with b elsewhere, index 1 is a new slot
        // in b's class.
        n.setUseVectorIndex(1, c1 == c0 ? UseVectorIndex::NotValidIndex : c1 == cgid ? s : useVectors[c1].addParent(p));
        return;
    }
    uint32_t small[8];
    if (k > 8) rootScratch.resize(k);
    uint32_t* cids = k > 8 ? rootScratch.data() : small;
    bool kept = false;
    for (uint32_t i = 0; i < k; i++) {
        uint32_t const rc = enodeStore[n[i]].getRootCid();
        cids[i] = rc;
        bool dup = false;
        for (uint32_t j = 0; j < i && !dup; j++) dup = cids[j] == rc;
        int slot = UseVectorIndex::NotValidIndex;
        if (!dup && rc == cgid) {
            slot = s;
            kept = true;
        } else if (!dup) {
            slot = useVectors[rc].addParent(p);
        }
        n.setUseVectorIndex(i, slot);
    }
    // Some argument must lie in m's class, or slot s would list a parent that has no index
    // pointing back to it.
    assert(kept);
    (void)kept;
}

[[gnu::always_inline]] inline void Egraph::processParentsAfterUnMerge(ERef m) {
    // The parents get back the signatures they had before the merge, whose
    // hashes the merge kept in slot order: the last count of them.
    uint32_t const cgid = enodeStore[m].getCid();
    UseVector& um = useVectors[cgid];
    assert(static_cast<uint32_t>(sigHashes.size()) >= um.getCount());
    // With 10 hashes kept and 3 parents in m's vector, reading starts at 7 and the last 3 are
    // dropped at the end. This needs later merges to have taken theirs off already, and the slots
    // to be visited in the same order as before.
    int h = sigHashes.size() - static_cast<int>(um.getCount());
    int const base = h;
    int const n = um.size();
    for (int s = 0; s < n; s++) {
        uint32_t const w = um[s];
        if (UseVector::isFree(w)) continue;
        ERef const p = UseVector::parentOf(w);
        // Before the merge every listed parent was a table entry, so no two of them can share a
        // signature now.
        assert(enodeStore.lookupSig(p) == ERef_Undef);
        enodeStore.insertSigWithHash(p, sigHashes[h++]);
        relistParent(p, s, cgid);
    }
    sigHashes.shrink(sigHashes.size() - base);
}

// Clearing m's bits gives r its old set only if the two shared none: 101 joined with 010 is 111,
// and goes back to 101.
void Egraph::unmergeDistinctionClasses(Enode& r, Enode const& m) {
    r.setDistClasses(r.getDistClasses() & ~m.getDistClasses());
}

// Each distinct term owns one bit, so its index must stay below 32. The bit is cleared at the
// arguments' current roots, which are those of the time it was set because later merges are undone
// first.
void Egraph::undoDistinction(PTRef t) {
    uint32_t const m = 1u << static_cast<uint32_t>(enodeStore.getDistinctIndex(t));
    int const n = logic.getPterm(t).size();
    for (int i = 0; i < n; i++) {
        ERef const root = enodeStore[enodeStore.getERef(logic.getPterm(t)[i])].getRoot();
        enodeStore[root].setDistClasses(enodeStore[root].getDistClasses() & ~m);
    }
}

} // namespace tallisk
