// TSolverHandler: owns the theory solvers of one theory and spreads each
// operation over them in a fixed order, the schedule.
//
// Rules of the spread: an atom is declared to every solver whose isValid
// accepts it; a literal pushes one backtrack point on every solver (informed
// or not) and is asserted to the informed ones; checks stop at the first
// conflict; split terms come from the first solver that has some; a deduced
// literal is explained by the first solver that accepts its atom.
// Invariant: all solvers of a handler hold the same number of backtrack
// points; the bridge pops as many as literals it takes back.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Vec.h"
#include "terms/Lbool.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"
#include "theory/InterpolationTypes.h"
#include "theory/TSolver.h"

#include <cstdint>
#include <map>

namespace tallisk {

class Logic;
class ModelBuilder;

class TSolverHandler {
protected:
    vec<TSolver*> solverSchedule; // the solvers in dispatch order; owned
    SMTConfig& config;            // the configuration

    // A handler without solvers; the concrete constructor creates them and
    // fills the schedule.
    explicit TSolverHandler(SMTConfig& c) : config(c) {}

public:
    TSolverHandler(TSolverHandler const&) = delete;
    TSolverHandler& operator=(TSolverHandler const&) = delete;

    // ---- virtual operations, in slot order ----

    // Deletes every solver of the schedule in order (null entries skipped).
    virtual ~TSolverHandler();

    // clearSolver of every solver in order; the solvers stay.
    virtual void clearSolver();

    virtual Logic& getLogic() = 0;
    virtual Logic const& getLogic() const = 0;

    // The theory interpolant of the last theory conflict for the partitions
    // in mask: the proof's interpolation asserts the negation of a theory
    // clause until the handler reports the conflict (assertLit false, or
    // check Conflict), then asks. labels give every atom of that clause I_A,
    // I_B or I_AB (an atom of both sides, counted for one of them); the
    // partition manager colours every other term. The interpolant follows
    // from the A literals, contradicts the B literals and uses only terms
    // whose masks meet both sides. labels may be null only where the handler
    // says so. Handlers that cannot interpolate throw.
    virtual PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                                 PartitionManager& pmanager) = 0;
    // Whether getInterpolant can answer at all; interpolation asks first, so
    // that a handler without interpolants gives a clear error rather than
    // a failed conflict check.
    virtual bool interpolates() const { return true; }

    // declareAtom of every solver whose isValid holds for the atom.
    virtual void declareAtom(PTRef atom);

    // The value the theory suggests for a decision on the atom; the base
    // suggests none (undefined).
    virtual lbool getPolaritySuggestion(PTRef atom) const;

    // Checks the solvers in order: Conflict as soon as one answers Conflict
    // (later solvers are not asked), else Undecided if any answered so, else
    // Consistent (also for an empty schedule).
    virtual TheoryCheckResult check(bool complete);

    // The split terms of the first solver in order that has some (only that
    // solver is emptied); empty when none has.
    virtual vec<PTRef> getSplitClauses();

    // fillTheoryFunctions of every solver in order.
    virtual void fillTheoryFunctions(ModelBuilder& mb) const;

    // ---- non-virtual ----

    // Pushes a backtrack point on every solver and asserts the literal to
    // every solver informed of its atom (none is skipped after a false
    // answer). Returns the conjunction of the answers (true when none asked).
    bool assertLit(PtAsgn l);
    // The same, with known holding a bit per solver among the first eight of
    // the schedule that is known to be informed of the atom: a set bit spares
    // the lookup, and a lookup that finds the atom sets the bit. Atoms stay
    // informed until clearSolver, so the bits of an atom stay true until then.
    bool assertLit(PtAsgn l, uint8_t& known);

    // informNewSplit of every solver whose isValid holds for the atom.
    void informNewSplit(PTRef atom);

    // computeModel of every solver in order.
    void computeModel();

    // The first solver in order whose isValid holds for the atom; null when
    // none does.
    TSolver* getReasoningSolverFor(PTRef atom) const;

    // The solvers in dispatch order.
    vec<TSolver*> const& getSolverSchedule() const { return solverSchedule; }
};

} // namespace tallisk
