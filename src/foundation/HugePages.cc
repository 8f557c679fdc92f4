#include "foundation/HugePages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tallisk {

void adviseHugePages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p == nullptr || bytes < hugePageAdviceMin) return;
    // The whole pages of the block, not just its 2 MB aligned middle: a
    // large block is a mapping of its own, and advice on a part of it
    // splits the mapping, after which realloc can no longer move or grow it
    // with mremap and copies it instead. The kernel places huge pages only
    // on the aligned part anyway.
    static std::uintptr_t const page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t const start = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
    std::uintptr_t const end = (reinterpret_cast<std::uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace tallisk
