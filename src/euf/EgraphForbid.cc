// Forbid lists: recording, splicing, splitting and compacting disequalities.
#include "euf/Egraph.h"

#include <cinttypes>
#include <cstdio>

namespace tallisk {

// The disequality goes into both roots' lists, each element naming the other root, so a walk of
// either list finds it. The undo entry needs only y: the element taken off y's list leads back to
// x.
bool Egraph::assertNEq(ERef x, ERef y, Expl const& e) {
    addToForbidList(y, e, x);
    addToForbidList(x, e, y);
    pushUndo(Undo::Action::UndoDisequality, y.x);
    return true;
}

// Each list is a circle entered at its oldest element, and a new element goes in right behind that
// head. Adding A, B, C gives A -> C -> B -> A, so the newest is always head.link, or the head
// itself when it is alone.
void Egraph::addToForbidList(ERef z, Expl const& e, ERef other) {
    ELRef const el = forbidAllocator.alloc(e, other);
    Enode& nz = enodeStore[z];
    uint32_t const id = forbidAllocator[el].getId();
    if (nz.getForbid() == ELRef_Undef) {
        forbidAllocator.referrers[id].push(z);
        nz.setForbid(el);
        forbidAllocator[el].link = el;
    } else {
        // Only a head is pointed to by enodes; any other element gets a blank referrer entry.
        forbidAllocator.referrers[id].push(ERef_Undef);
        ELRef const head = nz.getForbid();
        forbidAllocator[el].link = forbidAllocator[head].link;
        forbidAllocator[head].link = el;
    }
}

// Works only in exact reverse order: later merges and disequalities must be undone already, so
// that the element behind the head is the one this assertion added.
void Egraph::undoDisequality(ERef y) {
    // Removes the most recent element of root z's list; returns it.
    auto removeNewest = [this](ERef z) {
        Enode& nz = enodeStore[z];
        ELRef const h = nz.getForbid();
        ELRef removed;
        if (forbidAllocator[h].link == h) {
            removed = h;
            nz.setForbid(ELRef_Undef);
            // The head is going away, so z must also vanish from its referrers, or a later
            // compaction would hand z a list again.
            for (ERef& r : forbidAllocator.referrers[forbidAllocator[h].getId()])
                if (r == z) r = ERef_Undef;
        } else {
            removed = forbidAllocator[h].link;
            forbidAllocator[h].link = forbidAllocator[removed].link;
        }
        forbidAllocator.release(removed);
        return removed;
    };
    ELRef const fromY = removeNewest(y);
    removeNewest(forbidAllocator[fromY].other);
}

void Egraph::mergeForbidLists(ERef r, Enode const& m) {
    if (m.getForbid() == ELRef_Undef) return;
    Enode& nr = enodeStore[r];
    // With no list of its own, r shares m's head and is recorded as a second referrer. Equal heads
    // are later the sign that r had nothing before the merge.
    if (nr.getForbid() == ELRef_Undef) {
        nr.setForbid(m.getForbid());
        forbidAllocator.referrers[forbidAllocator[m.getForbid()].getId()].push(r);
        return;
    }
    ForbidElement& hr = forbidAllocator[nr.getForbid()];
    ForbidElement& hm = forbidAllocator[m.getForbid()];
    // Swapping one link of each circle joins them: R1 -> R2 -> R1 and M1 -> M2 -> M1 become R1 ->
    // M2 -> M1 -> R2 -> R1. Both heads stay, and the same swap splits them again.
    ELRef const tmp = hr.link;
    hr.link = hm.link;
    hm.link = tmp;
}

void Egraph::unmergeForbidLists(ERef r, Enode const& m) {
    Enode& nr = enodeStore[r];
    if (nr.getForbid() != ELRef_Undef && nr.getForbid() == m.getForbid()) {
        for (ERef& ref : forbidAllocator.referrers[forbidAllocator[m.getForbid()].getId()])
            if (ref == r) ref = ERef_Undef;
        nr.setForbid(ELRef_Undef);
        return;
    }
    // The merge changed nothing when m had no list, so there is nothing to split.
    if (m.getForbid() == ELRef_Undef) return;
    ForbidElement& hr = forbidAllocator[nr.getForbid()];
    ForbidElement& hm = forbidAllocator[m.getForbid()];
    ELRef const tmp = hr.link;
    hr.link = hm.link;
    hm.link = tmp;
}

void Egraph::faGarbageCollect() {
    uint32_t const oldSize = forbidAllocator.size();
    ELAllocator to(oldSize - forbidAllocator.wasted());
    relocAll(to);
    if (config.verbosity() > 9) {
        // Sizes in bytes can pass the int range: print them as 64-bit values.
        std::printf("Garbage collection:   %12" PRIu64 " bytes => %12" PRIu64 " bytes|\n",
                    static_cast<uint64_t>(oldSize) * 4u, static_cast<uint64_t>(to.size()) * 4u);
    }
    to.moveTo(forbidAllocator);
    // These tables were filled under the new ids and must replace the old ones together with the
    // memory, since the old references are void.
    forbidAllocator.elementsById = std::move(to.elementsById);
    forbidAllocator.referrers = std::move(to.referrers);
}

void Egraph::relocAll(ELAllocator& to) {
    ELAllocator& from = forbidAllocator;
    for (int id = 0; id < from.elementsById.size(); id++) {
        ELRef const start = from.elementsById[id];
        // A circle is copied whole from its first live element, so its other members are met here
        // as relocated.
        if (from[start].isFreed() || from[start].isRelocated()) continue;
        ELRef cur = start;
        ELRef prevCopy = ELRef_Undef;
        while (!from[cur].isRelocated()) {
            ForbidElement const old = from[cur];
            ELRef const copy = to.alloc(old.expl, old.other);
            uint32_t const newId = to[copy].getId();
            for (ERef r : from.referrers[from[cur].getId()]) {
                if (r == ERef_Undef) continue;
                to.referrers[newId].push(r);
                enodeStore[r].setForbid(copy);
            }
            ELRef const next = from[cur].link;
            from[cur].setRelocated();
            // The old element's other field now holds the address of its copy; its real value was
            // saved in old.
            from[cur].other = ERef{copy.x};
            if (prevCopy != ELRef_Undef) to[prevCopy].link = copy;
            prevCopy = copy;
            cur = next;
        }
        // Back at the first element of the circle: close it.
        to[prevCopy].link = ELRef{from[cur].other.x};
    }
}

} // namespace tallisk
