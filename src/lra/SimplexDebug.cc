// Debugging checks of the simplex; no part of the solver calls them.
#include "lra/Simplex.h"

#include "foundation/Exceptions.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tallisk {

namespace {
// Text from printValue is owned by the caller and given back with std::free, so the unique_ptr
// needs this deleter instead of delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;
} // namespace

// The difference is taken from the violated side, so the result is positive either way: value 7
// with upper bound 5 gives 2.
Delta Simplex::overBound(LVRef v) const {
    if (isAboveUpper(v)) return value(v) - model->readUBound(v).getValue();
    if (isBelowLower(v)) return model->readLBound(v).getValue() - value(v);
    // A library must not end its host process: report the broken
    // precondition to the caller instead.
    char msg[64];
    std::snprintf(msg, sizeof msg, "Problem in overBound, LRASolver:%d", 92);
    throw InternalException(msg);
}

bool Simplex::valueConsistent(LVRef v) const { return rowValue(v) == value(v); }

bool Simplex::checkValueConsistency() const {
    bool res = true;
    auto const& rows = tableau.getRows();
    for (uint32_t i = 0; i < rows.size(); i++) {
        LVRef const v{i};
        // Quasi-basic rows are left out because their stored value may lag behind the row until
        // quasiToBasic recomputes it.
        if (!rows[i] || !tableau.isBasic(v)) continue;
        // The call stands before res, so every basic row is evaluated even after a mismatch.
        res = valueConsistent(v) && res;
    }
    return res;
}

// Meaningful only once processBufferOfActivatedBounds has run: a bound still waiting in the buffer
// can make a non-basic variable look like an offender.
bool Simplex::invariantHolds() const {
    bool res = true;
    for (LVRef v : tableau.getNonBasicVars()) {
        bool const above = isAboveUpper(v);
        if (!above && !isBelowLower(v)) continue;
        // Room for v, a sign, ten digits and the terminator.
        char name[16];
        std::snprintf(name, sizeof name, "v%d", static_cast<int>(v.x));
        CText val(value(v).printValue());
        if (above) {
            CText bound(model->readUBound(v).getValue().printValue());
            std::printf("Non-basic (column) LRA var %s has value %s > %s (upper bound)\n", name, val.get(),
                        bound.get());
        } else {
            CText bound(model->readLBound(v).getValue().printValue());
            std::printf("Non-basic (column) LRA var %s has value %s < %s (lower bound)\n", name, val.get(),
                        bound.get());
        }
        res = false;
    }
    return res;
}

} // namespace tallisk
