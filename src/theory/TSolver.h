// TSolver: the base class of every theory solver.
//
// A theory solver receives theory literals (PtAsgn: an atom and the value the
// search gave it), answers cheap and complete consistency checks, explains its
// conflicts and deductions, and hands out split terms (clauses it wants the
// search to add). The base keeps the bookkeeping that all solvers share:
//   polarityMap      value asserted to or deduced for each atom (undefined or
//                    absent: none)
//   deductions       deduced literals in order; deductionsNext is the next
//                    one to hand out; deductionsLim / deductionsLast save the
//                    stack size and the cursor at each backtrack point
//   explanation      the literals of the last inconsistency, valid while
//                    hasExplanation is set
//   splitClauses     split terms not yet handed out
//   informedAtoms    atoms accepted in declareAtom (informedAtomList: in order)
//   backtrackPoints  marks that subclasses push for their own undo state
//
// Rules every subclass keeps:
// - a deduction is pushed as PtAsgn_reason(atom, value, reason) and its value
//   recorded with setPolarity; popping a backtrack point resets the value;
// - an inconsistency fills explanation with the asserted literals that cause
//   it (including the one whose assertion revealed it), sets hasExplanation
//   and answers false from assertLit or Conflict from check; the subclass
//   clears hasExplanation when its popBacktrackPoint undoes that state;
// - an accepted atom goes into informedAtoms (value true) and
//   informedAtomList; the handler passes only literals of informed atoms;
// - split terms (an atom, or a disjunction of atoms and negated atoms) are
//   appended to splitClauses and moved out in getNewSplits;
// - own undo state is saved in pushBacktrackPoint before calling the base's
//   and restored in popBacktrackPoint before calling the base's.
// Backtrack points nest strictly: a pop undoes the most recent unmatched push.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/Lbool.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PTRefFlatMap.h"
#include "terms/pterms/PtAsgn.h"
#include "theory/SolverDescr.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>

namespace tallisk {

class Logic;
class ModelBuilder;

// The answer of a theory consistency check.
enum class TheoryCheckResult : int {
    Consistent = 0, // no inconsistency found
    Conflict = 1,   // inconsistency found; the explanation is available
    Undecided = 2   // the solver cannot tell
};

// Counters of one theory solver. The base never changes them; subclasses
// count their answers and what they send.
struct TSolverStats {
    int64_t satCalls = 0;        // consistent answers
    int64_t unsatCalls = 0;      // inconsistent answers
    int conflictsSent = 0;       // conflicts explained
    float conflictSizeSum = 0;   // total size of the explained conflicts
    int maxConflictSize = 0;     // largest conflict explained
    int minConflictSize = 32767; // smallest conflict explained
    int deductionsDone = 0;      // literals deduced
    int deductionsSent = 0;      // deduced literals handed out
    int reasonsSent = 0;         // reasons computed for deduced literals
    float reasonSizeSum = 0;     // total size of those reasons
    int maxReasonSize = 0;       // largest reason
    int minReasonSize = 32767;   // smallest reason
};

class TSolver {
protected:
    PTRefFlatMap<lbool> polarityMap;  // atom -> value asserted or deduced
    int id;                           // the descriptor's number
    vec<PtAsgn> explanation;          // literals of the last inconsistency
    vec<PtAsgn_reason> deductions;    // deduced literals, in order
    size_t deductionsNext = 0;        // index of the next deduction to hand out
    vec<size_t> deductionsLim;        // size of deductions at each backtrack point
    vec<size_t> deductionsLast;       // deductionsNext at each backtrack point
    vec<PTRef> suggestions;           // decision atoms proposed by the subclass
    TSolverStats tsolverStats;        // counters kept by the subclass
    vec<PTRef> splitClauses;          // split terms not yet handed out
    bool hasExplanation = false;      // explanation holds an inconsistency
    std::string name;                 // the descriptor's name
    SMTConfig& config;                // the configuration
    vec<size_t> backtrackPoints;      // subclass undo marks
    PTRefFlatMap<bool> informedAtoms; // atoms accepted in declareAtom
    vec<PTRef> informedAtomList;      // the same atoms, in order of acceptance

public:
    // Copies the descriptor's number and name.
    TSolver(SolverDescr dls, SMTConfig& c);
    TSolver(TSolver const&) = delete;
    TSolver& operator=(TSolver const&) = delete;

    // ---- virtual operations, in slot order ----

    virtual ~TSolver();

    // Back to the state after construction, except that polarityMap,
    // splitClauses, the name, the number and the statistics stay.
    virtual void clearSolver();

    // Asserts a literal of an informed atom. Returns false when the solver
    // became inconsistent (the explanation is then set).
    virtual bool assertLit(PtAsgn) = 0;

    // Saves the size of deductions and the deduction cursor.
    virtual void pushBacktrackPoint();

    // Undoes the most recent unmatched push: restores the cursor, drops the
    // deductions made since (their atoms' values become undefined).
    virtual void popBacktrackPoint();

    // popBacktrackPoint (as a virtual call) n times.
    virtual void popBacktrackPoints(unsigned int n);

    // A cheap check when complete is false, a complete one when true.
    virtual TheoryCheckResult check(bool complete) = 0;

    // Puts the solver's model values into the builder. The base throws
    // std::logic_error "Model computation not supported for the used theory yet!".
    virtual void fillTheoryFunctions(ModelBuilder&) const;

    // Computes and keeps a model of the current assignment; called after a
    // consistent complete check.
    virtual void computeModel() = 0;

    // Appends the literals of the explanation.
    virtual void getConflict(vec<PtAsgn>&) = 0;

    // The reason of a literal l that the solver deduced: the opposite literal
    // of l followed by the literals that imply l. Asserts the opposite value
    // on a backtrack point of its own and takes the conflict; the point is
    // popped again in every case. Throws InternalException "Error in computing
    // reason for theory-propagated literal" when the solver accepts the
    // opposite value (l was not implied).
    virtual vec<PtAsgn> getReasonFor(PtAsgn l);

    // The same test without the exception: true with the reason appended to
    // out when asserting the opposite of l contradicts the solver's state,
    // false (out unchanged) when the solver accepts it. The trial point is
    // popped in every case.
    bool tryReasonFor(PtAsgn l, vec<PtAsgn>& out);

    // Whether split terms are waiting.
    virtual bool hasNewSplits();

    // Moves the waiting split terms into the argument. The base does nothing.
    virtual void getNewSplits(vec<PTRef>&);

    // The next deduction not yet handed out, or PtAsgn_reason_Undef. Handed
    // out deductions stay on the stack until popped.
    virtual PtAsgn_reason getDeduction();

    // Equalities between the given terms that hold in the solver's current
    // model and are not in known. The base returns none.
    virtual vec<PTRef> collectEqualitiesFor(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known);

    // Makes an atom known to the solver, which may refuse it.
    virtual void declareAtom(PTRef) = 0;

    // Called for each atom of a split clause handed to the search. The base
    // does nothing.
    virtual void informNewSplit(PTRef);

    virtual Logic& getLogic() = 0;

    // Whether the atom belongs to this solver's theory.
    virtual bool isValid(PTRef) = 0;

    // Writes the statistics block (header, call counts, conflict and
    // deduction counters) and flushes the stream.
    virtual void printStatistics(std::ostream& os);

    // ---- non-virtual ----

    // Records the value of an atom, overwriting an existing entry.
    void setPolarity(PTRef atom, lbool value) { polarityMap.set(atom, value); }

    // The recorded value of an atom; undefined when it has none.
    lbool getPolarity(PTRef atom) const {
        lbool const* v = polarityMap.find(atom);
        return v == nullptr ? l_Undef : *v;
    }

    // Whether declareAtom accepted the atom.
    bool isInformed(PTRef atom) const { return informedAtoms.has(atom); }
    // The accepted atoms, in order of acceptance.
    vec<PTRef> const& getInformedAtoms() const { return informedAtomList; }

    // Whether the explanation holds the literals of an inconsistency.
    bool explanationAvailable() const { return hasExplanation; }

    // The solver's number and name, copied from its descriptor.
    int getId() const { return id; }
    std::string const& getName() const { return name; }

    // The counters.
    TSolverStats const& getStats() const { return tsolverStats; }

    // Number of backtrack points currently open (pushed and not popped).
    int backtrackLevel() const { return deductionsLim.size(); }

protected:
    // Pops n of the base's backtrack points in one step (the base's
    // popBacktrackPoint is n = 1): the cursor of the lowest point comes back
    // and the deductions above it are dropped, last first.
    void popBaseBacktrackPoints(unsigned int n);
};

} // namespace tallisk
