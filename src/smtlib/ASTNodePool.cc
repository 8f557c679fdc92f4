#include "smtlib/ASTNodePool.h"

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
constexpr std::size_t grain = 8;
constexpr std::size_t largeBytes = blockBytes / 4; // larger pieces get a block of their own

struct alignas(64) Block {
    std::atomic<std::int64_t> live; // see the header: pieces + hold, less what was given back
    std::size_t bytes;              // length of the block
};
constexpr std::size_t headerBytes = sizeof(Block);
// Pieces are at least grain bytes, so no block holds more than this.
constexpr std::int64_t maxPieces = static_cast<std::int64_t>(blockBytes / grain);

std::atomic<std::size_t> blocksLive{0};

std::size_t rounded(std::size_t bytes) { return bytes == 0 ? grain : (bytes + grain - 1) & ~(grain - 1); }

// The calling thread's current block: trivial, so reading it needs no
// initialisation check.
struct Cursor {
    Block* block;     // current block, or null
    char* next;       // next free byte
    char* end;        // end of the bytes that may be cut
    std::int64_t cut; // pieces handed out from the block
};
thread_local Cursor cursor{nullptr, nullptr, nullptr, 0};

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
        std::size_t const bytes = b->bytes;
        UNPOISON(b, bytes);
        (void)bytes;
        b->~Block();
        std::free(b);
        blocksLive.fetch_sub(1, std::memory_order_relaxed);
    }
}

Block* newBlock(std::size_t bytes, std::int64_t live) {
    void* mem = std::aligned_alloc(blockBytes, bytes);
    if (mem == nullptr) throw std::bad_alloc();
    Block* b = new (mem) Block;
    b->live.store(live, std::memory_order_relaxed);
    b->bytes = bytes;
    blocksLive.fetch_add(1, std::memory_order_relaxed);
    return b;
}

void open() {
    Block* b = newBlock(blockBytes, maxPieces + 1);
    char* first = reinterpret_cast<char*>(b) + headerBytes;
    char* end = reinterpret_cast<char*>(b) + blockBytes - grain;
    POISON(first, blockBytes - headerBytes);
    retirer.armed = true;
    cursor = Cursor{b, first, end, 0};
}

// A piece in a block of its own, given back with the block.
void* allocateLarge(std::size_t bytes) {
    std::size_t const total = (headerBytes + bytes + grain + blockBytes - 1) & ~(blockBytes - 1);
    Block* b = newBlock(total, 1);
    return reinterpret_cast<char*>(b) + headerBytes;
}

} // namespace

void* allocate(std::size_t bytes) {
    bytes = rounded(bytes);
    if (bytes > largeBytes) return allocateLarge(bytes);
    if (cursor.block == nullptr || static_cast<std::size_t>(cursor.end - cursor.next) < bytes) {
        retireCurrent();
        open();
    }
    char* p = cursor.next;
    cursor.next += bytes;
    cursor.cut++;
    UNPOISON(p, bytes);
    return p;
}

void release(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    POISON(p, rounded(bytes));
    (void)bytes;
    drop(blockOf(p), 1);
}

bool poisons() noexcept {
#ifdef TALLISK_ASAN
    return true;
#else
    return false;
#endif
}

void poison(void* p, std::size_t bytes) noexcept {
    POISON(p, bytes);
    (void)p;
    (void)bytes;
}

void retireCurrent() noexcept {
    Block* b = cursor.block;
    if (b == nullptr) return;
    std::int64_t const unused = maxPieces - cursor.cut;
    cursor = Cursor{nullptr, nullptr, nullptr, 0};
    drop(b, unused + 1);
}

std::size_t blocksInUse() noexcept { return blocksLive.load(std::memory_order_relaxed); }

} // namespace astpool
} // namespace tallisk
