/*
 * Turns terms into enodes and keeps the hash table in which congruent enodes meet. constructTerm
 * is the usual way in: it numbers a distinct term, picks whether the arguments become part of the
 * enode, and has addTerm allocate and register it under the next class identifier. Arguments must
 * already have enodes, so callers build terms bottom up. The signature table reads current roots
 * through the allocator, so an entry is found by signature only while the roots it was hashed with
 * still stand.
 */
#include "euf/EnodeStore.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"
#include "terms/Logics.h"

#include <algorithm>
#include <cassert>

namespace tallisk {

EnodeStore::EnodeStore(Logic& l)
    : logic(l), sigTab(16, allocator), hasArrays(QFLogicToProperties.at(l.getLogic()).hasArrays) {
    // The handles are looked up afterwards because constructTerm returns nothing for a term that
    // already got its enode as the negation of the other.
    constructTerm(logic.getTerm_true());
    constructTerm(logic.getTerm_false());
    ERef_True = findERef(logic.getTerm_true());
    ERef_False = findERef(logic.getTerm_false());
}

bool EnodeStore::needsEnode(PTRef t) const {
    if (logic.isConstant(t)) return true;
    if (logic.isVar(t) && !logic.hasSortBool(t)) return true;
    if (logic.isUF(t)) return true;
    if (logic.yieldsSortUninterpreted(t)) return true;
    if (hasArrays) {
        if (logic.isArraySort(logic.getSortRef(t)) || logic.isArraySelect(t)) return true;
    }
    if (logic.isTheoryEquality(t)) return true;
    if (logic.appearsInUF(t)) return true;
    if (logic.isUP(t)) return true;
    return logic.isDisequality(t);
}

bool EnodeStore::needsRecursiveDefinition(PTRef t) const {
    Pterm const& p = logic.getPterm(t);
    for (PTRef a : p)
        if (!needsEnode(a)) return false;
    return true;
}

ERef EnodeStore::getERef(PTRef t) const {
    ERef const e = findERef(t);
    if (e == ERef_Undef) throw InternalException("Term has no enode: " + logic.pp(t));
    return e;
}

int EnodeStore::getDistinctIndex(PTRef t) const {
    if (!distinctIndices.has(t)) throw InternalException("Term has no distinct index: " + logic.pp(t));
    return distinctIndices[t];
}

ERef EnodeStore::addTerm(PTRef t, bool ignoreChildren) {
    ERef const known = findERef(t);
    if (known != ERef_Undef) return known;
    vec<ERef> args;
    if (!ignoreChildren) {
        int const n = logic.getPterm(t).size();
        // Throws before anything is allocated or registered if an argument has no enode.
        for (int i = 0; i < n; i++) args.push(getERef(logic.getPterm(t)[i]));
    }
    termEnodes.capacity(termEnodes.size() + 1);
    ERef const e = allocator.alloc(logic.getSymRef(t), span<ERef>(args.begin(), args.size()), t, nextCgid);
    uint8_t flags = 0;
    if (logic.isConstant(t)) flags |= constantTerm;
    if (logic.isNot(t)) flags |= negationTerm;
    // An equality or distinct term added without its children stays unflagged, since it has no
    // argument enodes to compare.
    if (args.size() > 0 && logic.isEquality(t)) flags |= equalityNode;
    if (args.size() > 0 && logic.isDisequality(t)) flags |= distinctNode;
    // Identifiers start at 1, so slot 0 is unused: the first enode sizes the vector to 2, the
    // second to 4, then it doubles.
    if (termFlags.size() <= nextCgid) termFlags.resize(std::max<std::size_t>(2 * termFlags.size(), nextCgid + 1), 0);
    termFlags[nextCgid] = flags;
    nextCgid++;
    termToERef.set(t, e);
    termEnodes.push(e);
    return e;
}

vec<PTRefERefPair> EnodeStore::constructTerm(PTRef t) {
    vec<PTRefERefPair> result;
    if (has(t)) return result;
    // Indices run from 0 to 31 because an enode keeps them as bits of a 32-bit mask.
    if (logic.isDisequality(t) && !distinctIndices.has(t)) {
        if (nextDistinctIndex >= 32) throw InternalException();
        distinctIndices.insert(t, nextDistinctIndex);
        distinctTerms.push(t);
        nextDistinctIndex++;
    }
    // All or nothing: one argument that needs no enode makes t a leaf without arguments.
    ERef const e = addTerm(t, !needsRecursiveDefinition(t));
    result.push(PTRefERefPair{t, e});
    if (logic.hasSortBool(t)) {
        PTRef const n = logic.mkNot(t);
        if (needsEnode(n)) result.push(PTRefERefPair{n, addTerm(n, false)});
    }
    return result;
}

// Rounds up to a power of two so that masking can replace modulo; 100 gives 128 slots and at most
// 64 entries.
EnodeStore::SigTab::SigTab(std::size_t capacity, EnodeAllocator& a) : ea(a) {
    std::size_t cap = 16;
    while (cap < capacity) cap *= 2;
    slots.assign(cap, Slot{empty, 0});
    mask = cap - 1;
    maxCount = cap / 2;
}

void EnodeStore::SigTab::missingEntry() { throw InternalException("Enode missing from the signature table"); }

bool EnodeStore::SigTab::contains(ERef e) const {
    // An entry sits in the probe run of the hash its enode keeps; an enode
    // that is no entry is in no run.
    for (std::size_t i = ea[e].getSigHash() & mask; slots[i].ref != empty; i = (i + 1) & mask)
        if (slots[i].ref == e.x) return true;
    return false;
}

void EnodeStore::SigTab::grow() {
    if (slots.size() >= (std::size_t(1) << 31)) throw OutOfMemoryException();
    std::vector<Slot> old(2 * slots.size(), Slot{empty, 0});
    // After the swap, old holds the entries and slots the larger empty array.
    old.swap(slots);
    mask = slots.size() - 1;
    maxCount = slots.size() / 2;
    // Entries keep their hashes: their signatures have not changed while
    // they sat in the table.
    for (Slot const& s : old) {
        if (s.ref == empty) continue;
        // The wider mask may split a run: hash 21 sat at slot 5 of 16 and now starts at slot 21 of
        // 32.
        std::size_t i = s.hash & mask;
        while (slots[i].ref != empty) i = (i + 1) & mask;
        slots[i] = s;
    }
}

void EnodeStore::SigTab::insert(ERef e) {
    uint32_t const h = hash(e);
    if (slots[probe(e, h)].ref != empty) return;
    // insertNew searches again because growing the table would invalidate the slot just probed.
    insertNew(e, h);
}

// The entry removed may be another enode with the same signature as e.
bool EnodeStore::SigTab::erase(ERef e) {
    std::size_t const i = probe(e, hash(e));
    if (slots[i].ref == empty) return false;
    removeAt(i);
    return true;
}

ERef EnodeStore::lookupSig(ERef e) const { return sigTab.find(e); }

void EnodeStore::insertSig(ERef e) { sigTab.insert(e); }

bool EnodeStore::removeSig(ERef e) { return sigTab.erase(e); }

} // namespace tallisk
