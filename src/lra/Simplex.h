// Simplex: the general simplex with bounds over values r + d·δ.
//
// Decides whether the bounds asserted on the solver variables can hold at
// once over the rationals extended by a positive infinitesimal δ (strict
// bounds arrive from the bound store as non-strict ones with a δ part).
// Every variable has a current value in the model (LRAModel); a basic
// variable's value is the value of its tableau row; non-basic variables lie
// within their active bounds; basic variables out of bounds (the candidates)
// are repaired by pivoting, with the shortest-row/shortest-column heuristic
// for the first N iterations of a check (N = number of tableau slots) and
// Bland's rule after that, which guarantees termination.
//
// A conflict is reported as a Farkas explanation: bounds with positive
// coefficients whose weighted sum is a contradiction between constants.
//
// Invariants between calls: basic values equal their rows' values
// (quasi-basic ones are exempt: they are recomputed when they become basic);
// non-basic variables are within their active bounds once the buffer of
// activated bounds is processed; candidates are exactly the basic variables
// out of bounds, up to what the buffer still has to add. A successful check
// commits the values in the model, a conflict rolls them back.
#pragma once

#include "foundation/Delta.h"
#include "foundation/FastRational.h"
#include "lra/LABoundStore.h"
#include "lra/LARefs.h"
#include "lra/LRAModel.h"
#include "lra/Tableau.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tallisk {

class Simplex {
public:
    // One term of a Farkas explanation.
    struct ExplTerm {
        LABoundRef boundref; // the bound
        FastRational coeff;  // its Farkas coefficient, always positive
    };
    // An explanation; empty means no conflict.
    using Explanation = std::vector<ExplTerm>;

    // An ordered set of variables (ascending number) kept in a sorted vector:
    // no allocation once it has grown to its working size.
    class VarSet {
        std::vector<LVRef> elems; // ascending, no duplicates

    public:
        bool empty() const { return elems.empty(); }
        std::size_t size() const { return elems.size(); }
        void clear() { elems.clear(); }
        // Adds v; nothing when already present.
        void insert(LVRef v) {
            auto it = std::lower_bound(elems.begin(), elems.end(), v, LVRefComp());
            if (it != elems.end() && *it == v) return;
            elems.insert(it, v);
        }
        // Removes v; nothing when absent.
        void erase(LVRef v) {
            auto it = std::lower_bound(elems.begin(), elems.end(), v, LVRefComp());
            if (it != elems.end() && *it == v) elems.erase(it);
        }
        bool contains(LVRef v) const { return std::binary_search(elems.begin(), elems.end(), v, LVRefComp()); }
        std::vector<LVRef>::const_iterator begin() const { return elems.begin(); }
        std::vector<LVRef>::const_iterator end() const { return elems.end(); }
    };

private:
    std::unique_ptr<LRAModel> model;                           // values and active bounds
    LABoundStore& boundStore;                                  // the bound records
    Tableau tableau;                                           // the equations
    uint32_t blandIterations;                                  // check iterations under Bland's rule, ever
    uint32_t heuristicIterations;                              // check iterations under the heuristic, ever
    uint64_t keptRowValues = 0;                                // rows made basic again with their stored value, ever
    VarSet candidates;                                         // basic variables out of bounds
    std::vector<std::pair<LVRef, LABoundRef>> activatedBounds; // pushed, effect not yet applied
    std::vector<uint32_t> activationCounts;                    // by variable: asserted bounds in force

    // Recovery: after a conflict the values are rolled back to the last
    // commit while bounds asserted since may still be active, and a backtrack
    // that empties the buffer may leave some of its bounds active. The next
    // check then re-applies the active bounds of every variable bounded since
    // the last commit, so checks stay sound whatever the owner popped.
    std::vector<LVRef> boundedSinceCommit; // variables given a bound since the last commit
    bool needsRecovery;                    // values may violate active bounds unknown to the buffer

    // By variable: the model's write clock when its row last left the basis
    // (its value then equal to the row's value), 0 when never. Rows turn
    // lazy on backtracking and turn basic again for polarity suggestions
    // over and over; when neither the variable's value nor that of any
    // variable of its normalised row has changed since, the row's value is
    // the stored one and its sum (exact, over large numbers) is not redone.
    std::vector<uint64_t> leftBasicAt;
    // Makes the basic v quasi-basic, noting when.
    void basicToQuasi(LVRef v);

    // Pivot digest (builds with TALLISK_SEARCH_DIGEST only; every call site is
    // under the same guard, so normal builds hash nothing): a running hash of
    // every pivot's pair, coefficient and step and of each check's outcome, with
    // the counts of pivots, rows made basic again and checks, written on
    // standard error at every power of two of the check count and when the
    // simplex is destroyed, so that two builds can be shown to pivot alike.
#ifdef TALLISK_SEARCH_DIGEST
    uint64_t pivotDigest = 0xcbf29ce484222325ull;
    uint64_t digestPivots = 0, digestRowsMadeBasic = 0, digestChecks = 0;
    void digestPivot(uint64_t x) { pivotDigest = (pivotDigest ^ x) * 0x100000001b3ull; }
    void digestPair(LVRef bv, LVRef nv, FastRational const& a) {
        digestPivots++;
        digestPivot((uint64_t(bv.x) << 32) | nv.x);
        digestPivot(a.hash());
    }
    void printPivotDigest() const;
#endif
    // Counts a check and its outcome in the pivot digest.
    void digestCheck(bool conflict);
    // True when v's stored value is still its row's value (see leftBasicAt).
    bool storedRowValueHolds(LVRef v) const;

    Delta const& value(LVRef v) const { return model->currentValue(v); }
    bool isAboveUpper(LVRef v) const { return model->hasUpperBound(v) && model->readUBound(v).getValue() < value(v); }
    bool isBelowLower(LVRef v) const { return model->hasLowerBound(v) && value(v) < model->readLBound(v).getValue(); }
    bool isOutOfBounds(LVRef v) const { return isAboveUpper(v) || isBelowLower(v); }
    // True when v's active bounds leave it one value.
    bool isFixed(LVRef v) const {
        return model->hasLowerBound(v) && model->hasUpperBound(v) &&
               model->readLBound(v).getValue() == model->readUBound(v).getValue();
    }
    // Inserts v into candidates when out of bounds (upper first), else
    // removes it.
    void updateCandidate(LVRef v) {
        if (isOutOfBounds(v))
            candidates.insert(v);
        else
            candidates.erase(v);
    }
    // Re-queues the active bounds of the variables bounded since the last
    // commit and forgets the candidates.
    void recoverActiveBounds();
    // Σ coeff · value(x) over v's row.
    Delta rowValue(LVRef v) const;
    // True when bv must increase (it is below its lower bound), false when it
    // must decrease; throws InternalException when it is within its bounds.
    bool mustIncrease(LVRef bv) const;
    // True when the row term (x, a) of bv may move in the needed direction.
    bool isEligible(LVRef x, FastRational const& a, bool increase) const {
        // x must move up when (increase, a > 0) or (decrease, a < 0).
        bool const up = increase == (a.sign() > 0);
        if (up) return !model->hasUpperBound(x) || value(x) < model->readUBound(x).getValue();
        return !model->hasLowerBound(x) || model->readLBound(x).getValue() < value(x);
    }

public:
    // A simplex over the owner's model (taken over) and bound store, with an
    // empty tableau and both iteration counters at 0.
    Simplex(std::unique_ptr<LRAModel> model, LABoundStore& boundStore);
    Simplex(Simplex const&) = delete;
    Simplex& operator=(Simplex const&) = delete;
#ifdef TALLISK_SEARCH_DIGEST
    ~Simplex() { printPivotDigest(); }
#endif

    // ---- the owner's access to the members ----

    LRAModel& getModel() { return *model; }
    LRAModel const& getModel() const { return *model; }
    Tableau& getTableau() { return tableau; }
    Tableau const& getTableau() const { return tableau; }
    VarSet const& getCandidates() const { return candidates; }
    std::vector<std::pair<LVRef, LABoundRef>> const& getActivatedBounds() const { return activatedBounds; }
    uint32_t getBlandIterations() const { return blandIterations; }
    uint32_t getHeuristicIterations() const { return heuristicIterations; }
    uint64_t getKeptRowValues() const { return keptRowValues; }

    // Grows activationCounts with 0 so that v has an entry.
    void ensureActivationCountFor(LVRef v);
    // The number of asserted bounds of v in force (v must have an entry).
    uint32_t getActivationCount(LVRef v) const { return activationCounts[v.x]; }
    // Backtracking retracted one asserted bound of v: its count drops by one,
    // and a basic v whose count reaches 0 becomes quasi-basic. Throws
    // InternalException when the count is already 0.
    void decreaseActivationCount(LVRef v);
    // Forgets candidates and buffered bounds (the owner's backtrack).
    void clearBuffers();
    // Empties the model, the tableau, candidates, the buffer and the counts;
    // the iteration counters keep their values.
    void clear();

    // True when the tableau has given v a slot state (Tableau::isProcessed).
    bool isProcessedByTableau(LVRef v) const { return tableau.isProcessed(v); }

    // ---- bounds, checks and values ----

    // Asserts bound b on its variable. Returns the two-term explanation (the
    // active bound of the other kind, then b, coefficients 1) when b
    // contradicts it, changing nothing; otherwise counts the assertion,
    // makes a quasi-basic variable basic, pushes and buffers b unless an
    // active bound implies it, and returns the empty explanation.
    Explanation assertBound(LABoundRef b);
    // Applies the buffered bounds and pivots until no basic variable is out
    // of bounds (empty explanation, values committed) or one cannot be
    // repaired (its Farkas explanation, values rolled back). Throws
    // InternalException when the candidates are out of step with the values.
    Explanation checkSimplex();
    // The current value of v, valid until the values change; a quasi-basic v
    // is made basic first so that the value is up to date.
    Delta const& getValuation(LVRef v);
    // Makes the quasi-basic v basic and sets its current and last consistent
    // values to its row's value (v is not recorded as changed).
    void quasiToBasic(LVRef v);

    // ---- steps of the check (public for testing and for the owner) ----

    // Applies the buffered bounds, last first: a non-basic variable moves
    // onto a bound it violates, an out-of-bounds basic one becomes a
    // candidate.
    void processBufferOfActivatedBounds();
    // Moves the non-basic v by delta and the basic variables of its column
    // with it, updating their candidacy.
    void changeValueBy(LVRef v, Delta const& delta);
    // Moves nv so that the out-of-bounds bv lands on its violated bound.
    void updateValues(LVRef bv, LVRef nv);
    // updateValues, then exchanges bv and nv in the tableau; nv becomes
    // quasi-basic when it has no asserted bound, else a candidate when out
    // of bounds.
    void pivot(LVRef bv, LVRef nv);
    // The candidate with the shortest row (smallest number on ties), or
    // LVRef::Undef.
    LVRef getBasicVarToFixByShortestPoly() const;
    // The candidate with the smallest number, or LVRef::Undef.
    LVRef getBasicVarToFixByBland() const;
    // The eligible variable of bv's row with the shortest column (earliest
    // on ties), or LVRef::Undef. Throws InternalException when bv is within
    // its bounds.
    LVRef findNonBasicForPivotByHeuristic(LVRef bv) const;
    // The eligible variable of bv's row with the smallest number, or
    // LVRef::Undef. Throws InternalException when bv is within its bounds.
    LVRef findNonBasicForPivotByBland(LVRef bv) const;

    // ---- moving a non-basic variable within the bounds ----

    // The open interval (lower, upper) of rational steps d by which the
    // non-basic x may move, the basic variables of its column moving with
    // it, so that every active bound stays satisfied; a missing limit is
    // unbounded. Since the current values satisfy the bounds, lower <= 0 <=
    // upper; the interval is empty when they are equal.
    struct StepRange {
        bool hasLower = false;
        bool hasUpper = false;
        FastRational lower;
        FastRational upper;
        bool contains(FastRational const& d) const { return (!hasLower || lower < d) && (!hasUpper || d < upper); }
        bool empty() const { return hasLower && hasUpper && !(lower < upper); }
    };
    // The steps of the non-basic x that keep every bound (lazily kept rows
    // have no bound and are in no column).
    StepRange stepRange(LVRef x) const;
    // Takes out of the basis each basic variable of x's column whose active
    // bounds fix its value: it becomes non-basic, exchanged with another
    // variable of its row that allowed accepts and whose bounds do not fix
    // it (the one with the shortest column). Values do not change. Such a
    // row ties x to the other variables of the row, so that x alone can
    // never move; afterwards they move with x. True when a pivot was made.
    template <class Allowed> bool releaseFixedRows(LVRef x, Allowed const& allowed);
    // Moves the non-basic x by d (a step of stepRange(x)) with its column
    // and commits the values: they satisfy every bound.
    void moveNonBasic(LVRef x, FastRational const& d);

    // ---- conflict explanations and the concrete δ ----

    // The Farkas explanation of the basic v that no pivot can repair: v's
    // violated bound (its lower one when below), then for each row term
    // (x, a) the bound of x that blocks it, with coefficient |a|.
    Explanation getConflictingBounds(LVRef v, bool below) const;
    // A positive rational for δ, at most 1, that keeps every active bound
    // satisfied by the values taken as rationals: half the tightest limit.
    FastRational computeDelta() const;

    // ---- debugging checks (called by no part of the solver) ----

    // How far v lies beyond its violated bound. Throws InternalException
    // "Problem in overBound, LRASolver:92" when v is within its bounds.
    Delta overBound(LVRef v) const;
    // True when v's value equals its row's value in both parts.
    bool valueConsistent(LVRef v) const;
    // valueConsistent of every basic row.
    bool checkValueConsistency() const;
    // True when every non-basic variable is within its active bounds; writes
    // a line to standard output for each offender.
    bool invariantHolds() const;
    // Tableau::checkConsistency.
    bool checkTableauConsistency() const { return tableau.checkConsistency(); }
    // True when the bound store has no bound at all for v.
    bool isUnbounded(LVRef v) const { return model->isUnbounded(v); }
    // The bound at position i of v's sorted bound list.
    LABoundRef getBound(LVRef v, int i) const { return boundStore.getBoundByIdx(v, i); }
};

template <class Allowed> bool Simplex::releaseFixedRows(LVRef x, Allowed const& allowed) {
    assert(tableau.isNonBasic(x));
    bool pivoted = false;
    // The column changes with every pivot: walk a copy.
    std::vector<LVRef> const rows(tableau.getColumn(x).begin(), tableau.getColumn(x).end());
    for (LVRef const r : rows) {
        if (!tableau.isBasic(r) || !isFixed(r)) continue;
        LVRef best = LVRef::Undef;
        std::size_t bestSize = 0;
        for (auto const& term : tableau.getRowPoly(r)) {
            LVRef const w = term.var;
            if (w == x || !tableau.isNonBasic(w) || isFixed(w) || !allowed(w)) continue;
            std::size_t const size = tableau.getColumn(w).size();
            if (best == LVRef::Undef || size < bestSize) {
                best = w;
                bestSize = size;
            }
        }
        if (best == LVRef::Undef) continue;
#ifdef TALLISK_SEARCH_DIGEST
        digestPair(r, best, tableau.getCoeff(r, best));
#endif
        tableau.pivot(r, best);
        pivoted = true;
    }
    return pivoted;
}

} // namespace tallisk
