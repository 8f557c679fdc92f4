#include "euf/Enode.h"

#include <new>

namespace tallisk {

Enode::Enode(SymRef sym, span<ERef> args, ERef self, PTRef term, uint32_t cgid)
    : root_(self), cgid_(cgid), next_(self), size_(1), term_(term), forbid_(ELRef_Undef), distinctionClasses(0),
      expReasonTerm(PTRef::Undef), expReasonSign(l_Undef.code()), expParent_(ERef_Undef), expRoot_(self),
      expTimeStamp_(0), symbol_(sym), argCount_(args.size()) {
    for (uint32_t i = 0; i < argCount_; i++) {
        argWords()[i] = args[i];
        slotWords()[i] = UseVectorIndex::NotValidIndex;
    }
}

ERef EnodeAllocator::alloc(SymRef sym, span<ERef> args, PTRef term, uint32_t cgid) {
    // Use-vector slots keep a parent in the upper 30 bits of a word, so a
    // handle past that range would be silently truncated there.
    uint64_t const end = static_cast<uint64_t>(size()) + Enode::wordsFor(args.size());
    if (end > (uint64_t(1) << 30)) throw OutOfMemoryException();
    ERef const e{RegionAllocator<uint32_t>::alloc(static_cast<int>(Enode::wordsFor(args.size())))};
    new (address(e.x)) Enode(sym, args, e, term, cgid);
    return e;
}

} // namespace tallisk
