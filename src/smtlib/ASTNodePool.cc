#include "smtlib/ASTNodePool.h"

#include "smtlib/ASTNode.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TALLISK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALLISK_ASAN 1
#endif
#endif

#ifdef TALLISK_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tallisk {
namespace astpool {

namespace {

constexpr std::size_t blockBytes = std::size_t(1) << 18;
constexpr std::size_t slotBytes = sizeof(ASTNode);
static_assert(slotBytes % alignof(ASTNode) == 0, "slots keep the node alignment");

struct alignas(64) Block {
    std::atomic<std::int64_t> live; // see the header: slots + hold, less what was given back
};
constexpr std::size_t headerBytes = sizeof(Block);
constexpr std::size_t slotsPerBlock = (blockBytes - headerBytes) / slotBytes;
static_assert(headerBytes % alignof(ASTNode) == 0, "the first slot is aligned");

std::atomic<std::size_t> blocksLive{0};

// The calling thread's current block: trivial, so reading it needs no
// initialisation check.
struct Cursor {
    Block* block;    // current block, or null
    char* next;      // next free slot
    std::size_t cut; // slots handed out from the block
};
thread_local Cursor cursor{nullptr, nullptr, 0};

// Retires the current block when its thread ends. Touched when a block opens,
// so it exists on every thread that has one.
struct Retirer {
    bool armed = false;
    ~Retirer() { retireCurrent(); }
};
thread_local Retirer retirer;

Block* blockOf(void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t(blockBytes) - 1));
}

void drop(Block* b, std::int64_t n) noexcept {
    std::int64_t const left = b->live.fetch_sub(n, std::memory_order_acq_rel) - n;
    assert(left >= 0);
    if (left == 0) {
        UNPOISON(b, blockBytes);
        b->~Block();
        std::free(b);
        blocksLive.fetch_sub(1, std::memory_order_relaxed);
    }
}

void open() {
    void* mem = std::aligned_alloc(blockBytes, blockBytes);
    if (mem == nullptr) throw std::bad_alloc();
    Block* b = new (mem) Block;
    b->live.store(static_cast<std::int64_t>(slotsPerBlock) + 1, std::memory_order_relaxed);
    blocksLive.fetch_add(1, std::memory_order_relaxed);
    char* first = static_cast<char*>(mem) + headerBytes;
    POISON(first, slotsPerBlock * slotBytes);
    retirer.armed = true;
    cursor = Cursor{b, first, 0};
}

} // namespace

void* allocate(std::size_t bytes) {
    assert(bytes == slotBytes);
    (void)bytes;
    if (cursor.block == nullptr || cursor.cut == slotsPerBlock) {
        retireCurrent();
        open();
    }
    char* p = cursor.next;
    cursor.next += slotBytes;
    cursor.cut++;
    UNPOISON(p, slotBytes);
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    POISON(p, slotBytes);
    drop(blockOf(p), 1);
}

void retireCurrent() noexcept {
    Block* b = cursor.block;
    if (b == nullptr) return;
    std::int64_t const unused = static_cast<std::int64_t>(slotsPerBlock - cursor.cut);
    cursor = Cursor{nullptr, nullptr, 0};
    drop(b, unused + 1);
}

std::size_t blocksInUse() noexcept { return blocksLive.load(std::memory_order_relaxed); }

} // namespace astpool
} // namespace tallisk
