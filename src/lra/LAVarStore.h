// LAVarStore: hands out the variables of the linear-arithmetic solver.
//
// Layout: one vector of the variables in creation order; entry i holds
// variable i. Numbers are never reused until clear(), after which numbering
// starts again at 0.
#pragma once

#include "foundation/Vec.h"
#include "lra/LARefs.h"

#include <cstdint>

namespace tallisk {

class LAVarStore {
    vec<LVRef> lavars; // every variable, in creation order

public:
    LAVarStore() = default;
    LAVarStore(LAVarStore const&) = delete;
    LAVarStore& operator=(LAVarStore const&) = delete;

    // A new variable numbered by the current count. Throws
    // OutOfMemoryException.
    LVRef getNewVar() {
        LVRef v{static_cast<uint32_t>(lavars.size())};
        lavars.push(v);
        return v;
    }
    // The number of variables created since construction or the last clear.
    uint32_t numVars() const { return static_cast<uint32_t>(lavars.size()); }
    // Forgets every variable; the memory stays allocated.
    void clear() { lavars.clear(); }

    // The variables in creation order.
    LVRef const* begin() const { return lavars.begin(); }
    LVRef const* end() const { return lavars.end(); }
};

} // namespace tallisk
