// ASTNodePool: the storage of syntax trees (nodes, their texts and their
// child lists).
//
// A parse makes a node per symbol and per application, tens of millions for a
// large script, and the interpreter destroys them command by command in the
// order they were made. Everything a tree holds is therefore cut from large
// blocks instead of being allocated piece by piece: each thread fills its
// current block from the front, and a block goes back to the system allocator
// as soon as it is no longer current and everything cut from it has been
// given back. Storage is never reused while its block lives, so a destroyed
// node is never handed out again under a stale pointer.
//
// Layout: a block is blockBytes long and aligned to blockBytes, so the block
// of a piece is found by masking its address. Pieces are multiples of 8 bytes;
// one larger than a quarter block gets a block of its own (a multiple of
// blockBytes, the piece right behind the header). The block header holds one
// counter, live: at open it is the most pieces a block can hold plus one (the
// hold of the thread filling it); each piece given back takes one off, and
// retiring the block (full, or its thread ends) takes off the pieces never cut
// and the hold. Invariant: live reaches 0 exactly when the block is retired
// and all its pieces are given back, and only then is the block released.
// Pieces may be given back on any thread. The last 8 bytes of a block are
// never cut, so the address just past a piece always lies inside its block.
//
// Under AddressSanitizer a piece given back and the unused tail of a block are
// poisoned, so a use after destruction is reported as with the heap.
#pragma once

#include <cstddef>
#include <new>

namespace tallisk {
namespace astpool {

// Storage of bytes bytes (any size; 8-byte aligned). Throws std::bad_alloc
// when no block can be had.
void* allocate(std::size_t bytes);
// Gives back storage from allocate (null is ignored); bytes is the size asked
// for, used to poison it.
void release(void* p, std::size_t bytes) noexcept;
// Whether pieces are poisoned (AddressSanitizer builds), and marks bytes of a
// live piece as unusable (a no-op elsewhere).
bool poisons() noexcept;
void poison(void* p, std::size_t bytes) noexcept;

// Retires the calling thread's current block, if any, so that its storage goes
// back once its pieces are given back; the next piece opens a new block.
void retireCurrent() noexcept;
// The number of blocks not yet released, over all threads (tests use it to see
// that everything a parse made is destroyed).
std::size_t blocksInUse() noexcept;

} // namespace astpool
} // namespace tallisk
