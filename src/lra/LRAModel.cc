/*
 * Keeps the simplex's values and active bounds, each with its own way back. Writes go to the
 * current values and note the variable once per generation; a commit or rollback then copies just
 * the noted variables one way or the other. Bounds go onto per-variable stacks and a common trail,
 * which is unwound to the last backtrack limit. The two are independent: popping bounds leaves the
 * values as they are.
 */
#include "lra/LRAModel.h"

#include <cassert>
#include <utility>

namespace tallisk {

LRAModel::LRAModel(LABoundStore& bs) : generation(0), boundStore(bs), varCount(0) { backtrackLimits.push(0); }

void LRAModel::newGeneration() {
    // A write stamps generation + 1, here at most 0xffffffff; one generation more and that sum
    // would wrap to 0, so every write would look like the first.
    if (generation == 0xfffffffeu) {
        for (uint32_t& s : changeStamps) s = 0;
        generation = 0;
    } else {
        generation++;
    }
}

int LRAModel::addVar(LVRef v) {
    if (knownVars.has(v)) return varCount;
    std::size_t const need = static_cast<std::size_t>(v.x) + 1;
    // Numbers may arrive with gaps: adding variable 3 to an empty model makes four entries but
    // counts one variable.
    while (currentValues.size() < need) {
        currentValues.emplace_back();
        lastConsistentValues.emplace_back();
        writeTimes.push_back(++writeClock);
        // The stamp table outlives clear(), so it may already be long enough.
        if (changeStamps.size() < need) changeStamps.resize(need, 0);
        lowerBounds.emplace_back();
        upperBounds.emplace_back();
    }
    writeTimes[v.x] = ++writeClock;
    knownVars.insert(v, true);
    varCount++;
    return varCount;
}

void LRAModel::init() {
    for (LVRef v : boundStore.getVarStore()) addVar(v);
}

void LRAModel::write(LVRef const& v, Delta value) {
    assert(v.x < currentValues.size());
    currentValues[v.x] = std::move(value);
    writeTimes[v.x] = ++writeClock;
    // In generation 4 the first write stamps 5; a second one finds 5 > 4 and does not record v
    // again.
    if (changeStamps[v.x] <= generation) {
        changeStamps[v.x] = generation + 1;
        changedVars.push(v);
    }
}

void LRAModel::addToValue(LVRef v, FastRational const& c, Delta const& x) {
    assert(v.x < currentValues.size());
    currentValues[v.x].addMultiplied(c, x);
    writeTimes[v.x] = ++writeClock;
    if (changeStamps[v.x] <= generation) {
        changeStamps[v.x] = generation + 1;
        changedVars.push(v);
    }
}

void LRAModel::writeConsistent(LVRef v, Delta const& value) {
    currentValues[v.x] = value;
    lastConsistentValues[v.x] = value;
    writeTimes[v.x] = ++writeClock;
}

void LRAModel::commitValues() {
    // Current values stay as they are, so their write times do too.
    for (LVRef v : changedVars) lastConsistentValues[v.x] = currentValues[v.x];
    changedVars.clear();
    newGeneration();
}

void LRAModel::rollbackValues() {
    for (LVRef v : changedVars) {
        currentValues[v.x] = lastConsistentValues[v.x];
        writeTimes[v.x] = ++writeClock;
    }
    changedVars.clear();
    newGeneration();
}

// No tightness test is made here: a looser bound would hide a tighter one, so ask
// boundTriviallySatisfied first.
void LRAModel::pushBound(LABoundRef b) {
    LABound const& bound = boundStore[b];
    std::vector<vec<LABoundRef>>& stacks = bound.isUpper() ? upperBounds : lowerBounds;
    assert(bound.getLVRef().x < stacks.size());
    // Room on the trail first, so a failure leaves stack and trail agreeing.
    boundTrail.capacity(boundTrail.size() + 1);
    stacks[bound.getLVRef().x].push(b);
    boundTrail.push(b);
}

bool LRAModel::boundTriviallySatisfied(LVRef v, LABoundRef b) const {
    LABound const& bound = boundStore[b];
    assert(bound.getIdx() >= 0);
    uint32_t const idx = static_cast<uint32_t>(bound.getIdx());
    if (bound.isUpper()) {
        if (!hasUpperBound(v)) return false;
        // With the active upper bound at position 2, an upper bound at position 5 is implied.
        return idx >= static_cast<uint32_t>(readUBound(v).getIdx());
    }
    if (!hasLowerBound(v)) return false;
    return static_cast<uint32_t>(readLBound(v).getIdx()) >= idx;
}

bool LRAModel::boundTriviallyUnsatisfied(LVRef v, LABoundRef b) const {
    LABound const& bound = boundStore[b];
    assert(bound.getIdx() >= 0);
    uint32_t const idx = static_cast<uint32_t>(bound.getIdx());
    if (bound.isUpper()) {
        if (!hasLowerBound(v)) return false;
        LABound const& lb = readLBound(v);
        // Equal values are no conflict: x >= 3 and x <= 3 still leave x = 3.
        return idx < static_cast<uint32_t>(lb.getIdx()) && lb.getValue() != bound.getValue();
    }
    if (!hasUpperBound(v)) return false;
    LABound const& ub = readUBound(v);
    return static_cast<uint32_t>(ub.getIdx()) < idx && ub.getValue() != bound.getValue();
}

bool LRAModel::isEquality(LVRef v) const {
    if (!hasLowerBound(v) || !hasUpperBound(v)) return false;
    LABound const& lb = readLBound(v);
    LABound const& ub = readUBound(v);
    return static_cast<uint32_t>(lb.getIdx()) + 1 == static_cast<uint32_t>(ub.getIdx()) &&
           lb.getValue() == ub.getValue();
}

void LRAModel::pushBacktrackPoint() { backtrackLimits.push(boundTrail.size()); }

void LRAModel::popBounds() {
    int const limit = backtrackLimits.last();
    // With limits 0, 2 and a trail of five bounds, the last three go.
    while (boundTrail.size() > limit) {
        LABoundRef const b = boundTrail.last();
        LABound const& bound = boundStore[b];
        std::vector<vec<LABoundRef>>& stacks = bound.isUpper() ? upperBounds : lowerBounds;
        vec<LABoundRef>& stack = stacks[bound.getLVRef().x];
        assert(stack.size() > 0 && stack.last() == b);
        stack.pop();
        boundTrail.pop();
    }
}

void LRAModel::popBacktrackPoint() {
    popBounds();
    // The base point stays: without it the next pop would read an empty list.
    if (backtrackLimits.size() > 1) backtrackLimits.pop();
}

void LRAModel::clear() {
    currentValues.clear();
    currentValues.shrink_to_fit();
    lastConsistentValues.clear();
    lastConsistentValues.shrink_to_fit();
    writeTimes.clear(); // the clock goes on, so no old time matches a new value
    // No stamp exceeds the old generation + 1, so after this step none counts as written.
    newGeneration();
    changedVars.clear();
    lowerBounds.clear();
    upperBounds.clear();
    boundTrail.clear();
    knownVars.clear();
    backtrackLimits.clear();
    varCount = 0;
    backtrackLimits.push(0);
}

} // namespace tallisk
