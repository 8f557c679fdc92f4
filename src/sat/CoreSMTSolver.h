// CoreSMTSolver: the conflict-driven clause-learning search with theory calls.
//
// Data layout: one entry per variable in varValues, varInfo (reason and
// level), activity, seen, decision, polarity and declared; two entries per
// variable (indexed by literal) in litValues (the value of each literal, so
// that propagation tests a literal with one load) and in watches (lists of
// Watcher: clause, blocker); the trail of assigned literals with levelStarts
// marking where each decision level begins.
// Clauses live in clauseArena and are named by ClauseRef; `clauses` lists the
// original ones, `learnts` the learnt clauses and kept theory explanations.
// Literals the theory implied without an explanation yet carry the reason
// ClauseRef_Lazy; analysis fetches the explanation when it needs it.
//
// Invariants: every attached clause has at least two literals and is watched
// by its literals 0 and 1; a reason clause has its implied literal at
// position 0; a variable is in decisionHeap only when it is a decision
// variable; propagationHead <= trail size; per-variable arrays have one entry
// per variable, `litValues` and `watches` two per variable, and
// litValues[p] == value(p) for every literal p.
//
// The files: CoreSMTSolver.cc (state, variables, clauses, assumptions, undo
// trail), Propagation.cc (propagation, backtracking), Analysis.cc (conflict
// analysis, final conflicts, proof steps at level 0), Search.cc (solve loop,
// decisions, restarts, clause deletion, compaction), SearchStats.cc (output,
// CNF dump, model check) and CoreSMTSolverTheory.cc (the theory calls of the
// search).
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Map.h"
#include "foundation/Pair.h"
#include "foundation/Vec.h"
#include "sat/ActivityHeap.h"
#include "sat/SolverTypes.h"
#include "terms/Lbool.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <vector>

namespace tallisk {

class THandler;
class ResolutionProof;
class ModelBuilder;

// Process-wide stop flag: once set, every core search returns undefined at
// its next step. Nothing in the library sets it.
extern std::atomic<bool> stop;

class CoreSMTSolver {
public:
    // One watch-list entry: the clause and another of its literals; when the
    // blocker is true the clause needs no visit.
    struct Watcher {
        ClauseRef cref;
        Lit blocker;
        Watcher(ClauseRef cr, Lit p) : cref(cr), blocker(p) {}
        Watcher() : cref(ClauseRef_Undef), blocker(Lit_Undef) {}
        // Watchers are found by their clause alone.
        bool operator==(Watcher const& w) const { return cref == w.cref; }
        bool operator!=(Watcher const& w) const { return cref != w.cref; }
    };

    // A watcher is deleted when its clause is marked deleted.
    struct WatcherDeleted {
        ClauseAllocator const& ca;
        explicit WatcherDeleted(ClauseAllocator const& ca) : ca(ca) {}
        bool operator()(Watcher const& w) const { return ca[w.cref].mark() == 1; }
    };

    // Kinds of undo records.
    enum UndoOp : uint32_t { NewVar = 0, NoOp = 1, NewClause = 2, NewLearnt = 3 };
    // One undo record: a kind and a variable or clause.
    struct undo_stack_el {
        uint32_t op;
        uint32_t value;
        undo_stack_el() : op(NoOp), value(0) {}
        undo_stack_el(uint32_t o, uint32_t v) : op(o), value(v) {}
    };

    // Reads the options, reserves the arena and, when proofs are recorded,
    // creates the resolution proof. Throws OutOfMemoryException.
    CoreSMTSolver(SMTConfig& config, THandler& thandler);
    CoreSMTSolver(CoreSMTSolver const&) = delete;
    CoreSMTSolver& operator=(CoreSMTSolver const&) = delete;

    // ---- virtual operations, in slot order ----

    virtual ~CoreSMTSolver();
    // Creates a variable (a decision variable when dvar) and returns it.
    virtual SatVar newVar(bool dvar = true);

protected:
    // Compacts the clause arena (never while a proof is recorded).
    virtual void garbageCollect();

public:
    // The assumptions of the next solve; negative ones get ordinals 0, 1, ...
    virtual void setAssumptions(vec<Lit> const& assumps);
    // One solve under the current assumptions: true (model filled), false
    // (conflict and conflictFrame set when assumptions caused it), undefined
    // (stopped, dry run, dump only, budget).
    virtual lbool solve_();

protected:
    virtual SatVar doActivityDecision();
    virtual bool branchLitRandom();
    virtual Lit pickBranchLit();
    virtual void newDecisionLevel();
    // Backtracks to level (nothing when not above it), saving phases.
    virtual void cancelUntil(int level);
    // False once the process-wide stop flag is set.
    virtual bool okContinue() const;
    // 1 return undefined, 2 continue, 0 restart at level 0, other: go on.
    virtual int notifyConsistency() { return 3; }
    virtual void notifyEnd() {}
    // Sets ok false and answers false.
    virtual lbool zeroLevelConflictHandler();

public:
    // Watches literals 0 and 1 of the clause (at least two literals; throws
    // InternalException otherwise).
    virtual void attachClause(ClauseRef cr);
    // Takes the clause's watchers out now (strict) or lazily (dirty lists).
    virtual void detachClause(ClauseRef cr, bool strict = false);

protected:
    virtual void runPeriodic() {}

public:
    // Reports every original clause the model leaves false on standard
    // error; true when there is none.
    virtual bool verifyModel();
    // Writes "unsatisfied clause: ", the literals and the clause as SMT-LIB
    // text on standard error.
    void reportUnsatisfiedClause(Clause const& c);

    // ---- end of the virtual operations ----

    // Rereads the seed and the restart options, sets the cheap-check
    // throttle, and creates the proof when it is wanted and missing.
    void initialize();

    // ---- variables ----

    // Makes v known to the search (addVar_) when the term mapper binds a term
    // to it; otherwise warns on standard error and ignores it.
    void addVar(SatVar v);
    // Creates variables up to v, or makes an existing v a decision variable
    // (back into the decision heap).
    void addVar_(SatVar v);
    int nVars() const { return varValues.size(); }
    int nFreeVars() const {
        return static_cast<int>(decVars) - (levelStarts.size() == 0 ? trail.size() : levelStarts[0]);
    }

    // ---- clauses ----

    // Adds an input clause: sorts it, drops duplicate and level-0 false
    // literals, drops the clause when satisfied or tautological, assigns and
    // propagates a unit, stores and watches the rest. refs.first is the
    // clause as given (with a proof), refs.second the stored clause
    // (ClauseRef_Undef when none). Returns false when the clause set became
    // unsatisfiable (ok is then false). Throws OutOfMemoryException.
    bool addOriginalClause_(vec<Lit>&& ps, pair<unsigned int, unsigned int>& refs);
    bool addOriginalClause_(vec<Lit>&& ps);
    // Detaches the clause, clears it as a reason, marks it deleted and frees
    // it (or, with a proof that still needs it, keeps it pending).
    void removeClause(ClauseRef cr);
    // Whether some literal of c is true.
    bool satisfied(Clause const& c) const;
    // Removes every satisfied clause of cs, keeping the order of the rest.
    void removeSatisfied(vec<ClauseRef>& cs);
    int nClauses() const { return clauses.size(); }
    int nLearnts() const { return learnts.size(); }

    // ---- assumptions, backtrack points ----

    // Declares the theory atoms of the trail and the original clauses to the
    // theory; unused variables that are not in uninterpreted functions stop
    // being decision variables.
    void declareVarsToTheories();
    // Marks a point to which popBacktrackPoint undoes variables and clauses.
    void pushBacktrackPoint();
    // Undoes the variables and original clauses added since the matching
    // push, takes back the trail beyond it, removes every learnt clause and
    // clauses over undone variables, and sets ok back to its value at the
    // push. Throws
    // ApiException without a matching push; InternalException for a corrupt
    // undo record.
    void popBacktrackPoint();
    // Backtracks to level 0 and takes everything back from the theory.
    void clearSearch();

    // ---- solving ----

    // ---- values ----

    lbool value(SatVar v) const { return varValues[v]; }
    lbool value(Lit p) const { return varValues[var(p)] ^ sign(p); }
    lbool modelValue(SatVar v) const { return model[v]; }
    lbool modelValue(Lit p) const { return model[var(p)] ^ sign(p); }
    int level(SatVar v) const { return varInfo[v].level; }
    ClauseRef reason(SatVar v) const { return varInfo[v].reason; }
    int decisionLevel() const { return levelStarts.size(); }
    int nAssigns() const { return trail.size(); }
    // The resolution proof, or null when none is recorded.
    ResolutionProof* getProof() { return proof.get(); }
    ResolutionProof const* getProof() const { return proof.get(); }
    ClauseAllocator& getClauseArena() { return clauseArena; }
    THandler& getTHandler() { return theoryHandler; }
    SMTConfig& getConfig() { return config; }

    // Gives the builder the value of every variable of the model (true,
    // false, or the default Bool value for an undefined one), leaving terms
    // that already have a value alone.
    void fillBooleanVars(ModelBuilder& modelBuilder);

    // Writes the recorded proof of the empty clause (see ResolutionProof).
    void printResolutionProofSMT2(std::ostream& out);

    // ---- output (SearchStats.cc) ----

    // Writes the live original clauses to "cnf.smt2".
    void dumpCNF();
    double progressEstimate() const;
    void learntSizeAdjust();
    void printTrail();
    void printClause(Clause& c);
    void printClause(ClauseRef cr);
    void checkLiteralCount();
    // The progress line before a search interval (standard error).
    void printProgressLine();
    // The conflict line every 1000 conflicts (standard output).
    void printConflictLine();

    // ---- public state used by the main solver ----

    SMTConfig& config;                      // the configuration
    THandler& theoryHandler;                // the theory bridge
    bool verbose;                           // ":verbosity" non-zero
    std::atomic<bool> stopRequested{false}; // per-solver stop: every later solve answers undefined

    vec<lbool> model;  // value of every variable after a true answer
    vec<Lit> conflict; // final conflict over the assumptions after a false answer

    double varDecay;            // factor of varBumpAmount after each conflict
    double clauseDecay;         // factor of clauseBumpAmount after each conflict
    double randomVarFreq;       // frequency of random decisions
    int ccminMode;              // learnt-clause minimisation mode
    bool randomInitialActivity; // new variables get a small random activity
    double garbageFrac;         // wasted fraction of the arena that triggers compaction
    int restartFirst;           // conflicts of the first interval
    double restartInc;          // growth of the restart limit without Luby restarts
    double learntLimitFactor;   // statistics schedule
    double learntLimitGrowth;   // statistics schedule
    int adjustStart;            // statistics schedule
    double adjustGrowth;        // statistics schedule

    // Statistics.
    uint64_t propagations = 0;          // literals propagated
    uint64_t conflicts = 0;             // conflicts met (search and theory)
    uint64_t decisions = 0;             // decisions made
    int64_t decVars = 0;                // decision variables
    int64_t clausesLiterals = 0;        // literals of attached original clauses
    int64_t learntsLiterals = 0;        // literals of attached learnt clauses
    uint64_t learntTwoPlusCount = 0;    // learnt clauses of two or more literals from theory conflicts
    uint64_t learntTwoPlusLiterals = 0; // their literals

    bool ok = true;        // false once the clause set is unsatisfiable
    int conflictFrame = 0; // 1 + the highest assumption ordinal in the final conflict

    int64_t conflictBudget = -1;    // conflicts allowed, -1 for no limit
    int64_t propagationBudget = -1; // propagations allowed, -1 for no limit
    bool interrupted = false;       // polled by the search; nothing sets it

protected:
    // ---- the theory calls of the search (defined in CoreSMTSolverTheory.cc) ----
    // Hands the trail to the theory and runs a cheap (complete false) or the
    // complete check: -1 unsatisfiable, 0 propagate again, 1 (or the largest
    // int) nothing new.
    int checkTheory(bool complete, int& conflictC);
    // The theory found the trail consistent: take its splits or deductions.
    int handleSat();
    // The theory found a conflict: learn from it and backjump.
    int handleUnsat();
    // Appends the theory's pending deductions over unassigned variables.
    void deduceTheory(vec<LitLev>& deds);
    // Adds theory split clauses (ordered by level; literals may be swapped).
    int handleNewSplitClauses(std::vector<vec<Lit>>& splits);
    // ---- end of the theory calls ----

    // ---- propagation and analysis (Propagation.cc, Analysis.cc) ----

    // Assigns p with reason from at the current level; p must be unassigned.
    void uncheckedEnqueue(Lit p, ClauseRef from = ClauseRef_Undef) {
        SatVar const x = var(p);
        varValues[x] = lbool(static_cast<uint8_t>(sign(p)));
        litValues[toInt(p)] = l_True;
        litValues[toInt(p) ^ 1] = l_False;
        varInfo[x] = mkVarData(from, decisionLevel());
        trail.push(p);
    }
    // Makes x unassigned in both value tables.
    void clearValue(SatVar x) {
        varValues[x] = l_Undef;
        litValues[2 * x] = l_Undef;
        litValues[2 * x + 1] = l_Undef;
    }
    // Unit propagation; returns the conflicting clause or ClauseRef_Undef.
    ClauseRef propagate();
    // First-UIP analysis of confl: out gets the learnt clause (asserting
    // literal first) and btlevel the level to jump back to.
    void analyze(ClauseRef confl, vec<Lit>& out, int& btlevel);
    bool litRedundant(Lit p, unsigned int abstractLevels);
    // With a proof: the steps that resolve away the literals minimisation
    // dropped from the learnt clause out, and those their reasons bring in.
    void logMinimisationSteps(vec<Lit> const& out);
    // The final conflict over the assumptions for the failed assumption ~p.
    void analyzeFinal(Lit p, vec<Lit>& out);
    // conflictFrame from the final conflict: 1 + the highest ordinal of a
    // negative assumption in it (at least 1).
    void setConflictFrame();
    void cancelUntilVar(SatVar v);
    void cancelUntilVarTempInit(SatVar v);
    void cancelUntilVarTempDone();
    void finalizeResolutionProof(ClauseRef confl);
    ClauseRef logUnitClauseDerivationAtLevelZero(ClauseRef confl);

    // Number of distinct non-zero decision levels among the literals, counted
    // up to 4.
    template <class Lits> unsigned int computeGlue(Lits const& ps) {
        nextGlueStamp();
        unsigned int count = 0;
        for (int i = 0; i < static_cast<int>(ps.size()); i++) {
            int const l = level(var(ps[i]));
            if (l == 0) continue;
            // An unassigned literal may keep the level of a dropped level.
            if (static_cast<std::size_t>(l) >= levelStamps.size())
                levelStamps.resize(static_cast<std::size_t>(l) + 1, 0);
            if (levelStamps[l] <= glueStamp) {
                levelStamps[l] = glueStamp + 1;
                if (++count > 3) break;
            }
        }
        return count;
    }
    void nextGlueStamp() {
        if (glueStamp == 0xFFFFFFFEu) {
            for (auto& s : levelStamps) s = 0;
            glueStamp = 0;
        } else {
            glueStamp++;
        }
    }

    // Activity bumps with rescaling (variables at 1e100, clauses at 1e20).
    void varBumpActivity(SatVar v) { varBumpActivity(v, varBumpAmount); }
    void varBumpActivity(SatVar v, double inc);
    void varDecayActivity() { varBumpAmount *= varDecay; }
    void claBumpActivity(Clause& c);
    void claDecayActivity() { clauseBumpAmount *= clauseDecay; }

    // Stores a theory explanation lits (lits[0] the implied literal) as a
    // clause by the size-limit rule: temporary (listed in tmpList) or kept in
    // learnts (undo record when pushUndo). Returns the clause.
    ClauseRef storeTheoryReason(vec<Lit> const& lits, vec<ClauseRef>& tmpList, bool pushUndo);

    // ---- search (Search.cc) ----

    lbool search(int nofConflicts);
    int restartNextLimit(int previous);
    bool simplify();
    void reduceDB();
    void relocAll(ClauseAllocator& to);
    void rebuildOrderHeap();
    SatVar doRandomDecision();
    Lit choosePolarity(SatVar v);
    // False once interrupted or a conflict or propagation budget is used up.
    bool withinBudget() const {
        return !interrupted && (conflictBudget < 0 || conflicts < static_cast<uint64_t>(conflictBudget)) &&
               (propagationBudget < 0 || propagations < static_cast<uint64_t>(propagationBudget));
    }
    // Compacts the arena when its wasted words exceed size * garbageFrac and
    // no proof is recorded.
    void checkGarbage();

    // ---- hooks ----

    // Calls f for every variable of the clauses that preprocessing took out
    // of the search but a model must still satisfy (none here): such
    // variables are used, so they stay decisions and their atoms are
    // declared to the theory.
    virtual void forEachRemovedClauseVar(std::function<void(SatVar)> const& f) { (void)f; }

    // Draws from the engine's generator: a value in [0, 1) for a seed in
    // 1 .. 2147483646.
    static double drand(double& seed) {
        seed *= 1389796;
        int const q = static_cast<int>(seed / 2147483647);
        seed -= static_cast<double>(q) * 2147483647;
        return seed / 2147483647;
    }
    // An integer in [0, size).
    static int irand(double& seed, int size) { return static_cast<int>(drand(seed) * size); }

    // ---- search state ----

    vec<ClauseRef> clauses;          // original clauses
    vec<ClauseRef> learnts;          // learnt clauses and kept theory explanations
    vec<ClauseRef> tmpReasonClauses; // temporary explanation clauses of minimisation
    double clauseBumpAmount = 1.0;   // clause activity increment
    vec<double> activity;            // activity per variable
    double varBumpAmount = 1.0;      // variable activity increment
    ClauseAllocator clauseArena;     // the clause arena (declared before watches, which refer to it)
    OccLists<Lit, vec<Watcher>, WatcherDeleted> watches; // watch lists
    vec<lbool> varValues;                                // value per variable
    vec<lbool> litValues;                                // value per literal, kept with varValues for propagation
    vec<char> polarity;                                  // saved phase, 1 = was true
    int longestTrail = 0;                                // longest trail whose phases were saved
    uint64_t nextPhaseSwitch = 0;                        // conflict count of the next phase toggle
    uint64_t phaseWindow = 10000;                        // conflicts with saved phases between inversions
    bool flipPolarity = false;                           // decisions currently take the opposite phase
    vec<bool> declared;                                  // variable declared to the theory
    vec<char> decision;                                  // variable may be decided
    vec<Lit> trail;                                      // assigned literals in order
    vec<int> levelStarts;                                // trail position where each level starts
    vec<VarData> varInfo;                                // reason and level per variable
    int propagationHead = 0;                             // next trail position to propagate
    int simplifiedAtAssigns = -1;                        // trail size at the last simplify
    int64_t simplifyPropagationBudget = 0;               // propagations before the next simplify
    vec<Lit> assumptions;                                // assumptions of the next solve
    Map<SatVar, int, SatVarHash> assumptionIndex;        // negative assumption variable -> ordinal

    ActivityHeap decisionHeap; // decision variables by activity

    double randomSeed;                             // state of the engine's generator
    bool pruneSatisfied = true;                    // simplify removes satisfied original clauses
    vec<char> seen;                                // analysis marks
    vec<Lit> minimiseStack;                        // work list of minimisation
    vec<Lit> marksToClear;                         // marks set by analysis and minimisation
    double learntLimit = 0;                        // statistics schedule
    double adjustConflictCountdown = 0;            // statistics schedule
    uint32_t adjustCount = 0;                      // statistics schedule (wraps)
    uint32_t glueStamp = 0;                        // stamp of the current glue count
    std::vector<uint32_t> levelStamps;             // glue stamp per decision level
    int nextReduce = 40000;                        // learnt clauses that trigger the next deletion
    double reduceFactor = 1.1;                     // growth of nextReduce
    vec<ClauseRef> tmpTheoryClauses;               // temporary explanation clauses of analysis
    double checkSkipLimit = 1.0;                   // throttle of cheap theory checks
    int64_t checkSkipCount = 0;                    // cheap checks skipped since the last one run
    bool theoryIncomplete = false;                 // the last complete check answered Undecided with no splits
    int lubyIndex = 0;                             // position in the Luby sequence
    int lubyLevel = 1;                             // current power of the Luby sequence
    std::vector<uint32_t> lubySequence;            // Luby values so far
    int lubyUnit = 120;                            // conflicts per Luby unit
    bool tempCancelActive = false;                 // between the halves of a temporary backtrack
    vec<Lit> tempTrail;                            // literals lifted by a temporary backtrack
    vec<lbool> tempValues;                         // their values
    std::unique_ptr<ResolutionProof> proof;        // the resolution proof, when recorded
    vec<ClauseRef> pendingProofClauses;            // removed clauses the proof still refers to
    vec<uint64_t> undoMarks;                       // undo-stack size at each backtrack point
    vec<undo_stack_el> undoStack;                  // undo records
    vec<int> trailMarks;                           // trail size at each backtrack point
    vec<char> okMarks;                             // ok at each backtrack point
    ClauseRef levelZeroConflict = ClauseRef_Undef; // with a proof: the clause of the last level-0 refutation

    // Scratch vectors (no allocation in the hot paths once grown).
    bool minimiseKeepsUndo = true; // ":incremental" absent or 1: minimisation's kept clauses get undo records
    vec<Lit> learntScratch;        // learnt clause of the search
    vec<LitLev> deductionScratch;  // theory deductions taken by handleSat
    vec<Lit> reasonLits;           // theory explanations fetched by analysis
    vec<Lit> tempConflictLits;     // dropped theory conflicts of temporary backtracks

    // Pushes an undo record when a backtrack point is open (records below
    // the first point are never undone).
    void pushUndo(UndoOp op, uint32_t value) {
        if (undoMarks.size() > 0) undoStack.push(undo_stack_el(op, value));
    }

    // Search digest (builds with TALLISK_SEARCH_DIGEST only): a running hash
    // of every decision, learnt clause and backjump level, written on
    // standard error after each solve, so that two builds can be shown to
    // search alike.
#ifdef TALLISK_SEARCH_DIGEST
    uint64_t searchDigest = 0xcbf29ce484222325ull;
    void digestSearch(uint64_t x) { searchDigest = (searchDigest ^ x) * 0x100000001b3ull; }
    template <class Lits> void digestClause(Lits const& ps) {
        digestSearch(0x9e3779b97f4a7c15ull + static_cast<uint64_t>(ps.size()));
        for (int i = 0; i < static_cast<int>(ps.size()); i++) digestSearch(static_cast<uint32_t>(toInt(ps[i])));
    }
    void printSearchDigest() const;
    // At every power of two of the conflict count, so that runs cut off by a
    // time limit can be compared at their last common point.
    void digestCheckpoint() const {
        if ((conflicts & (conflicts - 1)) == 0) printSearchDigest();
    }
#else
    void digestSearch(uint64_t) {}
    template <class Lits> void digestClause(Lits const&) {}
    void printSearchDigest() const {}
    void digestCheckpoint() const {}
#endif

private:
    friend class CoreSMTSolverTestAccess;

    // Stores the learnt clause of a search conflict and enqueues its
    // asserting literal.
    void learnAndEnqueue(vec<Lit>& learnt);
    // Removes the learnt clause or records a proof-kept one.
    void offerPendingProofClauses();
};

} // namespace tallisk
