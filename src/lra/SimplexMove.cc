#include "lra/Simplex.h"

#include <cassert>

namespace tallisk {

namespace {

// Narrows the open step interval by the limit d <= limit (upperSide) or
// d >= limit, where limit is a value r + k·δ: a rational step strictly on
// the allowed side of r satisfies it whatever k is.
void narrow(Simplex::StepRange& range, Delta const& limit, bool upperSide) {
    FastRational const& r = limit.R();
    if (upperSide) {
        if (!range.hasUpper || r < range.upper) range.upper = r;
        range.hasUpper = true;
    } else {
        if (!range.hasLower || range.lower < r) range.lower = r;
        range.hasLower = true;
    }
}

} // namespace

Simplex::StepRange Simplex::stepRange(LVRef x) const {
    assert(tableau.isNonBasic(x));
    StepRange range;
    if (model->hasLowerBound(x)) narrow(range, model->readLBound(x).getValue() - value(x), false);
    if (model->hasUpperBound(x)) narrow(range, model->readUBound(x).getValue() - value(x), true);
    for (LVRef r : tableau.getColumn(x)) {
        if (range.empty()) return range;
        assert(tableau.isBasic(r)); // columns list no lazily kept row
        bool const lower = model->hasLowerBound(r);
        bool const upper = model->hasUpperBound(r);
        if (!lower && !upper) continue;
        FastRational const& a = tableau.getCoeff(r, x);
        bool const positive = a.sign() > 0;
        // r moves by a·d: a bound of r limits d on the side a's sign gives.
        if (upper) narrow(range, (model->readUBound(r).getValue() - value(r)) / a, positive);
        if (lower) narrow(range, (model->readLBound(r).getValue() - value(r)) / a, !positive);
    }
    return range;
}

void Simplex::moveNonBasic(LVRef x, FastRational const& d) {
    assert(tableau.isNonBasic(x) && stepRange(x).contains(d));
    changeValueBy(x, Delta(d));
    assert(candidates.empty());
    model->commitValues();
}

} // namespace tallisk
