#include "euf/EnodeStore.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"
#include "terms/Logics.h"

#include <algorithm>
#include <cassert>

namespace tallisk {

std::size_t EnodeStore::SignatureHash::operator()(ERef e) const {
    Enode const& n = ea[e];
    uint64_t h = n.getSymbol().x;
    for (uint32_t i = 0; i < n.getArgCount(); i++) {
        uint32_t const r32 = ea[n[i]].getRoot().x + 0x9E3779B9u; // wraps at 32 bits
        uint64_t const r = r32;
        h ^= r + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
}

bool EnodeStore::SignatureEqual::operator()(ERef a, ERef b) const {
    if (a == b) return true;
    Enode const& x = ea[a];
    Enode const& y = ea[b];
    if (x.getArgCount() != y.getArgCount() || x.getSymbol() != y.getSymbol()) return false;
    for (uint32_t i = 0; i < x.getArgCount(); i++)
        if (ea[x[i]].getRoot() != ea[y[i]].getRoot()) return false;
    return true;
}

EnodeStore::EnodeStore(Logic& l)
    : logic(l), sigTab(16, SignatureHash{allocator}, SignatureEqual{allocator}),
      hasArrays(QFLogicToProperties.at(l.getLogic()).hasArrays) {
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
        for (int i = 0; i < n; i++) args.push(getERef(logic.getPterm(t)[i]));
    }
    termEnodes.capacity(termEnodes.size() + 1);
    ERef const e = allocator.alloc(logic.getSymRef(t), span<ERef>(args.begin(), args.size()), t, nextCgid);
    uint8_t flags = 0;
    if (logic.isConstant(t)) flags |= constantTerm;
    if (logic.isNot(t)) flags |= negationTerm;
    if (args.size() > 0 && logic.isEquality(t)) flags |= equalityNode;
    if (args.size() > 0 && logic.isDisequality(t)) flags |= distinctNode;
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
    if (logic.isDisequality(t) && !distinctIndices.has(t)) {
        if (nextDistinctIndex >= 32) throw InternalException();
        distinctIndices.insert(t, nextDistinctIndex);
        distinctTerms.push(t);
        nextDistinctIndex++;
    }
    ERef const e = addTerm(t, !needsRecursiveDefinition(t));
    result.push(PTRefERefPair{t, e});
    if (logic.hasSortBool(t)) {
        PTRef const n = logic.mkNot(t);
        if (needsEnode(n)) result.push(PTRefERefPair{n, addTerm(n, false)});
    }
    return result;
}

EnodeStore::SigTab::SigTab(std::size_t capacity, SignatureHash h, SignatureEqual eq) : hashOf(h), equal(eq), ea(h.ea) {
    std::size_t cap = 16;
    while (cap < capacity) cap *= 2;
    slots.assign(cap, Slot{empty, 0});
}

std::size_t EnodeStore::SigTab::probe(ERef e, uint32_t h) const {
    std::size_t const mask = slots.size() - 1;
    for (std::size_t i = home(h);; i = (i + 1) & mask) {
        Slot const& s = slots[i];
        if (s.ref == empty) return i;
        if (s.hash == h && equal(ERef{s.ref}, e)) return i;
    }
}

uint32_t& EnodeStore::SigTab::whereOf(ERef e) {
    uint32_t const c = ea[e].getCid();
    if (c >= where.size()) where.resize(std::max<std::size_t>(2 * where.size(), c + 1), noSlot);
    return where[c];
}

void EnodeStore::SigTab::place(std::size_t i, ERef e, uint32_t h) {
    slots[i] = Slot{e.x, h};
    whereOf(e) = static_cast<uint32_t>(i);
}

void EnodeStore::SigTab::reserveOne() {
    if (2 * (count + 1) <= slots.size()) return;
    if (slots.size() >= (std::size_t(1) << 31)) throw OutOfMemoryException();
    std::vector<Slot> old(2 * slots.size(), Slot{empty, 0});
    old.swap(slots);
    std::size_t const mask = slots.size() - 1;
    // Entries keep their hashes: their signatures have not changed while
    // they sat in the table.
    for (Slot const& s : old) {
        if (s.ref == empty) continue;
        std::size_t i = home(s.hash);
        while (slots[i].ref != empty) i = (i + 1) & mask;
        place(i, ERef{s.ref}, s.hash);
    }
}

void EnodeStore::SigTab::removeAt(std::size_t i) {
    // Backward shift: every entry after the hole whose probe passes the
    // hole moves into it, so no probe ever meets a gap it should cross.
    std::size_t const mask = slots.size() - 1;
    whereOf(ERef{slots[i].ref}) = noSlot;
    for (std::size_t j = (i + 1) & mask; slots[j].ref != empty; j = (j + 1) & mask) {
        std::size_t const h = home(slots[j].hash);
        if (((j - h) & mask) >= ((j - i) & mask)) {
            place(i, ERef{slots[j].ref}, slots[j].hash);
            i = j;
        }
    }
    slots[i] = Slot{empty, 0};
    count--;
}

ERef EnodeStore::SigTab::find(ERef e) const {
    Slot const& s = slots[probe(e, hash(e))];
    return s.ref == empty ? ERef_Undef : ERef{s.ref};
}

bool EnodeStore::SigTab::contains(ERef e) const {
    uint32_t const c = ea[e].getCid();
    if (c >= where.size() || where[c] == noSlot) return false;
    return slots[where[c]].ref == e.x;
}

void EnodeStore::SigTab::insert(ERef e) {
    if (e.x == empty) throw InternalException("Enode reference out of the signature table's range");
    uint32_t const h = hash(e);
    if (slots[probe(e, h)].ref != empty) return;
    insertNew(e, h);
}

ERef EnodeStore::SigTab::findOrInsert(ERef e) {
    if (e.x == empty) throw InternalException("Enode reference out of the signature table's range");
    reserveOne();
    uint32_t const h = hash(e);
    std::size_t const i = probe(e, h);
    if (slots[i].ref != empty) return ERef{slots[i].ref};
    place(i, e, h);
    count++;
    return ERef_Undef;
}

void EnodeStore::SigTab::insertNew(ERef e, uint32_t h) {
    if (e.x == empty) throw InternalException("Enode reference out of the signature table's range");
    reserveOne();
    std::size_t const mask = slots.size() - 1;
    std::size_t i = home(h);
    while (slots[i].ref != empty) i = (i + 1) & mask;
    place(i, e, h);
    count++;
}

bool EnodeStore::SigTab::erase(ERef e) {
    std::size_t const i = probe(e, hash(e));
    if (slots[i].ref == empty) return false;
    removeAt(i);
    return true;
}

uint32_t EnodeStore::SigTab::eraseEntry(ERef e) {
    uint32_t const c = ea[e].getCid();
    assert(c < where.size() && where[c] != noSlot && slots[where[c]].ref == e.x);
    std::size_t const i = where[c];
    uint32_t const h = slots[i].hash;
    removeAt(i);
    return h;
}

ERef EnodeStore::lookupSig(ERef e) const { return sigTab.find(e); }

void EnodeStore::insertSig(ERef e) { sigTab.insert(e); }

bool EnodeStore::removeSig(ERef e) { return sigTab.erase(e); }

} // namespace tallisk
