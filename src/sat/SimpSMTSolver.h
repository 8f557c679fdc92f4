// SimpSMTSolver: the default SAT engine, the conflict-driven search with
// clause-level preprocessing at decision level 0: backward subsumption and
// self-subsuming resolution, optional asymmetric branching, and elimination
// of variables by clause distribution.
//
// Data layout: while simplificationOn holds, every stored original clause
// carries an abstraction word and is registered in `occurrences` (per
// variable, either sign; entries of deleted clauses are dropped lazily) and
// in `occurrenceCounts` (per literal); `eliminationHeap` orders candidate
// variables by the product of their two literal counts, smallest first.
// `eliminationRecord` holds, per eliminated variable, the removed clauses of
// one sign (pivot literal first, then the length) and a unit entry for the
// other sign; extendModel replays it backwards. `eliminationComplement` holds
// the removed clauses of the other sign in the same layout: together they
// give back every clause of a variable that has to be restored.
//
// Invariant: an eliminated variable occurs in no live original clause. A new
// clause (or assumption) over an eliminated variable first restores it and,
// transitively, every eliminated variable of its restored clauses, so later
// assertions never meet a variable whose clauses are gone.
#pragma once

#include "foundation/Pair.h"
#include "foundation/Vec.h"
#include "sat/CoreSMTSolver.h"
#include "sat/SolverTypes.h"
#include "sat/VarHeap.h"

#include <cstdint>

namespace tallisk {

class SimpSMTSolver : public CoreSMTSolver {
public:
    // Builds the core, reads ":grow", ":cl-lim", ":sub-lim", ":simp-gc-frac",
    // ":asymm", ":rcheck" and ":elim", switches abstraction words on and
    // allocates the scratch unit clause. Throws OutOfMemoryException.
    SimpSMTSolver(SMTConfig& config, THandler& thandler);
    ~SimpSMTSolver() override;

    // Called once after construction: initialises the core and decides
    // whether preprocessing data is kept (never while a proof is recorded).
    void initialize();

    // Creates a variable with its preprocessing bookkeeping.
    SatVar newVar(bool dvar = true) override;

    // The clause intake of the clausifier and the main solver. Restores the
    // eliminated variables of the clause first, freezes theory atoms and
    // frozen variables, and registers the stored clause for preprocessing.
    // clauseRefs.first is the proof identity of the clause (all ones without
    // a proof). Returns false when the clause set became unsatisfiable.
    // Throws OutOfMemoryException.
    bool addOriginalSMTClause(vec<Lit>&& clause, pair<unsigned, unsigned>& clauseRefs);

    // The solve of the main solver: preprocessing first when doSimp (and
    // simplification is on), released for good when turnOffSimp; then the
    // search; a true answer is extended to the eliminated variables and
    // checked. Throws ApiException when theory preprocessing is switched on.
    lbool solve_(bool doSimp, bool turnOffSimp);
    using CoreSMTSolver::solve_;

    // Runs subsumption and elimination to a fixpoint; with turnOffElim the
    // preprocessing data is released afterwards. Returns false after a
    // top-level conflict.
    bool eliminate(bool turnOffElim = false);

    // Replaces v by x in every clause (the caller knows that v and x are
    // equivalent). Returns false when the clause set became unsatisfiable.
    // Throws ApiException for an unknown variable or when x is on v.
    bool substitute(SatVar v, Lit x);

    // Gives the eliminated variables values in `model` from the record.
    void extendModel();

    // Compacts the clause arena, keeping the preprocessing references.
    void garbageCollect() override;
    // Relocates the occurrence lists, the queue and the scratch clause.
    void relocAll(ClauseAllocator& to);
    // Drops deleted clauses from the occurrence lists and from `clauses`.
    void cleanUpClauses();
    // Removes a clause, keeping the occurrence counts and the heap in step.
    void removeClause(ClauseRef cr);

    bool isEliminated(SatVar v) const { return eliminatedVars[v] != 0; }
    // Whether v is kept out of elimination (frozen here, frozen in the term
    // mapper, or a theory atom).
    bool isProtected(SatVar v) const;

    // Hooks of the engine family; they do nothing here.
    virtual void mapEnabledFrameIdToVar(int var, unsigned frame, unsigned& counter);
    virtual void addAssumptionVar(int var);

    // Statistics.
    int mergeCount = 0;             // resolvent computations
    int asymmetricLiteralCount = 0; // literals removed by asymmetric branching
    int eliminatedVarCount = 0;     // variables eliminated
    int restoredVarCount = 0;       // eliminated variables brought back by later clauses

protected:
    // Clauses still to be used as subsumers: a ring buffer over a vec with
    // two cursors (first element, one past the last).
    class SubsumptionQueue {
        vec<ClauseRef> elems;
        int first = 0;
        int end = 0;

    public:
        SubsumptionQueue() { elems.growTo(1); }
        int size() const { return end >= first ? end - first : end - first + elems.size(); }
        bool empty() const { return first == end; }
        ClauseRef peek() const { return elems[first]; }
        ClauseRef operator[](int i) const { return elems[(first + i) % elems.size()]; }
        ClauseRef& operator[](int i) { return elems[(first + i) % elems.size()]; }
        void insert(ClauseRef c);
        void pop() {
            if (++first == elems.size()) first = 0;
        }
        // Back to one slot; with dealloc the storage is freed first.
        void clear(bool dealloc = false);
    };

    // Orders the elimination heap: smaller cost first, the cost being the
    // product of the two literal counts as unsigned 64-bit numbers.
    struct ElimBefore {
        vec<int> const& counts;
        uint64_t cost(SatVar v) const {
            return static_cast<uint64_t>(static_cast<int64_t>(counts[2 * v])) *
                   static_cast<uint64_t>(static_cast<int64_t>(counts[2 * v + 1]));
        }
        bool operator()(SatVar a, SatVar b) const { return cost(a) < cost(b); }
    };

    // A clause is dropped from an occurrence list once it is marked deleted.
    struct ClauseDeleted {
        ClauseAllocator const& ca;
        explicit ClauseDeleted(ClauseAllocator const& ca) : ca(ca) {}
        bool operator()(ClauseRef cr) const { return ca[cr].mark() == 1; }
    };

    // Parameters.
    int resolventGrowth;         // ":grow": extra clauses an elimination may produce
    int resolventLengthLimit;    // ":cl-lim": longest resolvent, -1 no limit
    int subsumptionLengthLimit;  // ":sub-lim": clauses this long are not subsumption candidates, -1 no limit
    double simpGarbageFraction;  // ":simp-gc-frac": wasted fraction that compacts during elimination
    bool useAsymmetricBranching; // ":asymm" 1
    bool useRedundancyCheck;     // ":rcheck" 1
    bool useElimination;         // ":elim" 1 (on when absent)

    bool simplificationOn = true; // preprocessing data is kept and preprocessing may run

    vec<int> occurrenceCounts; // per literal: stored original clauses containing it (declared first: the heap reads it)
    OccLists<SatVar, vec<ClauseRef>, ClauseDeleted> occurrences; // per variable: its original clauses
    VarHeap<ElimBefore> eliminationHeap;                         // candidates for elimination, cheapest first
    int trailSubsumedUpTo = 0;                                   // top-level trail literals already used as subsumers
    vec<uint32_t> eliminationRecord;                             // removed clauses and unit entries for model extension
    vec<uint32_t> eliminationComplement;                         // removed clauses of the other sign, for restoring
    vec<char> touched;                 // per variable: in a clause added or changed since the last gathering
    int touchedCount = 0;              // touch events since the last gathering
    SubsumptionQueue subsumptionQueue; // clauses still to be used as subsumers
    vec<char> frozenVars;              // per variable: never eliminate
    vec<char> eliminatedVars;          // per variable: eliminated (or substituted)
    ClauseRef scratchUnitClause;       // one-literal clause that carries trail literals through subsumption

    // Inserts v into the heap or updates it there (unless v is frozen,
    // eliminated or assigned and not in the heap yet).
    void updateElimHeap(SatVar v) {
        if (eliminationHeap.inHeap(v))
            eliminationHeap.update(v);
        else if (frozenVars[v] == 0 && eliminatedVars[v] == 0 && value(v) == l_Undef)
            eliminationHeap.insert(v);
    }
    // Switches v's decision flag, keeping the decision-variable count.
    void setDecisionVar(SatVar v, bool b);

    bool asymm(SatVar v, ClauseRef cr);
    bool asymmVar(SatVar v);
    void gatherTouchedClauses();
    // Size-only resolvent of two clauses on v: false when tautological;
    // size gets the resolvent's length.
    bool merge(Clause const& ps, Clause const& qs, SatVar v, int& size);
    // The resolvent itself in out; false when tautological.
    bool merge(Clause const& ps, Clause const& qs, SatVar v, vec<Lit>& out);
    bool backwardSubsumptionCheck(bool verbose = false);
    bool eliminateVar(SatVar v);
    bool strengthenClause(ClauseRef cr, Lit l);
    // Whether the clause follows by unit propagation from the level-0 state.
    bool implied(vec<Lit> const& c);

    // The variables of the recorded clauses: the model extension reads
    // their values, so the search must assign them.
    void forEachRemovedClauseVar(std::function<void(SatVar)> const& f) override;

    // Restores every eliminated variable among the n literals (and,
    // transitively, those of their restored clauses): their recorded clauses
    // become original clauses again and they become decision variables.
    // Returns false when the clause set became unsatisfiable.
    bool restoreEliminated(Lit const* lits, int n);

private:
    friend class SimpSMTSolverTestAccess;

    // Appends one removed clause to rec (literals with the one on v first,
    // then the length).
    void recordClause(vec<uint32_t>& rec, Clause const& c, SatVar v);
    // Drops from rec the entries whose pivot variable is marked in drop,
    // appending the dropped clauses (not the unit entries) to out.
    static void extractEntries(vec<uint32_t>& rec, vec<char> const& drop, vec<vec<Lit>>& out);
};

} // namespace tallisk
