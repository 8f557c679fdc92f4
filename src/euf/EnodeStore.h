// EnodeStore: the enodes of one Egraph, the map from terms to enodes, the
// signature table used to detect congruence, and the numbering of the
// distinct terms that the Egraph tracks as bit masks.
//
// Every enode is created after the enodes of its arguments. The signature of
// an enode with arguments is its symbol, its argument count and the roots of
// its arguments; the table holds, per present signature, one enode (key and
// value are the same enode, so it is kept as a set). Only the Egraph changes
// the table, and always removes an entry before the roots it hashes change.
// Class identifiers (cgid) are numbered per store from 1, so per-class tables
// stay as small as the store.
#pragma once

#include "euf/Enode.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PTRefFlatMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallisk {

class Logic;

// One enode created by constructTerm.
struct PTRefERefPair {
    PTRef tr;
    ERef er;
};

class EnodeStore {
public:
    // The signature table: open addressing with linear probing over a
    // power-of-two array (no allocation per entry; the table is hit on
    // every merge and undo). A slot keeps its entry's 32-bit hash, so probes
    // compare signatures only on a hash match and removals shift the
    // following entries back instead of leaving tombstones. The hash an
    // entry went in under is also kept in its enode, so an entry known to be
    // present is found by its handle along its probe run, without hashing or
    // comparing signatures. An entry's hash depends on the current roots of
    // its arguments; the Egraph takes an entry out before those roots change
    // and puts it back afterwards.
    class SigTab {
        static constexpr uint32_t empty = 0xFFFFFFFFu;
        struct Slot {
            uint32_t ref;  // ERef value, or empty
            uint32_t hash; // the entry's hash
        };
        EnodeAllocator& ea;
        std::vector<Slot> slots;
        std::size_t mask;      // slots.size() - 1
        std::size_t count = 0; // entries
        std::size_t maxCount;  // entries allowed before growing: half the slots

        bool sameSignature(ERef a, ERef b) const {
            if (a == b) return true;
            Enode const& x = ea[a];
            Enode const& y = ea[b];
            uint32_t const n = x.getArgCount();
            if (n != y.getArgCount() || x.getSymbol() != y.getSymbol()) return false;
            for (uint32_t i = 0; i < n; i++)
                if (ea[x[i]].getRoot() != ea[y[i]].getRoot()) return false;
            return true;
        }
        // The slot of the entry signature-equal to e (whose hash is h), or
        // the empty slot that ends its probe.
        std::size_t probe(ERef e, uint32_t h) const {
            for (std::size_t i = h & mask;; i = (i + 1) & mask) {
                Slot const& s = slots[i];
                if (s.ref == empty) return i;
                if (s.hash == h && sameSignature(ERef{s.ref}, e)) return i;
            }
        }
        // The slot of e, which must be an entry.
        std::size_t slotOf(ERef e) const {
            std::size_t i = ea[e].getSigHash() & mask;
            while (slots[i].ref != e.x) {
                if (slots[i].ref == empty) missingEntry();
                i = (i + 1) & mask;
            }
            return i;
        }
        [[noreturn]] static void missingEntry();
        void removeAt(std::size_t i) {
            // Backward shift: every entry after the hole whose probe passes the
            // hole moves into it, so no probe ever meets a gap it should cross.
            for (std::size_t j = (i + 1) & mask; slots[j].ref != empty; j = (j + 1) & mask) {
                std::size_t const h = slots[j].hash & mask;
                if (((j - h) & mask) >= ((j - i) & mask)) {
                    slots[i] = slots[j];
                    i = j;
                }
            }
            slots[i] = Slot{empty, 0};
            count--;
        }
        // Room for one more entry (at most half full, so probes stay short).
        void reserveOne() {
            if (count >= maxCount) grow();
        }
        void grow();
        void place(std::size_t i, ERef e, uint32_t h) {
            slots[i] = Slot{e.x, h};
            ea[e].setSigHash(h);
            count++;
        }

    public:
        SigTab(std::size_t capacity, EnodeAllocator& a);
        // The 32-bit hash of e's current signature: its symbol and the roots
        // of its arguments.
        uint32_t hash(ERef e) const {
            Enode const& n = ea[e];
            uint64_t h = hashStart(n.getSymbol());
            uint32_t const k = n.getArgCount();
            for (uint32_t i = 0; i < k; i++) h = hashStep(h, ea[n[i]].getRoot().x);
            return hashFinish(h);
        }
        // findOrInsert for e, whose argument roots the caller has read into
        // roots[0..k): hashes and compares without reading e's arguments.
        ERef findOrInsertRoots(ERef e, uint32_t const* roots) {
            reserveOne();
            Enode const& n = ea[e];
            uint32_t const k = n.getArgCount();
            uint64_t h = hashStart(n.getSymbol());
            for (uint32_t i = 0; i < k; i++) h = hashStep(h, roots[i]);
            uint32_t const h32 = hashFinish(h);
            std::size_t const i = probeRoots(h32, n.getSymbol(), k, roots);
            if (slots[i].ref != empty) return ERef{slots[i].ref};
            place(i, e, h32);
            return ERef_Undef;
        }
        // findOrInsertRoots for e of two arguments, whose roots are r0 and
        // r1: the same hash and probe, with both steps written out.
        ERef findOrInsertRoots2(ERef e, SymRef sym, uint32_t r0, uint32_t r1) {
            reserveOne();
            uint32_t const h = hashFinish(hashStep(hashStep(hashStart(sym), r0), r1));
            for (std::size_t i = h & mask;; i = (i + 1) & mask) {
                Slot const& s = slots[i];
                if (s.ref == empty) {
                    place(i, e, h);
                    return ERef_Undef;
                }
                if (s.hash != h) continue;
                Enode const& x = ea[ERef{s.ref}];
                if (x.getArgCount() == 2 && x.getSymbol() == sym && ea[x[0]].getRoot().x == r0 &&
                    ea[x[1]].getRoot().x == r1)
                    return ERef{s.ref};
            }
        }
        // The signature hash: a multiply for the symbol and one per argument
        // root (only the table's layout depends on it), then the high half,
        // where the multiplies have mixed in every input bit.
        static constexpr uint64_t hashMultiplier = 0x9E3779B97F4A7C15ull;
        static uint64_t hashStart(SymRef sym) { return (static_cast<uint64_t>(sym.x) + 1) * hashMultiplier; }
        static uint64_t hashStep(uint64_t h, uint32_t root) { return (h ^ root) * hashMultiplier; }
        static uint32_t hashFinish(uint64_t h) { return static_cast<uint32_t>(h >> 32); }
        // The slot of the entry with symbol sym and argument roots roots[0..k),
        // whose hash is h, or the empty slot that ends its probe.
        std::size_t probeRoots(uint32_t h, SymRef sym, uint32_t k, uint32_t const* roots) const {
            for (std::size_t i = h & mask;; i = (i + 1) & mask) {
                Slot const& s = slots[i];
                if (s.ref == empty) return i;
                if (s.hash != h) continue;
                Enode const& x = ea[ERef{s.ref}];
                if (x.getArgCount() != k || x.getSymbol() != sym) continue;
                uint32_t j = 0;
                while (j < k && ea[x[j]].getRoot().x == roots[j]) j++;
                if (j == k) return i;
            }
        }
        // The entry signature-equal to e, or ERef_Undef.
        ERef find(ERef e) const {
            Slot const& s = slots[probe(e, hash(e))];
            return s.ref == empty ? ERef_Undef : ERef{s.ref};
        }
        // Whether e itself is an entry (no hashing).
        bool contains(ERef e) const;
        // Enters e unless a signature-equal entry is present.
        void insert(ERef e);
        // The entry signature-equal to e when there is one; otherwise enters
        // e and answers ERef_Undef. Hashes e once.
        ERef findOrInsert(ERef e) {
            reserveOne();
            uint32_t const h = hash(e);
            std::size_t const i = probe(e, h);
            if (slots[i].ref != empty) return ERef{slots[i].ref};
            place(i, e, h);
            return ERef_Undef;
        }
        // Enters e, whose signature is absent and whose hash is h.
        void insertNew(ERef e, uint32_t h) {
            reserveOne();
            std::size_t i = h & mask;
            while (slots[i].ref != empty) i = (i + 1) & mask;
            place(i, e, h);
        }
        // Removes the entry signature-equal to e; false when there is none.
        bool erase(ERef e);
        // Removes e, which must be an entry itself; answers its hash.
        uint32_t eraseEntry(ERef e) {
            uint32_t const h = ea[e].getSigHash();
            removeAt(slotOf(e));
            return h;
        }
        std::size_t size() const { return count; }
    };

    // Per enode (by class identifier), what congruence closure asks of its
    // term on every merge: fixed when the enode is made.
    enum : uint8_t {
        constantTerm = 1, // the term is a constant
        negationTerm = 2, // the term is a negation
        equalityNode = 4, // an equality with argument enodes
        distinctNode = 8  // a distinct term with argument enodes
    };

private:
    Logic& logic;
    EnodeAllocator allocator;
    SigTab sigTab;
    ERef ERef_True = ERef_Undef;
    ERef ERef_False = ERef_Undef;
    Map<PTRef, int, PTRefHash> distinctIndices; // distinct term -> its index
    int nextDistinctIndex = 0;                  // next free distinct index
    PTRefFlatMap<ERef> termToERef;              // term -> its enode
    std::vector<uint8_t> termFlags;             // by cgid
    vec<PTRef> distinctTerms;                   // distinct terms by index
    vec<ERef> termEnodes;                       // every enode in creation order
    uint32_t nextCgid = 1;                      // class identifier of the next enode
    bool hasArrays;                             // the logic's table row has arrays

public:
    // Creates the enodes of true and false (in that order).
    explicit EnodeStore(Logic& l);
    EnodeStore(EnodeStore const&) = delete;
    EnodeStore& operator=(EnodeStore const&) = delete;

    // Whether t takes part in equality reasoning.
    bool needsEnode(PTRef t) const;
    // Whether every argument of t needs an enode (true without arguments).
    bool needsRecursiveDefinition(PTRef t) const;

    // The enode of t, created when missing: with the enodes of t's arguments
    // (which must exist; InternalException otherwise), or without arguments
    // when ignoreChildren is set.
    ERef addTerm(PTRef t, bool ignoreChildren);

    // The enodes created for t (t, then its negation when that needs one), in
    // creation order; empty when t already has an enode. Throws
    // InternalException "Unknown internal error" for a 33rd distinct term.
    vec<PTRefERefPair> constructTerm(PTRef t);

    // ---- lookups ----
    bool has(PTRef t) const { return termToERef.has(t); }
    // The enode of t, or ERef_Undef when it has none.
    ERef findERef(PTRef t) const {
        ERef const* e = termToERef.find(t);
        return e == nullptr ? ERef_Undef : *e;
    }
    // The flags above of e's term.
    uint8_t flagsOf(ERef e) const { return termFlags[allocator[e].getCid()]; }
    bool isConstantNode(ERef e) const { return (flagsOf(e) & constantTerm) != 0; }
    // The enode of t. Throws InternalException when t has none.
    ERef getERef(PTRef t) const;
    Enode& operator[](ERef e) { return allocator[e]; }
    Enode const& operator[](ERef e) const { return allocator[e]; }
    Enode& operator[](PTRef t) { return allocator[getERef(t)]; }
    Enode const& operator[](PTRef t) const { return allocator[getERef(t)]; }
    vec<ERef> const& getTermEnodes() const { return termEnodes; }
    ERef getEnode_true() const { return ERef_True; }
    ERef getEnode_false() const { return ERef_False; }
    bool hasDistinctIndex(PTRef t) const { return distinctIndices.has(t); }
    // The distinct index of t. Throws InternalException when t has none.
    int getDistinctIndex(PTRef t) const;
    PTRef getDistinctTerm(int i) const { return distinctTerms[i]; }
    int getDistinctCount() const { return nextDistinctIndex; }
    // The largest class identifier given so far (0 before any enode).
    uint32_t getMaxCgid() const { return nextCgid - 1; }
    Logic& getLogic() const { return logic; }

    // ---- signature table ----
    // The enode present with e's signature (e itself or a signature-equal
    // one), or ERef_Undef.
    ERef lookupSig(ERef e) const;
    // Enters e under its signature unless that is present already.
    void insertSig(ERef e);
    // Removes the entry with e's signature; false when there is none.
    bool removeSig(ERef e);
    // The same for the fast paths of merging and undoing: whether e itself
    // is an entry; the entry with e's signature, or e entered when there is
    // none (ERef_Undef then); removing e, which is an entry, answering its
    // hash; entering e, absent, under that hash (its signature must be the
    // one it had when the hash was taken). lookupOrInsertSigWithRoots takes
    // the roots of e's arguments as the caller read them (the one with 2 for
    // e of two arguments, with its symbol).
    bool hasSigEntry(ERef e) const { return sigTab.contains(e); }
    ERef lookupOrInsertSig(ERef e) { return sigTab.findOrInsert(e); }
    ERef lookupOrInsertSigWithRoots(ERef e, uint32_t const* roots) { return sigTab.findOrInsertRoots(e, roots); }
    ERef lookupOrInsertSigWithRoots2(ERef e, SymRef sym, uint32_t r0, uint32_t r1) {
        return sigTab.findOrInsertRoots2(e, sym, r0, r1);
    }
    uint32_t removeSigEntry(ERef e) { return sigTab.eraseEntry(e); }
    void insertSigWithHash(ERef e, uint32_t h) { sigTab.insertNew(e, h); }
    std::size_t sigTabSize() const { return sigTab.size(); }
};

} // namespace tallisk
