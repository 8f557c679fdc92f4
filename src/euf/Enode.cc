#include "euf/Enode.h"

#include <new>

namespace tallisk {

Enode::Enode(SymRef sym, span<ERef> args, ERef self, PTRef term, uint32_t cgid)
    : term_(term), size_(1), forbid_(ELRef_Undef), distinctionClasses(0), expReasonTerm(PTRef::Undef),
      expParent_(ERef_Undef), expRoot_(self), next_(self), root_(self), rootCid_(cgid), cgid_(cgid), sigHash_(0),
      symbol_(sym), argCountSign_(args.size() | (static_cast<uint32_t>(l_Undef.code() & 3u) << signShift)) {
    for (uint32_t i = 0; i < args.size(); i++) {
        argWords()[i] = args[i];
        slotWords()[i] = UseVectorIndex::NotValidIndex;
    }
}

ERef EnodeAllocator::alloc(SymRef sym, span<ERef> args, PTRef term, uint32_t cgid) {
    // Use-vector slots keep a parent in the upper 30 bits of a word, so a
    // handle past that range would be silently truncated there.
    uint64_t const end = static_cast<uint64_t>(size()) + Enode::wordsFor(args.size());
    if (end > (uint64_t(1) << 30) || args.size() > Enode::countMask) throw OutOfMemoryException();
    ERef const e{RegionAllocator<uint32_t>::alloc(static_cast<int>(Enode::wordsFor(args.size())))};
    new (address(e.x)) Enode(sym, args, e, term, cgid);
    return e;
}

} // namespace tallisk
