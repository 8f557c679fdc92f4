#include "euf/EnodeStore.h"

#include "foundation/Exceptions.h"
#include "terms/Logic.h"
#include "terms/Logics.h"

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
    ERef_True = termToERef[logic.getTerm_true()];
    ERef_False = termToERef[logic.getTerm_false()];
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
    if (!termToERef.has(t)) throw InternalException("Term has no enode: " + logic.pp(t));
    return termToERef[t];
}

int EnodeStore::getDistinctIndex(PTRef t) const {
    if (!distinctIndices.has(t)) throw InternalException("Term has no distinct index: " + logic.pp(t));
    return distinctIndices[t];
}

ERef EnodeStore::addTerm(PTRef t, bool ignoreChildren) {
    if (termToERef.has(t)) return termToERef[t];
    vec<ERef> args;
    if (!ignoreChildren) {
        int const n = logic.getPterm(t).size();
        for (int i = 0; i < n; i++) args.push(getERef(logic.getPterm(t)[i]));
    }
    termEnodes.capacity(termEnodes.size() + 1);
    ERef const e = allocator.alloc(logic.getSymRef(t), span<ERef>(args.begin(), args.size()), t, nextCgid);
    nextCgid++;
    termToERef.insert(t, e);
    termEnodes.push(e);
    return e;
}

vec<PTRefERefPair> EnodeStore::constructTerm(PTRef t) {
    vec<PTRefERefPair> result;
    if (termToERef.has(t)) return result;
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

EnodeStore::SigTab::SigTab(std::size_t capacity, SignatureHash h, SignatureEqual eq) : hash(h), equal(eq) {
    std::size_t cap = 16;
    while (cap < capacity) cap *= 2;
    slots.assign(cap, Slot{empty, 0});
}

std::size_t EnodeStore::SigTab::findSlot(ERef e, uint64_t m) const {
    std::size_t const mask = slots.size() - 1;
    uint32_t const tag = tagOf(m);
    for (std::size_t i = home(m);; i = (i + 1) & mask) {
        Slot const& s = slots[i];
        if (s.ref == empty) return slots.size();
        if (s.ref != tomb && s.tag == tag && equal(ERef{s.ref}, e)) return i;
    }
}

ERef EnodeStore::SigTab::find(ERef e) const {
    std::size_t const i = findSlot(e, mixed(e));
    return i == slots.size() ? ERef_Undef : ERef{slots[i].ref};
}

void EnodeStore::SigTab::insert(ERef e) {
    if (e.x >= tomb) throw InternalException("Enode reference out of the signature table's range");
    uint64_t const m = mixed(e);
    if (findSlot(e, m) != slots.size()) return;
    // At most half full, tombstones included, so probes stay short and an
    // empty slot always ends them.
    if (2 * (used + 1) > slots.size()) rebuild(4 * (count + 1) > slots.size() ? 2 * slots.size() : slots.size());
    std::size_t const mask = slots.size() - 1;
    std::size_t i = home(m);
    while (slots[i].ref != empty && slots[i].ref != tomb) i = (i + 1) & mask;
    if (slots[i].ref == empty) used++;
    slots[i] = Slot{e.x, tagOf(m)};
    count++;
}

bool EnodeStore::SigTab::erase(ERef e) {
    std::size_t const i = findSlot(e, mixed(e));
    if (i == slots.size()) return false;
    slots[i].ref = tomb;
    count--;
    return true;
}

void EnodeStore::SigTab::rebuild(std::size_t capacity) {
    // Entries keep their tags: their signatures have not changed while
    // they sat in the table.
    std::vector<Slot> old(capacity, Slot{empty, 0});
    old.swap(slots);
    std::size_t const mask = slots.size() - 1;
    for (Slot const& s : old) {
        if (s.ref == empty || s.ref == tomb) continue;
        std::size_t i = home(mixed(ERef{s.ref}));
        while (slots[i].ref != empty) i = (i + 1) & mask;
        slots[i] = s;
    }
    used = count;
}

ERef EnodeStore::lookupSig(ERef e) const { return sigTab.find(e); }

void EnodeStore::insertSig(ERef e) { sigTab.insert(e); }

bool EnodeStore::removeSig(ERef e) { return sigTab.erase(e); }

} // namespace tallisk
