/*
 * Keeps the solver's variables, clauses and backtrack points consistent outside the search loop.
 * Clauses enter through addOriginalClause_, which simplifies them against the level-0 assignment,
 * then propagates a unit or watches a longer clause, logging the same steps when a proof is kept.
 * New variables and stored clauses leave undo records; pushBacktrackPoint marks the heights of the
 * undo stack and the trail, and popBacktrackPoint unwinds to those marks. A clause is named by the
 * same reference in lists, watchers, reasons and proof, so it is dropped through removeClause.
 */
#include "sat/CoreSMTSolver.h"

#include "cnf/TermMapper.h"
#include "foundation/Exceptions.h"
#include "foundation/Sort.h"
#include "proof/ResolutionProof.h"
#include "terms/Logic.h"
#include "theory/THandler.h"

#include <iostream>
#include <string>

namespace tallisk {

// One flag for all solvers of the process. okContinue reads it with relaxed order, which is enough
// for a flag that guards no other data.
std::atomic<bool> stop{false};

CoreSMTSolver::CoreSMTSolver(SMTConfig& c, THandler& t)
    : config(c), theoryHandler(t), verbose(c.getIntOption(SMTConfig::o_verbosity, 0) != 0),
      varDecay(c.getDoubleOption(SMTConfig::o_var_decay, 1 / 0.95)),
      clauseDecay(c.getDoubleOption(SMTConfig::o_clause_decay, 1 / 0.999)),
      randomVarFreq(c.getDoubleOption(SMTConfig::o_random_var_freq, 0.02)),
      ccminMode(c.getIntOption(SMTConfig::o_ccmin_mode, 2)),
      randomInitialActivity(c.getIntOption(SMTConfig::o_rnd_init_act, 0) > 0),
      garbageFrac(c.getDoubleOption(SMTConfig::o_garbage_frac, 0.2)),
      restartFirst(c.getIntOption(SMTConfig::o_restart_first, 100)),
      restartInc(c.getDoubleOption(SMTConfig::o_restart_inc, 1.1)), learntLimitFactor(1.0 / 3.0),
      learntLimitGrowth(1.1), adjustStart(0), adjustGrowth(1.5), clauseArena(524288),
      watches(WatcherDeleted(clauseArena)), decisionHeap(activity), randomSeed(c.random_seed()) {
    // A null proof pointer is how the rest of the solver tells that no resolution steps are
    // logged.
    if (config.produce_proof()) proof = std::make_unique<ResolutionProof>(clauseArena);
}

CoreSMTSolver::~CoreSMTSolver() = default;

// Reads again the options that may have changed since construction and resets the check-skip
// counters. A proof can still be started here, but an existing one is kept.
void CoreSMTSolver::initialize() {
    randomSeed = config.random_seed();
    restartFirst = config.getIntOption(SMTConfig::o_restart_first, 100);
    restartInc = config.getDoubleOption(SMTConfig::o_restart_inc, 1.1);
    checkSkipLimit = config.cheap_check_skip_base;
    checkSkipCount = 0;
    if (!proof && config.produce_proof()) proof = std::make_unique<ResolutionProof>(clauseArena);
}

bool CoreSMTSolver::okContinue() const { return !stop.load(std::memory_order_relaxed); }

lbool CoreSMTSolver::zeroLevelConflictHandler() {
    ok = false;
    return l_False;
}

// ---- variables ----

SatVar CoreSMTSolver::newVar(bool dvar) {
    // Variables are numbered densely, so every per-variable vector must grow by exactly one entry
    // here and litValues by two; the undo of NewVar shrinks them in the same way.
    SatVar const v = nVars();
    watches.init(mkLit(v, true));
    // Two watch lists per variable: for v = 3 there are 8 lists.
    watches.shrinkTo(2 * v + 2);
    varValues.push(l_Undef);
    litValues.push(l_Undef);
    litValues.push(l_Undef);
    varInfo.push(mkVarData(ClauseRef_Undef, 0));
    // Has to precede the heap insertion below, which reads activity[v] as the key.
    activity.push(randomInitialActivity ? drand(randomSeed) * 0.00001 : 0.0);
    seen.push(0);
    decision.push(0);
    // A variable is on the trail at most once, so this room is enough for a full assignment.
    trail.capacity(v + 1);
    if (dvar) {
        decision[v] = 1;
        decVars++;
        decisionHeap.insert(v);
    }
    polarity.push(1);
    declared.push(false);
    // Variables 0 and 1 (the terms true and false) are never undone.
    if (v >= 2) pushUndo(NewVar, static_cast<uint32_t>(v));
    return v;
}

void CoreSMTSolver::addVar(SatVar v) {
    TermMapper& tmap = theoryHandler.getTMap();
    if (v >= 0 && v < tmap.nVars() && tmap.varToTerm(v) != PTRef::Undef) {
        addVar_(v);
        return;
    }
    std::cerr << "; Warning: "
              << "Trying to add to SAT solver a variable not bound to any pterm. Ignoring the variable!" << std::endl;
}

void CoreSMTSolver::addVar_(SatVar v) {
    if (v < 0) throw ApiException("SAT variable must not be negative");
    // Gaps are filled: with 5 variables, adding number 7 creates 5, 6 and 7, all as decision
    // variables.
    if (v >= nVars()) {
        while (v >= nVars()) newVar(true);
        return;
    }
    // declareVarsToTheories may have switched the variable off; it becomes a decision variable
    // again and returns to the heap if it had left it.
    if (!decision[v]) {
        decision[v] = 1;
        decVars++;
    }
    if (!decisionHeap.inHeap(v)) decisionHeap.insert(v);
}

// ---- clauses ----

bool CoreSMTSolver::addOriginalClause_(vec<Lit>&& ps) {
    pair<unsigned int, unsigned int> refs{ClauseRef_Undef, ClauseRef_Undef};
    return addOriginalClause_(std::move(ps), refs);
}

// Returns false once the clause set is known to be unsatisfiable. With a proof, refs.first is the
// leaf as given and refs.second the simplified clause. Without one, refs.first stays undefined and
// refs.second is set only for stored clauses. A clause that is already true or a tautology is
// skipped with both undefined. The literals in ps are sorted and cut in place.
bool CoreSMTSolver::addOriginalClause_(vec<Lit>&& ps, pair<unsigned int, unsigned int>& refs) {
    refs.first = ClauseRef_Undef;
    refs.second = ClauseRef_Undef;
    if (!ok) return false;
    // Every variable of the clause becomes (again) a decision variable: one
    // that an earlier solve found unused may occur from now on.
    for (Lit p : ps) {
        if (var(p) < 0) throw ApiException("clause literal without a variable");
        addVar_(var(p));
    }
    // Literals false at a level above 0 hold only temporarily: the clause
    // must be judged against the level-0 assignment.
    if (decisionLevel() > 0) cancelUntil(0);

    // Sorting puts equal and opposite literals side by side, so comparing with the last kept
    // literal p is enough: a, b, b shrinks to a, b, while a, ~a, b is a tautology.
    sort(ps);
    vec<Lit> removed; // false literals, for the proof
    Lit p = Lit_Undef;
    int j = 0;
    for (int i = 0; i < ps.size(); i++) {
        Lit const l = ps[i];
        lbool const v = value(l);
        if (v == l_True || l == ~p) return true;
        if (v == l_False) {
            if (proof && (removed.size() == 0 || removed.last() != l)) removed.push(l);
            continue;
        }
        if (l == p) continue;
        ps[j++] = p = l;
    }
    ps.shrink(ps.size() - j);

    if (proof) {
        // The proof leaf must state the clause as it was given. For (a b c) with b false at level
        // 0, the leaf is (a c b), and a chain resolving on b derives the stored clause (a c).
        vec<Lit> leafLits;
        for (Lit l : ps) leafLits.push(l);
        for (Lit l : removed) leafLits.push(l);
        ClauseRef const leaf = clauseArena.alloc(leafLits, false);
        proof->newLeafClause(leaf, CLA_ORIG);
        refs.first = leaf;
        if (removed.size() > 0) {
            ClauseRef const stored = ps.size() > 0 ? clauseArena.alloc(ps, false) : ClauseRef_Undef;
            proof->beginChain(leaf);
            for (Lit l : removed) proof->addResolutionStep(reason(var(l)), var(l));
            proof->endChain(stored);
            // An empty result is a refutation at level 0; the leaf is kept so that setAssumptions
            // can derive it again after the assumptions change.
            if (stored == ClauseRef_Undef) levelZeroConflict = leaf;
            refs.second = stored;
        } else {
            refs.second = leaf;
        }
    }

    if (ps.size() == 0) {
        ok = false;
        return false;
    }
    if (ps.size() == 1) {
        // A unit is neither listed nor given an undo record. It lives only on the level-0 trail,
        // and popBacktrackPoint takes it back through the trail mark. Its clause serves as the
        // reason only for the proof.
        uncheckedEnqueue(ps[0], proof ? static_cast<ClauseRef>(refs.second) : ClauseRef_Undef);
        ok = propagate() == ClauseRef_Undef;
        return ok;
    }
    if (!proof) refs.second = clauseArena.alloc(ps, false);
    ClauseRef const cr = refs.second;
    clauses.push(cr);
    attachClause(cr);
    pushUndo(NewClause, cr);
    return true;
}

void CoreSMTSolver::attachClause(ClauseRef cr) {
    Clause const& c = clauseArena[cr];
    // A clause of fewer than two literals has nothing to watch; watching it
    // would read past its literals.
    if (c.size() < 2) throw InternalException("attachClause: clause of fewer than two literals");
    // A list is indexed by the negated literal, so the clause is found when one of its first two
    // literals becomes false. The other watched literal is stored alongside the reference.
    watches[~c[0]].push(Watcher(cr, c[1]));
    watches[~c[1]].push(Watcher(cr, c[0]));
    if (c.learnt())
        learntsLiterals += c.size();
    else
        clausesLiterals += c.size();
}

// Strict removal takes the two watchers out at once, in order. Otherwise the lists are only
// marked, and the stale watchers stay until the lists are cleaned. The literal counters drop in
// both cases.
void CoreSMTSolver::detachClause(ClauseRef cr, bool strict) {
    Clause const& c = clauseArena[cr];
    if (c.size() < 2) return;
    if (strict) {
        for (int k = 0; k < 2; k++) {
            vec<Watcher>& ws = watches[~c[k]];
            int i = 0;
            while (i < ws.size() && ws[i].cref != cr) i++;
            if (i < ws.size()) {
                for (; i + 1 < ws.size(); i++) ws[i] = ws[i + 1];
                ws.pop();
            }
        }
    } else {
        watches.smudge(~c[0]);
        watches.smudge(~c[1]);
    }
    if (c.learnt())
        learntsLiterals -= c.size();
    else
        clausesLiterals -= c.size();
}

void CoreSMTSolver::removeClause(ClauseRef cr) {
    detachClause(cr, false);
    Clause& c = clauseArena[cr];
    if (c.size() > 0) {
        SatVar const x = var(c[0]);
        // A literal can stay true after its reason clause is gone; clearing the reason prevents a
        // later reference to a removed clause.
        if (value(c[0]) == l_True && reason(x) == cr) varInfo[x].reason = ClauseRef_Undef;
    }
    c.mark(1);
    // Without a proof the memory is given back now. With one, derivations may still name the
    // clause, so it is queued unless the proof reports it as deleted.
    if (!proof) {
        clauseArena.free(cr);
    } else if (!proof->deleted(cr)) {
        pendingProofClauses.push(cr);
    }
}

bool CoreSMTSolver::satisfied(Clause const& c) const {
    for (int i = 0; i < c.size(); i++)
        if (value(c[i]) == l_True) return true;
    return false;
}

void CoreSMTSolver::removeSatisfied(vec<ClauseRef>& cs) {
    int j = 0;
    for (int i = 0; i < cs.size(); i++) {
        if (satisfied(clauseArena[cs[i]]))
            removeClause(cs[i]);
        else
            cs[j++] = cs[i];
    }
    cs.shrink(cs.size() - j);
}

// ---- assumptions and theory declarations ----

void CoreSMTSolver::setAssumptions(vec<Lit> const& assumps) {
    assumps.copyTo(assumptions);
    assumptionIndex.clear();
    // Only negative assumptions are indexed, and the ordinal counts just those: for a, ~b, ~c the
    // index maps b to 0 and c to 1. analyzeFinal consults this index for level-0 literals.
    int ordinal = 0;
    for (Lit a : assumptions)
        if (sign(a)) assumptionIndex.insert(var(a), ordinal++);
    if (proof) {
        proof->setCurrentAssumptionLiterals(assumptions.begin(), assumptions.end());
        // A refutation found at level 0 while the empty clause still had a
        // derivation over assumptions was dropped by the proof; that older
        // derivation may just have gone with its assumption, so the level-0
        // one is recorded again.
        if (!ok && levelZeroConflict != ClauseRef_Undef && !proof->hasDerivation(ClauseRef_Undef) &&
            proof->hasDerivation(levelZeroConflict))
            finalizeResolutionProof(levelZeroConflict);
    }
}

// Declares the theory atoms anew, starting from a cleared handler. Variables on the trail, in
// clauses or in removed clauses count as used; the flags keep each from being declared twice. Of
// the rest, terms that appear in uninterpreted functions are still declared, and the others stop
// being decision variables until addVar_ brings them back.
void CoreSMTSolver::declareVarsToTheories() {
    theoryHandler.clear();
    for (int v = 0; v < declared.size(); v++) declared[v] = false;
    Logic& logic = theoryHandler.getLogic();
    TermMapper const& tmap = theoryHandler.getTMap();
    // Variables made directly (without a term) are plain Boolean variables.
    auto termOf = [&tmap](SatVar v) { return v < tmap.nVars() ? tmap.varToTerm(v) : PTRef::Undef; };
    auto declare = [&](SatVar v) {
        if (declared[v]) return;
        declared[v] = true;
        PTRef const t = termOf(v);
        if (t != PTRef::Undef && logic.isTheoryTerm(t)) theoryHandler.declareAtom(t);
    };
    for (Lit p : trail) declare(var(p));
    for (ClauseRef cr : clauses) {
        Clause const& c = clauseArena[cr];
        for (int i = 0; i < c.size(); i++) declare(var(c[i]));
    }
    forEachRemovedClauseVar(declare);
    for (SatVar v = 0; v < nVars(); v++) {
        if (declared[v]) continue;
        PTRef const t = termOf(v);
        if (t != PTRef::Undef && logic.appearsInUF(t)) {
            theoryHandler.declareAtom(t);
        } else if (decision[v]) {
            // The heap entry may remain; only the flag and the count change, which is why addVar_
            // tests them separately from the heap.
            decision[v] = 0;
            decVars--;
        }
    }
}

// ---- backtrack points ----

void CoreSMTSolver::pushBacktrackPoint() {
    // The three marks form one frame and must be pushed and popped together.
    undoMarks.push(static_cast<uint64_t>(undoStack.size()));
    trailMarks.push(trail.size());
    okMarks.push(ok ? 1 : 0);
}

void CoreSMTSolver::popBacktrackPoint() {
    if (undoMarks.size() == 0 || trailMarks.size() == 0 || okMarks.size() == 0)
        throw ApiException("popBacktrackPoint without a matching pushBacktrackPoint");
    // This leaves only level-0 literals on the trail. Those above the mark came after the push,
    // and since cancelUntil(0) keeps them, the loop below undoes them by hand.
    cancelUntil(0);

    int const trailMark = trailMarks.last();
    trailMarks.pop();
    for (int i = trail.size() - 1; i >= trailMark; i--) {
        SatVar const x = var(trail[i]);
        clearValue(x);
        varInfo[x].reason = ClauseRef_Undef;
        if (decision[x] && !decisionHeap.inHeap(x)) decisionHeap.insert(x);
    }
    if (trail.size() > trailMark) trail.shrink(trail.size() - trailMark);
    // The head must not point past the shortened trail, or newly enqueued literals would be
    // skipped by propagation.
    propagationHead = trail.size();

    // Every learnt clause goes; the undo records of kept theory clauses
    // therefore need no action of their own (and may name clauses that clause
    // deletion has freed meanwhile).
    for (int i = learnts.size() - 1; i >= 0; i--) removeClause(learnts[i]);
    learnts.clear();

    uint64_t const undoMark = undoMarks.last();
    undoMarks.pop();
    int const nVarsBefore = nVars();
    while (static_cast<uint64_t>(undoStack.size()) > undoMark) {
        undo_stack_el const el = undoStack.last();
        undoStack.pop();
        switch (el.op) {
        case NewVar: {
            SatVar const v = static_cast<SatVar>(el.value);
            // Records come back in reverse order, so v is the last variable.
            if (v != nVars() - 1) throw InternalException("undo of a variable that is not the last one");
            // Must leave the heap before activity shrinks, because rekey reads the activity of
            // every entry.
            decisionHeap.remove(v);
            if (decision[v]) decVars--;
            varValues.pop();
            litValues.shrink(2);
            varInfo.pop();
            activity.pop();
            seen.pop();
            decision.pop();
            polarity.pop();
            declared.pop();
            break;
        }
        case NoOp:
            break;
        case NewClause: {
            // Found by value: split clauses are listed without undo records,
            // and simplification may have removed this clause already.
            ClauseRef const cr = el.value;
            int i = clauses.size() - 1;
            while (i >= 0 && clauses[i] != cr) i--;
            if (i >= 0) {
                // Later clauses move down one place, so the order of the remaining ones is kept.
                for (; i + 1 < clauses.size(); i++) clauses[i] = clauses[i + 1];
                clauses.pop();
                removeClause(cr);
            }
            break;
        }
        case NewLearnt:
            break;
        default:
            throw InternalException("unknown undo operation in CoreSMTSolver" + std::to_string(el.op));
        }
    }

    if (nVars() < nVarsBefore) {
        // Clauses that arrived without undo records (theory splits) may
        // mention undone variables: they go too.
        int const n = nVars();
        int j = 0;
        for (int i = 0; i < clauses.size(); i++) {
            Clause const& c = clauseArena[clauses[i]];
            bool stale = false;
            for (int k = 0; k < c.size() && !stale; k++) stale = var(c[k]) >= n;
            if (stale)
                removeClause(clauses[i]);
            else
                clauses[j++] = clauses[i];
        }
        clauses.shrink(clauses.size() - j);
        for (int i = assumptions.size() - 1; i >= 0; i--)
            if (var(assumptions[i]) >= n) {
                vec<Lit> kept;
                for (Lit a : assumptions)
                    if (var(a) < n) kept.push(a);
                // The filtered list goes through setAssumptions so that the index and the proof's
                // assumptions follow. One pass drops every undone variable, hence the break.
                setAssumptions(kept);
                break;
            }
        // Watchers of the removed clauses go first, then the lists of undone literals are cut off:
        // with n = 10, 20 lists remain.
        watches.cleanAll();
        watches.shrinkTo(2 * n);
        // The undone variables already left the heap with their records, as shrinkIndex requires.
        decisionHeap.shrinkIndex(n);
        if (longestTrail > trail.size()) longestTrail = trail.size();
    }

    // The theories follow the shortened trail only after all SAT-side undoing is done.
    theoryHandler.backtrack(trail.size());
    // A clause set that was unsatisfiable at the push stays so: the clause
    // that made it so may never have been stored.
    ok = okMarks.last() != 0;
    okMarks.pop();
    conflictFrame = 0;
}

void CoreSMTSolver::clearSearch() {
    // The assignments of level 0 survive this; only decisions and what followed from them are
    // undone.
    cancelUntil(0);
    theoryHandler.backtrack(-1);
}

void CoreSMTSolver::printResolutionProofSMT2(std::ostream& out) {
    // Proof logging has to be on, otherwise there is nothing to print and the call throws.
    if (!proof) throw InternalException("there is no proof of false");
    proof->printSMT2(out, *this, theoryHandler);
}

} // namespace tallisk
