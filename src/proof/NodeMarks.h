// NodeMarks: scratch marks over proof node ids for the graph traversals, a
// byte per id with one bit per kind of mark. Ids beyond the current size
// count as unmarked; marking one grows the table (rules add nodes while a
// traversal runs).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallisk {

class NodeMarks {
    std::vector<uint8_t> bits; // by node id

public:
    static constexpr uint8_t handled = 1; // node done in this traversal
    static constexpr uint8_t changed = 2; // clause changed in this traversal

    bool has(uint32_t id, uint8_t kind) const { return id < bits.size() && (bits[id] & kind) != 0; }
    void set(uint32_t id, uint8_t kind) {
        if (id >= bits.size()) bits.resize(std::max<std::size_t>(id + 1, bits.size() + bits.size() / 2), 0);
        bits[id] |= kind;
    }
    void unset(uint32_t id, uint8_t kind) {
        if (id < bits.size()) bits[id] &= static_cast<uint8_t>(~kind);
    }
    // Clears every mark and makes room for n ids.
    void reset(std::size_t n) { bits.assign(n, 0); }
};

} // namespace tallisk
