// Enode: the congruence-closure node of one term, carved from a region of
// 32-bit words and named by an ERef (the index of its first word).
//
// Layout, 14 + 2n words for n arguments:
//   term, size, forbid, distinctionClasses, expReason term, expParent,
//   expRoot, next, root, rootCid, cgid, sigHash, symbol,
//   argCount (low 30 bits) with the sign of expReason (high 2 bits),
//   args[n], useVectorIndices[n]
// The fields read on every merge (next, root, the signature) sit last, next
// to the arguments. Class fields (size, forbid, distinctionClasses) are
// meaningful at the root only; rootCid is always the cgid of root. sigHash is
// the hash the enode was entered under in the signature table (stale while it
// is no entry). The class members form a circular list through next. An
// Enode& is valid only until the next allocation in its region.
#pragma once

#include "foundation/RegionAllocator.h"
#include "foundation/Span.h"
#include "terms/Lbool.h"
#include "terms/SymRef.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"

#include <cstdint>

namespace tallisk {

// Handle of an enode: the word index of its record.
struct ERef {
    uint32_t x;
    constexpr bool operator==(ERef o) const { return x == o.x; }
    constexpr bool operator!=(ERef o) const { return x != o.x; }
    constexpr bool operator<(ERef o) const { return x < o.x; }
};

// The empty enode handle.
inline constexpr ERef ERef_Undef{0xffffffffu};

struct ERefHash {
    uint32_t operator()(ERef e) const { return e.x; }
};

// Handle of a forbid-list element (word index in the forbid region).
struct ELRef {
    uint32_t x;
    constexpr bool operator==(ELRef o) const { return x == o.x; }
    constexpr bool operator!=(ELRef o) const { return x != o.x; }
};

// No forbid-list element.
inline constexpr ELRef ELRef_Undef{0xffffffffu};

// The slot value recorded for an argument position that has no slot.
struct UseVectorIndex {
    static constexpr int32_t NotValidIndex = -1;
};

class Enode {
    PTRef term_;                 // the term
    uint32_t size_;              // members of the class (at the root)
    ELRef forbid_;               // head of the class's forbid list (at the root)
    uint32_t distinctionClasses; // bits of the distinct terms separating the class (at the root)
    PTRef expReasonTerm;         // label of the explanation edge to expParent
    ERef expParent_;             // parent in the explanation forest
    ERef expRoot_;               // union-find representative while explaining
    ERef next_;                  // next member of the circular class list
    ERef root_;                  // representative of the class
    uint32_t rootCid_;           // cgid of root_
    uint32_t cgid_;              // class identifier, indexes the use vectors
    uint32_t sigHash_;           // hash of the signature-table entry
    SymRef symbol_;              // the term's symbol
    uint32_t argCountSign_;      // number of arguments; the sign of expReason in the top bits
    // then argCount ERefs and argCount int32 slots

    static constexpr uint32_t signShift = 30;

    ERef* argWords() { return reinterpret_cast<ERef*>(reinterpret_cast<uint32_t*>(this) + headerWords); }
    ERef const* argWords() const {
        return reinterpret_cast<ERef const*>(reinterpret_cast<uint32_t const*>(this) + headerWords);
    }
    int32_t* slotWords() {
        return reinterpret_cast<int32_t*>(reinterpret_cast<uint32_t*>(this) + headerWords + getArgCount());
    }
    int32_t const* slotWords() const {
        return reinterpret_cast<int32_t const*>(reinterpret_cast<uint32_t const*>(this) + headerWords + getArgCount());
    }

public:
    static constexpr uint32_t headerWords = 14;
    // The most arguments an enode can have.
    static constexpr uint32_t countMask = 0x3FFFFFFFu;

    // Words taken by an enode with n arguments.
    static constexpr uint32_t wordsFor(uint32_t n) { return headerWords + 2 * n; }

    // A singleton class of its own; cgid is the store's next class identifier.
    Enode(SymRef sym, span<ERef> args, ERef self, PTRef term, uint32_t cgid);
    Enode(Enode const&) = delete;
    Enode& operator=(Enode const&) = delete;

    ERef getRoot() const { return root_; }
    uint32_t getRootCid() const { return rootCid_; }
    // r must be the root of the class, rootCid its cgid.
    void setRoot(ERef r, uint32_t rootCid) {
        root_ = r;
        rootCid_ = rootCid;
    }
    uint32_t getCid() const { return cgid_; }
    ERef getNext() const { return next_; }
    void setNext(ERef n) { next_ = n; }
    uint32_t getSize() const { return size_; }
    void setSize(uint32_t s) { size_ = s; }
    PTRef getTerm() const { return term_; }
    ELRef getForbid() const { return forbid_; }
    void setForbid(ELRef f) { forbid_ = f; }
    uint32_t getDistClasses() const { return distinctionClasses; }
    void setDistClasses(uint32_t d) { distinctionClasses = d; }
    PtAsgn getExpReason() const { return PtAsgn(expReasonTerm, toLbool(static_cast<int>(argCountSign_ >> signShift))); }
    void setExpReason(PtAsgn r) {
        expReasonTerm = r.tr;
        argCountSign_ = (argCountSign_ & countMask) | (static_cast<uint32_t>(r.sgn.code() & 3u) << signShift);
    }
    ERef getExpParent() const { return expParent_; }
    void setExpParent(ERef p) { expParent_ = p; }
    ERef getExpRoot() const { return expRoot_; }
    void setExpRoot(ERef r) { expRoot_ = r; }
    uint32_t getSigHash() const { return sigHash_; }
    void setSigHash(uint32_t h) { sigHash_ = h; }
    SymRef getSymbol() const { return symbol_; }
    uint32_t getArgCount() const { return argCountSign_ & countMask; }
    ERef operator[](uint32_t i) const { return argWords()[i]; }
    span<ERef const> getArgs() const { return span<ERef const>(argWords(), getArgCount()); }
    int32_t getUseVectorIndex(uint32_t i) const { return slotWords()[i]; }
    void setUseVectorIndex(uint32_t i, int32_t s) { slotWords()[i] = s; }
};

static_assert(sizeof(Enode) == Enode::headerWords * sizeof(uint32_t), "enode header must be 14 words");

// The region holding the enodes of one store; enodes are never freed.
class EnodeAllocator : public RegionAllocator<uint32_t> {
public:
    static constexpr uint32_t initialCapacity = 1048576;
    EnodeAllocator() : RegionAllocator<uint32_t>(initialCapacity) {}

    // Allocates and constructs an enode. Throws OutOfMemoryException when the
    // region cannot grow, the new handle would not fit the 30 bits that use
    // vectors keep of a parent, or the arguments would not fit 30 bits.
    ERef alloc(SymRef sym, span<ERef> args, PTRef term, uint32_t cgid);

    Enode& operator[](ERef e) { return *reinterpret_cast<Enode*>(address(e.x)); }
    Enode const& operator[](ERef e) const { return *reinterpret_cast<Enode const*>(address(e.x)); }
};

} // namespace tallisk
