// ASTNodePool: the storage of syntax tree nodes.
//
// A parse makes a node per symbol and per application, tens of millions for a
// large script, and the interpreter destroys them command by command in the
// order they were made. Nodes are therefore cut from large blocks instead of
// being allocated one by one: each thread fills its current block from the
// front, and a block goes back to the system allocator as soon as it is no
// longer current and every node cut from it has been destroyed. A slot is
// never reused while its block lives, so a destroyed node is never handed out
// again under a stale pointer.
//
// Layout: a block is blockBytes long and aligned to blockBytes, so a node's
// block is found by masking its address. The block header holds one counter,
// live: at open it is the block's slot count plus one (the hold of the thread
// filling it); each destroyed node takes one off, and retiring the block (full,
// or its thread ends) takes off the unused slots and the hold. Invariant: live
// reaches 0 exactly when the block is retired and all its nodes are destroyed,
// and only then is the block released. Nodes may be destroyed on any thread.
//
// Under AddressSanitizer a destroyed slot and the unused tail of a block are
// poisoned, so a use after destruction is reported as with the heap.
#pragma once

#include <cstddef>

namespace tallisk {
namespace astpool {

// Storage for one node (bytes must be sizeof(ASTNode)). Throws std::bad_alloc
// when no block can be had.
void* allocate(std::size_t bytes);
// Gives back a node's storage (null is ignored).
void release(void* p) noexcept;

// Retires the calling thread's current block, if any, so that its storage goes
// back once its nodes are destroyed; the next node opens a new block.
void retireCurrent() noexcept;
// The number of blocks not yet released, over all threads (tests use it to see
// that everything a parse made is destroyed).
std::size_t blocksInUse() noexcept;

} // namespace astpool
} // namespace tallisk
