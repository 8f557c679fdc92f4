// LRAModel: the backtrackable state of the simplex.
//
// For every solver variable: its current value, its last consistent value
// (the value it had when the simplex last found every bound satisfied), and
// two stacks of active bounds, lower and upper, whose tops are the bounds in
// force. A trail of pushed bounds with backtrack limits undoes activations.
//
// Saving and restoring values touches only the variables written since the
// last commit or rollback: a write stamps the variable with generation + 1
// and records it once in changedVars; commit and rollback start a new
// generation. Invariants: the value and stack tables have equal length, more
// than the largest added variable; a variable is in changedVars exactly when
// its stamp exceeds the generation; no stamp exceeds generation + 1.
//
// Whether a bound is implied by or contradicts an active one is decided by
// the bounds' positions (idx) in their variable's sorted list, not by values.
//
// A write clock counts every change of a current value, and each variable
// keeps the clock of its own last change, so that a reader can tell that
// values it computed from have not changed since (the simplex's lazily kept
// rows).
#pragma once

#include "foundation/Delta.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "lra/LABoundStore.h"
#include "lra/LARefs.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace tallisk {

struct LRAModelTestAccess;

class LRAModel {
    friend struct LRAModelTestAccess;

    std::vector<vec<LABoundRef>> lowerBounds; // by variable: stack of active lower bounds
    std::vector<vec<LABoundRef>> upperBounds; // by variable: stack of active upper bounds
    vec<int> backtrackLimits;                 // trail length at each backtrack point; starts [0]
    vec<LABoundRef> boundTrail;               // every pushed bound, in push order
    std::vector<Delta> currentValues;         // by variable
    std::vector<Delta> lastConsistentValues;  // by variable
    uint32_t generation;                      // current generation of writes
    std::vector<uint32_t> changeStamps;       // by variable: generation + 1 when written in this one
    vec<LVRef> changedVars;                   // written in this generation, each once
    uint64_t writeClock = 0;                  // counts every change of a current value, never reset
    std::vector<uint64_t> writeTimes;         // by variable: writeClock at its current value's last change
    LABoundStore& boundStore;
    int32_t varCount;                      // variables added
    Map<LVRef, bool, LVRefHash> knownVars; // variables added

    // Adds 1 to the generation, or restarts at 0 with every stamp cleared so
    // that the counter never reaches 0xffffffff.
    void newGeneration();

public:
    // An empty model over the solver's bound store, with one backtrack limit 0.
    explicit LRAModel(LABoundStore& bs);
    LRAModel(LRAModel const&) = delete;
    LRAModel& operator=(LRAModel const&) = delete;

    // ---- variables ----

    // Makes room for v (entries up to v with value (0, 0) and empty stacks)
    // and counts it once; returns the number of variables added so far.
    // Throws OutOfMemoryException / std::bad_alloc.
    int addVar(LVRef v);
    // addVar of every variable of the bound store's variable store, in
    // creation order.
    void init();
    // The number of variables added.
    int getNumVars() const { return varCount; }
    // True when v was added.
    bool isKnown(LVRef v) const { return knownVars.has(v); }

    // ---- values ----

    // The current value of v.
    Delta const& currentValue(LVRef v) const {
        assert(v.x < currentValues.size());
        return currentValues[v.x];
    }
    // The value of v when values were last committed (or set by
    // writeConsistent).
    Delta const& lastConsistentValue(LVRef v) const {
        assert(v.x < lastConsistentValues.size());
        return lastConsistentValues[v.x];
    }
    // v's current value becomes value; the first write in a generation
    // records v in changedVars.
    void write(LVRef const& v, Delta value);
    // write(v, current value + c·x), computed in place.
    void addToValue(LVRef v, FastRational const& c, Delta const& x);
    // Both the current and the last consistent value of v become value,
    // without recording v as changed (for a value recomputed from its row).
    void writeConsistent(LVRef v, Delta const& value);
    // Copies the current value of each changed variable, in recording order,
    // into its last consistent value; empties the record, new generation.
    void commitValues();
    // Copies the last consistent value of each changed variable back into its
    // current value; empties the record, new generation.
    void rollbackValues();
    // The write clock, and the clock at the last change of v's current value
    // (by write, writeConsistent, rollback, or adding v); a value whose time
    // is not above t has not changed since the clock read t.
    uint64_t getWriteClock() const { return writeClock; }
    uint64_t writeTime(LVRef v) const {
        assert(v.x < writeTimes.size());
        return writeTimes[v.x];
    }
    // True when v was written in the current generation (its current and
    // last consistent values may differ).
    bool writtenInGeneration(LVRef v) const { return changeStamps[v.x] > generation; }
    // The variables written in the current generation, in write order.
    vec<LVRef> const& getChangedVars() const { return changedVars; }
    // The generation counter.
    uint32_t getGeneration() const { return generation; }

    // ---- bounds ----

    bool hasLowerBound(LVRef v) const {
        assert(v.x < lowerBounds.size());
        return lowerBounds[v.x].size() != 0;
    }
    bool hasUpperBound(LVRef v) const {
        assert(v.x < upperBounds.size());
        return upperBounds[v.x].size() != 0;
    }
    // The active lower / upper bound of v; only when v has one.
    LABoundRef readLBoundRef(LVRef v) const { return lowerBounds[v.x].last(); }
    LABoundRef readUBoundRef(LVRef v) const { return upperBounds[v.x].last(); }
    LABound const& readLBound(LVRef const& v) const { return boundStore[readLBoundRef(v)]; }
    LABound const& readUBound(LVRef const& v) const { return boundStore[readUBoundRef(v)]; }
    // Makes b the active bound of its kind on its variable and records it on
    // the trail. Throws OutOfMemoryException.
    void pushBound(LABoundRef b);
    // True when an active bound of b's kind on v is at least as tight as b,
    // so asserting b changes nothing.
    bool boundTriviallySatisfied(LVRef v, LABoundRef b) const;
    // True when the active bound of the other kind on v excludes b: it lies
    // beyond b in v's sorted list and has a different value.
    bool boundTriviallyUnsatisfied(LVRef v, LABoundRef b) const;
    // True when v's active lower and upper bounds are adjacent in its sorted
    // list (lower first) with equal values.
    bool isEquality(LVRef v) const;
    // True when the bound store has no bound at all for v.
    bool isUnbounded(LVRef v) const { return boundStore.isUnbounded(v); }

    // ---- backtracking ----

    // Records the trail length as a new backtrack point.
    void pushBacktrackPoint();
    // Pops the trail down to the last backtrack point's length, taking each
    // popped bound off its variable's stack.
    void popBounds();
    // popBounds, then forgets the last backtrack point; the base point (level
    // 0) is kept, so popping at level 0 only pops the bounds.
    void popBacktrackPoint();
    // The number of backtrack points above the base one.
    int backtrackLevel() const { return backtrackLimits.size() - 1; }
    // The number of backtrack points, the base one included.
    int getBacktrackSize() const { return backtrackLimits.size(); }

    // Back to the freshly constructed state, apart from the stamp table,
    // which keeps its length and contents (the generation advances instead).
    void clear();
};

} // namespace tallisk
