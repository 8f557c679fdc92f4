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
    struct SignatureHash {
        EnodeAllocator const& ea;
        std::size_t operator()(ERef e) const;
    };
    struct SignatureEqual {
        EnodeAllocator const& ea;
        bool operator()(ERef a, ERef b) const;
    };
    // The signature table: open addressing with linear probing over a
    // power-of-two array of ERef values (no allocation per entry; the
    // table is hit on every merge and undo). Removed entries leave a
    // tombstone until the next rebuild. An entry's hash depends on the
    // current roots of its arguments; the Egraph takes an entry out before
    // those roots change and puts it back afterwards.
    class SigTab {
        static constexpr uint32_t empty = 0xFFFFFFFFu;
        static constexpr uint32_t tomb = 0xFFFFFFFEu;
        struct Slot {
            uint32_t ref; // ERef value, empty or tomb
            uint32_t tag; // mixed hash of the entry, compared before the signatures
        };
        SignatureHash hash;
        SignatureEqual equal;
        std::vector<Slot> slots;
        std::size_t count = 0; // live entries
        std::size_t used = 0;  // live entries and tombstones
        uint64_t mixed(ERef e) const {
            // Fibonacci mixing: the signature hash is weak in its low bits.
            return static_cast<uint64_t>(hash(e)) * 0x9E3779B97F4A7C15ull;
        }
        std::size_t home(uint64_t m) const { return static_cast<std::size_t>(m >> 20) & (slots.size() - 1); }
        static uint32_t tagOf(uint64_t m) { return static_cast<uint32_t>(m >> 32); }
        // The slot of the entry signature-equal to e (whose mixed hash is
        // m), or slots.size().
        std::size_t findSlot(ERef e, uint64_t m) const;
        void rebuild(std::size_t capacity);

    public:
        SigTab(std::size_t capacity, SignatureHash h, SignatureEqual eq);
        // The entry signature-equal to e, or ERef_Undef.
        ERef find(ERef e) const;
        // Enters e unless a signature-equal entry is present.
        void insert(ERef e);
        // Removes the entry signature-equal to e; false when there is none.
        bool erase(ERef e);
        std::size_t size() const { return count; }
    };

private:
    Logic& logic;
    EnodeAllocator allocator;
    SigTab sigTab;
    ERef ERef_True = ERef_Undef;
    ERef ERef_False = ERef_Undef;
    Map<PTRef, int, PTRefHash> distinctIndices; // distinct term -> its index
    int nextDistinctIndex = 0;                  // next free distinct index
    Map<PTRef, ERef, PTRefHash> termToERef;     // term -> its enode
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
    // Enters e under its signature, which must not be present.
    void insertSig(ERef e);
    // Removes the entry with e's signature; false when there is none.
    bool removeSig(ERef e);
    std::size_t sigTabSize() const { return sigTab.size(); }
};

} // namespace tallisk
