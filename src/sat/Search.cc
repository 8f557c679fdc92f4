// The solve entry, the restart loop, one search interval with its theory
// calls, decisions, level-0 simplification, learnt-clause deletion and arena
// compaction.
#include "sat/CoreSMTSolver.h"

#include "cnf/TermMapper.h"
#include "foundation/Sort.h"
#include "proof/ResolutionProof.h"
#include "solver/model/ModelBuilder.h"
#include "terms/Logic.h"
#include "theory/THandler.h"

#include <climits>
#include <iostream>

namespace tallisk {

namespace {
// Deletion order of learnt clauses: clauses of more than two literals by
// increasing activity, binary clauses last.
struct reduceDB_lt {
    // Held by reference because the sort compares clause references, which mean nothing without
    // their arena.
    ClauseAllocator& ca;
    static float act(Clause const& c) { return c.learnt() ? c.activity() : 0.0f; }
    bool operator()(ClauseRef x, ClauseRef y) const {
        Clause const& a = ca[x];
        Clause const& b = ca[y];
        return a.size() > 2 && (b.size() == 2 || act(a) < act(b));
    }
};
} // namespace

// Resets the search, then runs search() under growing or Luby conflict limits until it answers. An
// l_Undef from search() is ambiguous, so the loop tests the stop flag, the budget and
// theoryIncomplete itself before it starts another interval.
lbool CoreSMTSolver::solve_() {
    // A previous answer may have left a full assignment behind; a search
    // under new assumptions must not start from it. The theory is cleared
    // below, so the whole trail is handed to it again.
    clearSearch();
    minimiseKeepsUndo = config.isOptionOn(SMTConfig::o_incremental);
    for (Lit a : assumptions) addVar_(var(a));
    declareVarsToTheories();

    if (config.getIntOption(SMTConfig::o_dump_only, 0) != 0) return l_Undef;
    randomSeed = config.random_seed();
    if (config.write_cnf_dump != 0) dumpCNF();

    model.clear();
    conflict.clear();
    // The test comes after model and conflict are emptied, so an early l_False leaves no results
    // of a previous solve behind.
    if (!ok) return l_False;

    learntLimit = nClauses() * learntLimitFactor;
    adjustConflictCountdown = adjustStart;
    adjustCount = static_cast<uint32_t>(adjustStart);

    int limit = restartFirst;
    double printPoint = restartFirst;
    if (verbose) {
        std::cerr << "; ============================[ Search Statistics ]==============================\n"
                     "; | Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n"
                     "; |           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n"
                     "; ===============================================================================\n";
    }
    // A dry run does all the setup above, then leaves at the first test of the loop with l_Undef.
    if (config.getIntOption(SMTConfig::o_dryrun, 0) != 0) stopRequested = true;

    theoryIncomplete = false;
    lbool status = l_Undef;
    while (status == l_Undef) {
        // An exhausted budget ends the solve; restarting would meet it again
        // at once, forever.
        if (!okContinue() || stopRequested || !withinBudget()) return l_Undef;
        if ((conflicts == 0 || static_cast<double>(conflicts) >= printPoint) &&
            config.getIntOption(SMTConfig::o_verbosity, 0) >= 1)
            printProgressLine();
        printPoint *= config.luby_restarts != 0 ? 2 : restartInc;
        status = search(limit);
        // A full assignment the theory left undecided: restarting would reach
        // it again, so the answer stays undefined.
        if (status == l_Undef && theoryIncomplete) break;
        limit = restartNextLimit(limit);
    }
    printSearchDigest();
    if (status == l_True) {
        // The values are copied because the assignment itself stays on the trail only until the
        // next solve_ clears it.
        model.growTo(nVars());
        for (int v = 0; v < nVars(); v++) model[v] = varValues[v];
    }
    return status;
}

int CoreSMTSolver::restartNextLimit(int previous) {
    if (config.luby_restarts == 0) {
        double const next = previous * restartInc;
        // The clamp comes before the cast, since converting a double beyond the range of int is
        // undefined.
        return next >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(next);
    }
    // The Luby sequence is built from its own past: when i + 1 is 2^k, a new peak 2^(k-1) appears,
    // otherwise an earlier entry is repeated. With k = 3, i = 6 repeats entry 6 - 4 = 2, while i =
    // 7 gives the peak 4 and raises the level to 4.
    int const i = ++lubyIndex;
    int const k = lubyLevel;
    uint32_t value;
    if (k < 32 && (int64_t(1) << k) == int64_t(i) + 1) {
        value = uint32_t(1) << (k - 1);
        lubyLevel++;
    } else {
        value = lubySequence[static_cast<std::size_t>(i - (int64_t(1) << (k - 1)))];
    }
    // Repeated values are stored too, as later steps look them up by position.
    lubySequence.push_back(value);
    int64_t const conflictsAllowed = static_cast<int64_t>(value) * lubyUnit;
    return conflictsAllowed > INT_MAX ? INT_MAX : static_cast<int>(conflictsAllowed);
}

// Expects the search to be backtracked already, so that learnt[0] is unassigned and can be
// enqueued as the clause's consequence.
void CoreSMTSolver::learnAndEnqueue(vec<Lit>& learnt) {
    digestClause(learnt);
    // A unit clause never enters learnts or the watch lists; its literal simply goes on the trail.
    // With a proof it still gets an arena clause, because the proof chain needs a reference to end
    // in and the literal a reason to point to.
    if (learnt.size() == 1) {
        ClauseRef r = ClauseRef_Undef;
        if (proof) {
            r = clauseArena.alloc(learnt, false);
            proof->endChain(r);
        }
        uncheckedEnqueue(learnt[0], r);
        return;
    }
    ClauseRef const cr = clauseArena.alloc(learnt, true);
    // reduceDB reads this value later: a clause with glue of at most 3 is kept whatever its
    // activity.
    clauseArena[cr].setGlue(computeGlue(learnt));
    if (proof) proof->endChain(cr);
    learnts.push(cr);
    attachClause(cr);
    claBumpActivity(clauseArena[cr]);
    uncheckedEnqueue(learnt[0], cr);
}

// Each pass propagates to a fixpoint first, and a conflict restarts the pass after learning. Only
// without a conflict does it go on to the limits, the theory, the assumptions and at last a
// decision, so a decision is never made on top of pending propagation.
lbool CoreSMTSolver::search(int nofConflicts) {
    int conflictC = 0;
    int btlevel = 0;
    if (checkTheory(false, conflictC) == -1) return zeroLevelConflictHandler();

    for (;;) {
        if (!okContinue()) {
            cancelUntil(0);
            notifyEnd();
            return l_Undef;
        }
        ClauseRef const confl = propagate();
        runPeriodic();

        if (confl != ClauseRef_Undef) {
            // Polarity alternates between long normal stretches and short inverted ones: after
            // switching the inversion on, the next switch is due a tenth of phaseWindow later,
            // after switching it off a full window later.
            if (conflicts > nextPhaseSwitch) {
                flipPolarity = !flipPolarity;
                nextPhaseSwitch += flipPolarity ? phaseWindow / 10 : phaseWindow;
            }
            if (verbose && conflicts % 1000 == 999) printConflictLine();
            conflictC++;
            conflicts++;
            digestCheckpoint();
            // At level 0 there is no decision to take back, so the conflict refutes the problem
            // itself.
            if (decisionLevel() == 0) return zeroLevelConflictHandler();

            learntScratch.clear();
            // The analysis needs the trail as it was at the conflict, so backtracking waits for
            // it; the learnt literal is enqueued only after backtracking has freed its variable.
            // The next pass propagates it.
            analyze(confl, learntScratch, btlevel);
            cancelUntil(btlevel);
            learnAndEnqueue(learntScratch);
            varDecayActivity();
            claDecayActivity();
            learntSizeAdjust();
            continue;
        }

        // A negative limit means no conflict limit. The test sits behind the conflict branch, so a
        // clause just learnt is propagated before the interval ends.
        if ((nofConflicts >= 0 && conflictC >= nofConflicts) || !withinBudget()) {
            cancelUntil(0);
            return l_Undef;
        }
        if (decisionLevel() == 0 && !simplify()) return zeroLevelConflictHandler();
        if (nextReduce >= 0 && learnts.size() >= nextReduce) {
            reduceDB();
            nextReduce = static_cast<int>(nextReduce * reduceFactor);
        }

        int const res = checkTheory(false, conflictC);
        if (res == -1) return zeroLevelConflictHandler();
        // A result of 0 sends control back to propagate before anything is decided.
        if (res == 0) continue;

        Lit next = Lit_Undef;
        // Assumption i owns decision level i + 1, so the current level is also the index of the
        // next assumption. Backtracking below some assumptions therefore makes this loop place
        // them again.
        while (decisionLevel() < assumptions.size()) {
            Lit const a = assumptions[decisionLevel()];
            lbool const va = value(a);
            if (va == l_True) {
                // An assumption that already holds still gets a level of its own, though an empty
                // one. If the first of three assumptions implies the second, level 2 is empty and
                // assumptions[2] is next; without that level the index would stay on the second
                // forever.
                newDecisionLevel();
            } else if (va == l_False) {
                // ~a is the literal that holds, and its derivation is traced into conflict;
                // setConflictFrame reads that result, so it must come second.
                analyzeFinal(~a, conflict);
                setConflictFrame();
                return zeroLevelConflictHandler();
            } else {
                next = a;
                break;
            }
        }

        int const nc = notifyConsistency();
        if (nc == 1) return l_Undef;
        if (nc == 2) continue;
        if (nc == 0) cancelUntil(0);

        if (next == Lit_Undef) {
            next = pickBranchLit();
            if (next == Lit_Undef) {
                // Nothing is left to decide, so the theory gets its complete check, which is
                // reserved for this point. It may leave a variable open, hence the second pick;
                // only when that fails too, and the theory was not incomplete, is the answer
                // l_True.
                int const r = checkTheory(true, conflictC);
                if (r == 0) continue;
                if (r == -1) return zeroLevelConflictHandler();
                next = pickBranchLit();
                if (next == Lit_Undef) return theoryIncomplete ? l_Undef : l_True;
            }
            decisions++;
        }
        digestSearch(static_cast<uint32_t>(toInt(next)));
        // The level must be opened first: it records the current trail length as its start, so the
        // literal enqueued next becomes the first one that backtracking over this level removes.
        newDecisionLevel();
        uncheckedEnqueue(next, ClauseRef_Undef);
    }
}

#ifdef TALLISK_SEARCH_DIGEST
void CoreSMTSolver::printSearchDigest() const {
    std::cerr << "; search digest " << std::hex << searchDigest << std::dec << " conflicts " << conflicts
              << " decisions " << decisions << " propagations " << propagations << "\n";
}
#endif

// The frame is one more than the highest assumption index among the positive literals of conflict:
// indices 0 and 3 give 4. When no literal qualifies it is 1, so it is never 0.
void CoreSMTSolver::setConflictFrame() {
    int frame = 0;
    for (Lit q : conflict)
        if (!sign(q) && assumptionIndex.has(var(q)) && assumptionIndex[var(q)] + 1 > frame)
            frame = assumptionIndex[var(q)] + 1;
    conflictFrame = frame > 0 ? frame : 1;
}

// ---- decisions ----

bool CoreSMTSolver::branchLitRandom() { return drand(randomSeed) < randomVarFreq && !decisionHeap.empty(); }

SatVar CoreSMTSolver::doRandomDecision() {
    if (!branchLitRandom()) return var_Undef;
    // The variable is read without leaving the heap, so it may already be assigned; pickBranchLit
    // checks that. The heap is non-empty here, as branchLitRandom requires it.
    return decisionHeap[irand(randomSeed, decisionHeap.size())];
}

// Assigned variables met on the way are dropped from the heap for good as far as this method goes;
// cancelUntil puts decision variables back when it unassigns them.
SatVar CoreSMTSolver::doActivityDecision() {
    while (!decisionHeap.empty()) {
        SatVar const v = decisionHeap.removeTop();
        if (value(v) == l_Undef && decision[v]) return v;
    }
    return var_Undef;
}

Lit CoreSMTSolver::choosePolarity(SatVar v) {
    if (config.ask_theory_for_phase != 0 && theoryHandler.isTheoryAtom(v)) {
        lbool const s = theoryHandler.getSolverHandler().getPolaritySuggestion(theoryHandler.varToTerm(v));
        if (s == l_True) return mkLit(v, false);
        if (s == l_False) return mkLit(v, true);
    }
    // The second argument of mkLit asks for negation. A stored polarity of 1 means the variable
    // was last saved as true, so without flipPolarity it gives the positive literal, and with it
    // the negated one.
    return mkLit(v, flipPolarity == (polarity[v] != 0));
}

Lit CoreSMTSolver::pickBranchLit() {
    SatVar next = doRandomDecision();
    // The var_Undef test must come first, since the other two use next as an index.
    if (next == var_Undef || value(next) != l_Undef || !decision[next]) next = doActivityDecision();
    if (next == var_Undef) return Lit_Undef;
    return choosePolarity(next);
}

// ---- level-0 simplification and clause deletion ----

bool CoreSMTSolver::simplify() {
    if (!ok || propagate() != ClauseRef_Undef) {
        // Clearing ok is lasting: later calls of solve_ return l_False before searching.
        ok = false;
        return false;
    }
    // A sweep pays only when level 0 has gained literals and enough propagation has passed:
    // propagate lowers the budget by one per literal handled, and each sweep refills it with the
    // total number of clause literals.
    if (trail.size() == simplifiedAtAssigns || simplifyPropagationBudget > 0) return true;
    removeSatisfied(learnts);
    // While a backtrack point is open, level-0 literals above its mark can
    // be taken back, so original clauses they satisfy must stay.
    if (pruneSatisfied && trailMarks.size() == 0) removeSatisfied(clauses);
    checkGarbage();
    decisionHeap.filter([this](SatVar v) { return value(v) != l_Undef || !decision[v]; });
    simplifiedAtAssigns = trail.size();
    simplifyPropagationBudget = clausesLiterals + learntsLiterals;
    return true;
}

// Sorting puts the least valuable clauses first, so deletion works from the front. Each low-glue
// clause kept also moves the cut-off forward: of 10 clauses with low glue in the first two places,
// only the one at index 2 can go, since 3 + 2 reaches half.
void CoreSMTSolver::reduceDB() {
    sort(learnts, reduceDB_lt{clauseArena});
    int const half = learnts.size() / 2;
    int g = 0;
    int j = 0;
    for (int i = 0; i < learnts.size(); i++) {
        ClauseRef const cr = learnts[i];
        Clause const& c = clauseArena[cr];
        if (c.glue() <= 3) {
            g++;
            learnts[j++] = cr;
            continue;
        }
        // A clause that is the reason of its first literal must stay, or conflict analysis would
        // follow a reference to a removed clause. Testing position 0 is enough because propagate
        // moves the implied literal there.
        bool const locked = c.size() > 0 && value(c[0]) == l_True && reason(var(c[0])) == cr;
        if (locked || i + g >= half)
            learnts[j++] = cr;
        else
            removeClause(cr);
    }
    learnts.shrink(learnts.size() - j);
    if (!proof)
        checkGarbage();
    else
        offerPendingProofClauses();
}

void CoreSMTSolver::offerPendingProofClauses() {
    int j = 0;
    // Clauses the proof does not delete yet stay in the list and are offered again next time.
    for (int i = 0; i < pendingProofClauses.size(); i++)
        if (!proof->deleted(pendingProofClauses[i])) pendingProofClauses[j++] = pendingProofClauses[i];
    pendingProofClauses.shrink(pendingProofClauses.size() - j);
}

void CoreSMTSolver::checkGarbage() {
    if (proof) return;
    if (static_cast<double>(clauseArena.wasted()) > static_cast<double>(clauseArena.size()) * garbageFrac)
        garbageCollect();
}

void CoreSMTSolver::garbageCollect() {
    // The proof names clauses by their offsets: never compact under it.
    if (proof) return;
    // Sized for the live part only, as wasted words are not copied.
    ClauseAllocator to(clauseArena.size() - clauseArena.wasted());
    relocAll(to);
    to.moveTo(clauseArena);
}

// Every holder of a clause reference has to be visited here while the old arena still exists.
// Several holders share a clause: the first visit copies it, and later ones pick up its new place.
void CoreSMTSolver::relocAll(ClauseAllocator& to) {
    watches.cleanAll();
    for (SatVar v = 0; v < nVars(); v++)
        for (int s = 0; s < 2; s++) {
            vec<Watcher>& ws = watches[mkLit(v, s != 0)];
            for (int j = 0; j < ws.size(); j++) clauseArena.reloc(ws[j].cref, to);
        }
    // Every real reason on the trail is moved: a reference left behind would
    // name a word of the old arena.
    for (Lit p : trail) {
        SatVar const v = var(p);
        if (isRealClause(varInfo[v].reason)) clauseArena.reloc(varInfo[v].reason, to);
    }
    for (ClauseRef& cr : learnts) clauseArena.reloc(cr, to);
    for (ClauseRef& cr : clauses) clauseArena.reloc(cr, to);
    // Undo records follow their clauses; a record whose clause is gone
    // (nothing moved it) has nothing left to undo.
    for (undo_stack_el& el : undoStack) {
        if (el.op != NewClause && el.op != NewLearnt) continue;
        // This still reads the old arena, and has to follow all the moves above, since only then
        // does an unmoved clause count as gone.
        Clause const& c = clauseArena[el.value];
        if (c.reloced())
            el.value = c.relocation();
        else
            el = undo_stack_el(NoOp, 0);
    }
    // Temporary explanation clauses are referenced only as reasons (moved
    // above when on the trail).
    tmpReasonClauses.clear();
    tmpTheoryClauses.clear();
}

// Assigned variables can be left out, because cancelUntil inserts them once they lose their value.
void CoreSMTSolver::rebuildOrderHeap() {
    vec<int> vs;
    for (SatVar v = 0; v < nVars(); v++)
        if (decision[v] && value(v) == l_Undef) vs.push(v);
    decisionHeap.build(vs);
}

void CoreSMTSolver::fillBooleanVars(ModelBuilder& modelBuilder) {
    Logic& logic = theoryHandler.getLogic();
    TermMapper const& tmap = theoryHandler.getTMap();
    // The bound is the size of model, which solve_ fills only for l_True, so after other answers
    // nothing is added.
    for (SatVar v = 0; v < model.size(); v++) {
        if (v >= tmap.nVars()) break;
        PTRef const term = tmap.varToTerm(v);
        // A value already in the builder wins over the one from the search.
        if (term == PTRef::Undef || modelBuilder.hasVarValue(term)) continue;
        lbool const val = model[v];
        // A variable left undefined in the model gets the default value of the Boolean sort.
        PTRef const value = val == l_True    ? logic.getTerm_true()
                            : val == l_False ? logic.getTerm_false()
                                             : logic.getDefaultValuePTRef(logic.getSort_bool());
        modelBuilder.addVarValue(term, value);
    }
}

} // namespace tallisk
