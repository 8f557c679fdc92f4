// StampMarks: marks on small natural numbers (ids, class identifiers,
// variable numbers) that are all cleared at once in constant time, for the
// visited marks of walks and searches that run over and over.
//
// x is marked when stamps[x] equals the current stamp; clearAll() moves to a
// new stamp instead of touching the table. Only when the stamp wraps round to
// 0 are all entries zeroed and the stamp restarted at 1, so an entry left from
// before the wrap never passes for a new mark. The table grows on demand.
// Invariant: stamp != 0; no entry exceeds stamp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallisk {

class StampMarks {
    std::vector<uint32_t> stamps; // by number: the stamp of its last mark
    uint32_t stamp = 1;           // the current stamp

    friend struct StampMarksTestAccess; // sets the stamp to test the wrap

public:
    // Unmarks every number.
    void clearAll() {
        if (++stamp == 0) {
            std::fill(stamps.begin(), stamps.end(), 0u);
            stamp = 1;
        }
    }
    // Whether x is marked.
    bool isMarked(uint32_t x) const { return x < stamps.size() && stamps[x] == stamp; }
    // Marks x.
    void mark(uint32_t x) {
        if (x >= stamps.size()) stamps.resize(std::size_t(x) + 1, 0);
        stamps[x] = stamp;
    }
    // Marks x; true when it was marked already.
    bool testAndMark(uint32_t x) {
        if (isMarked(x)) return true;
        mark(x);
        return false;
    }
    // Unmarks everything and gives the table's memory back.
    void release() {
        stamps.clear();
        stamps.shrink_to_fit();
        clearAll();
    }
};

} // namespace tallisk
