// Forbid lists: the disequalities of the Egraph, kept per class root as a
// circular list of elements, each naming an enode the class must never be
// merged with and the reason why (Expl).
//
// An element is 7 words in its own region: header (bit 0 relocated, bit 1
// freed, bits 2-31 the element's id), the Expl (4 words), the other enode
// and the link to the next element of the circle. Every disequality adds one
// element to each of its two sides, which keeps the lists symmetric. Freed
// elements stay in place (counted as wasted) until the Egraph compacts the
// region; referrers[id] lists the roots whose forbid field points at the
// element (stale entries are ERef_Undef).
#pragma once

#include "euf/Enode.h"
#include "foundation/RegionAllocator.h"
#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"

#include <cstdint>
#include <new>
#include <vector>

namespace tallisk {

// Why two classes may not be merged.
struct Expl {
    enum class Type : int {
        literal = 0,   // an asserted literal (reason) forbids the merge
        constants = 1, // both classes hold distinct constants
        negation = 2,  // a Bool term (boolTerm) and its negation
        none = 3       // preset value before asking
    };
    Type kind = Type::none;
    PtAsgn reason = PtAsgn_Undef;  // for literal: the literal
    PTRef boolTerm = PTRef::Undef; // for negation: the Bool term

    Expl() = default;
    Expl(Type k, PtAsgn r, PTRef b) : kind(k), reason(r), boolTerm(b) {}
};

static_assert(sizeof(Expl) == 4 * sizeof(uint32_t), "Expl must be four words");

struct ForbidElement {
    uint32_t header; // id << 2 | freed << 1 | relocated
    Expl expl;       // the reason
    ERef other;      // the enode on the other side; new ELRef after relocation
    ELRef link;      // next element of the circle

    ForbidElement(uint32_t id, Expl const& e, ERef o) : header(id << 2), expl(e), other(o), link(ELRef_Undef) {}
    bool isRelocated() const { return (header & 1u) != 0; }
    bool isFreed() const { return (header & 2u) != 0; }
    void setRelocated() { header |= 1u; }
    void setFreed() { header |= 2u; }
    uint32_t getId() const { return header >> 2; }
};

static_assert(sizeof(ForbidElement) == 7 * sizeof(uint32_t), "forbid element must be seven words");

// The referrers of one element: nearly always one or two, kept in place so
// that recording a disequality allocates nothing; more spill to the heap.
class ReferrerList {
    ERef local[2] = {ERef_Undef, ERef_Undef};
    int n = 0;
    std::vector<ERef> spill; // every entry, once there are more than two

public:
    void push(ERef r) {
        if (spill.empty() && n < 2) {
            local[n++] = r;
            return;
        }
        if (spill.empty()) spill.assign(local, local + n);
        spill.push_back(r);
        n++;
    }
    int size() const { return n; }
    ERef* begin() { return spill.empty() ? local : spill.data(); }
    ERef* end() { return begin() + n; }
    ERef const* begin() const { return spill.empty() ? local : spill.data(); }
    ERef const* end() const { return begin() + n; }
    ERef operator[](int i) const { return begin()[i]; }
};

class ELAllocator : public RegionAllocator<uint32_t> {
public:
    static constexpr uint32_t elementWords = 7;
    static constexpr uint32_t initialCapacity = 1048576;

    vec<ELRef> elementsById;             // the element of each id
    std::vector<ReferrerList> referrers; // per id, the roots whose forbid points at it

    explicit ELAllocator(uint32_t cap = initialCapacity) : RegionAllocator<uint32_t>(cap) {}

    // A new element with the next id and an empty referrer list. Throws
    // OutOfMemoryException.
    ELRef alloc(Expl const& e, ERef other) {
        uint32_t const id = static_cast<uint32_t>(elementsById.size());
        // Room first, so a failed growth leaves the allocator unchanged;
        // the referrer array grows geometrically (an exact reserve would
        // copy it on every element).
        elementsById.capacity(elementsById.size() + 1);
        if (referrers.size() == referrers.capacity()) referrers.reserve(2 * referrers.capacity() + 16);
        ELRef const r{RegionAllocator<uint32_t>::alloc(static_cast<int>(elementWords))};
        new (address(r.x)) ForbidElement(id, e, other);
        elementsById.push(r);
        referrers.emplace_back();
        return r;
    }

    // Marks the element freed and counts its words as wasted.
    void release(ELRef r) {
        (*this)[r].setFreed();
        RegionAllocator<uint32_t>::free(elementWords);
    }

    ForbidElement& operator[](ELRef r) { return *reinterpret_cast<ForbidElement*>(address(r.x)); }
    ForbidElement const& operator[](ELRef r) const { return *reinterpret_cast<ForbidElement const*>(address(r.x)); }
};

} // namespace tallisk
