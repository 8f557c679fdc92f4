// UseVector: the parents of one congruence class (the enodes that have an
// argument in it), one 32-bit slot each.
//
// A live slot holds the parent's ERef shifted left by 2 with a mark in the
// two low bits (00 unmarked, 01 marked: the parent was found congruent when
// this class was merged away); a free slot has both low bits set and the
// next free slot in the upper 30 bits (0x3FFFFFFF: none). Freed slots are
// reused most recently freed first.
#pragma once

#include "euf/Enode.h"

#include <cstdint>
#include <vector>

namespace tallisk {

class UseVector {
    std::vector<uint32_t> entries;  // the slots
    uint32_t freeHead = noFreeSlot; // first free slot
    uint32_t count = 0;             // live slots

public:
    static constexpr uint32_t noFreeSlot = 0x3FFFFFFFu;

    static bool isFree(uint32_t w) { return (w & 3u) == 3u; }
    static bool isMarked(uint32_t w) { return (w & 3u) == 1u; }
    static ERef parentOf(uint32_t w) { return ERef{w >> 2}; }

    // Takes a free slot or appends one; the slot's content is left to the caller.
    int getFreeSlotIndex() {
        if (freeHead != noFreeSlot) {
            uint32_t const s = freeHead;
            freeHead = entries[s] >> 2;
            return static_cast<int>(s);
        }
        entries.push_back(0);
        return static_cast<int>(entries.size() - 1);
    }
    // Records p in a slot and returns the slot.
    int addParent(ERef p) {
        int const s = getFreeSlotIndex();
        entries[static_cast<uint32_t>(s)] = p.x << 2;
        count++;
        return s;
    }
    // Frees slot s.
    void clearEntryAt(int s) {
        entries[static_cast<uint32_t>(s)] = (freeHead << 2) | 3u;
        freeHead = static_cast<uint32_t>(s);
        count--;
    }
    void mark(int s) { entries[static_cast<uint32_t>(s)] = (entries[static_cast<uint32_t>(s)] & ~3u) | 1u; }
    void unmark(int s) { entries[static_cast<uint32_t>(s)] &= ~3u; }

    // Number of slots, live or free.
    int size() const { return static_cast<int>(entries.size()); }
    uint32_t operator[](int s) const { return entries[static_cast<uint32_t>(s)]; }
    // Number of live slots.
    uint32_t getCount() const { return count; }
};

} // namespace tallisk
