// GhostSMTSolver: the simplifying search that does not decide theory atoms
// whose value cannot matter to the clauses.
//
// A literal of a theory atom is a ghost when every input clause that contains
// it is satisfied under the current assignment. When both literals of the
// variable chosen for a decision are ghosts, the variable is set aside for
// the current decision level; it returns to the decision heap when the
// search backtracks below that level (a variable set aside at level 0 at the
// next backtrack to level 0). A true answer may leave such variables
// unassigned; the theory's model gives the atoms their values.
//
// Layout: ghostClauses has one list per literal (index = literal code) of
// the clauses that are not learnt and contain the literal, registered when
// attached for every literal whose term is a theory term (so also for
// clauses attached before the atoms are declared to the theory). Lists only
// grow, except that deleted clauses are dropped when met, unless they hold
// an eliminated variable: those still stand for clauses the model extension
// has to satisfy. skippedVars lists the variables set aside, in order;
// skippedLim[i] is its size when level i + 1 was opened.
//
// Invariant: every live original clause that contains a literal whose
// variable can be a ghost is in that literal's list.
#pragma once

#include "sat/SimpSMTSolver.h"

#include <vector>

namespace tallisk {

class GhostSMTSolver : public SimpSMTSolver {
public:
    GhostSMTSolver(SMTConfig& config, THandler& thandler);
    ~GhostSMTSolver() override;

    SatVar newVar(bool dvar = true) override;
    void garbageCollect() override;
    // The core's, then the clause is registered for its theory literals
    // (learnt clauses are not).
    void attachClause(ClauseRef cr) override;
    // The clause stays registered.
    void detachClause(ClauseRef cr, bool strict = false) override;
    // As the core's check, except that a clause whose only open literals
    // include a ghost is accepted.
    bool verifyModel() override;

    // Whether l is a theory-atom literal all of whose registered clauses are
    // satisfied. The first unsatisfied clause found moves to the front of
    // its list.
    bool isGhost(Lit l);
    // A random heap entry (left in the heap), -1 for an empty heap.
    int pickRandomBranchVar();
    // The most active unassigned decision variable (taken off the heap),
    // -1 when there is none.
    int pickBranchVar();
    // The literal of v to decide, a literal that is no ghost; Lit_Undef
    // (v set aside) when both are ghosts.
    Lit pickBranchPolarity(int v);
    // Relocates the registered clauses into the arena to.
    void relocAll(ClauseAllocator& to);

protected:
    Lit pickBranchLit() override;
    void newDecisionLevel() override;
    void cancelUntil(int level) override;

    std::vector<vec<ClauseRef>> ghostClauses; // per literal: registered clauses
    vec<int> skippedVars;                     // variables set aside, in order
    vec<int> skippedLim;                      // skippedVars size when each level was opened

private:
    friend class GhostSMTSolverTestAccess;

    // Whether v's term is a theory term (clauses are registered for it).
    bool isRegistered(SatVar v) const;
    // Whether v can be a ghost: a declared theory atom whose term is not an
    // argument of an uninterpreted function (there its value is part of a
    // term the theory reasons about).
    bool mayBeGhost(SatVar v) const;
    // Whether a deleted clause can leave the lists: its variables all exist
    // and none is eliminated.
    bool droppable(Clause const& c) const;
    // Puts back into the heap the variables set aside at levels above level.
    void restoreSkipped(int level);
};

} // namespace tallisk
