// Unit propagation over two watched literals with blockers, and the
// backtracking operations of the search.
#include "sat/CoreSMTSolver.h"

#include "theory/THandler.h"

namespace tallisk {

namespace {
// Literal tests on the raw codes of the literal value table.
inline bool litTrue(lbool const* vals, Lit p) { return vals[toInt(p)].code() == l_True.code(); }
inline bool litFalse(lbool const* vals, Lit p) { return vals[toInt(p)].code() == l_False.code(); }
// How many watchers ahead of the one visited its clause is prefetched.
constexpr long prefetchAhead = 16;
} // namespace

ClauseRef CoreSMTSolver::propagate() {
    ClauseRef confl = ClauseRef_Undef;
    int numProps = 0;
    watches.cleanAll();
    // Assignments write the table's entries but never move it.
    lbool const* const vals = litValues.begin();

    while (propagationHead < trail.size()) {
        Lit const p = trail[propagationHead++];
        vec<Watcher>& ws = watches[p];
        numProps++;
        Lit const falseLit = ~p;
        Watcher* i = ws.begin();
        Watcher* j = i;
        Watcher* const end = ws.end();
        // Each clause is requested prefetchAhead watchers before its visit,
        // true blocker or not: a visit is mostly a wait for its clause
        // otherwise, and a test of the blocker there costs a branch that
        // fails half the time.
        while (i != end) {
            if (end - i > prefetchAhead) __builtin_prefetch(clauseArena.lea(i[prefetchAhead].cref));
            Lit const blocker = i->blocker;
            if (litTrue(vals, blocker)) {
                *j++ = *i++;
                continue;
            }
            ClauseRef const cr = i->cref;
            Clause& c = clauseArena[cr];
            Lit* const lits = c.begin();
            // ~p is one of the two watched literals and goes to position 1;
            // both are stored unconditionally, which spares a branch that
            // the hardware cannot predict.
            Lit const l0 = lits[0];
            Lit const first = l0 == falseLit ? lits[1] : l0;
            lits[0] = first;
            lits[1] = falseLit;
            i++;
            Watcher const w(cr, first);
            if (first != blocker && litTrue(vals, first)) {
                *j++ = w;
                continue;
            }
            // The first literal after the watched two that is not false
            // takes the watch.
            Lit* const litsEnd = lits + c.size();
            Lit* k = lits + 2;
            while (k != litsEnd && litFalse(vals, *k)) k++;
            if (k != litsEnd) {
                lits[1] = *k;
                *k = falseLit;
                watches[~lits[1]].push(w);
                continue;
            }
            *j++ = w;
            if (litFalse(vals, first)) {
                confl = cr;
                propagationHead = trail.size();
                while (i < end) *j++ = *i++;
                if (decisionLevel() == 0 && proof) finalizeResolutionProof(cr);
            } else {
                ClauseRef r = cr;
                if (decisionLevel() == 0 && proof) r = logUnitClauseDerivationAtLevelZero(cr);
                uncheckedEnqueue(first, r);
            }
        }
        ws.shrink(static_cast<int>(i - j));
    }
    propagations += static_cast<uint64_t>(numProps);
    simplifyPropagationBudget -= numProps;
    return confl;
}

void CoreSMTSolver::newDecisionLevel() {
    levelStarts.push(trail.size());
    levelStamps.resize(static_cast<std::size_t>(decisionLevel()) + 1, 0);
}

void CoreSMTSolver::cancelUntil(int lvl) {
    if (lvl < 0) lvl = 0;
    if (decisionLevel() <= lvl) return;
    digestSearch(0x5bd1e995u + static_cast<uint64_t>(lvl));
    if (trail.size() > longestTrail) {
        for (Lit p : trail) polarity[var(p)] = sign(p) ? 0 : 1;
        longestTrail = trail.size();
    }
    int const start = levelStarts[lvl];
    for (int c = trail.size() - 1; c >= start; c--) {
        SatVar const x = var(trail[c]);
        clearValue(x);
        if (decision[x] && !decisionHeap.inHeap(x)) decisionHeap.insert(x);
    }
    propagationHead = start;
    trail.shrink(trail.size() - start);
    levelStarts.shrink(levelStarts.size() - lvl);
    theoryHandler.backtrack(trail.size());
}

void CoreSMTSolver::cancelUntilVar(SatVar v) {
    int pos = trail.size() - 1;
    while (pos >= 0 && var(trail[pos]) != v) pos--;
    if (pos < 0) return; // v is not assigned: nothing to take back
    for (int c = trail.size() - 1; c >= pos; c--) {
        SatVar const x = var(trail[c]);
        clearValue(x);
        if (decision[x] && !decisionHeap.inHeap(x)) decisionHeap.insert(x);
    }
    trail.shrink(trail.size() - pos);
    propagationHead = trail.size();
    if (level(v) < decisionLevel()) {
        int const newLevel = trail.size() == 0 ? 0 : level(var(trail.last()));
        if (newLevel < levelStarts.size()) levelStarts.shrink(levelStarts.size() - newLevel);
    }
    theoryHandler.backtrack(trail.size());
}

void CoreSMTSolver::cancelUntilVarTempInit(SatVar v) {
    tempCancelActive = true;
    for (int c = trail.size() - 1; c >= 0; c--) {
        Lit const p = trail[c];
        tempTrail.push(p);
        tempValues.push(varValues[var(p)]);
        clearValue(var(p));
        trail.pop();
        if (var(p) == v) break;
    }
    theoryHandler.backtrack(trail.size());
}

void CoreSMTSolver::cancelUntilVarTempDone() {
    tempCancelActive = false;
    for (int i = tempTrail.size() - 1; i >= 0; i--) {
        Lit const p = tempTrail[i];
        trail.push(p);
        // p was true when it was lifted.
        varValues[var(p)] = tempValues[i];
        litValues[toInt(p)] = l_True;
        litValues[toInt(p) ^ 1] = l_False;
    }
    tempTrail.clear();
    tempValues.clear();
    if (!theoryHandler.assertLits(trail)) {
        // The restored trail was consistent before; a conflict here carries
        // no news for the analysis that asked, so it is fetched and dropped.
        tempConflictLits.clear();
        int maxLevel = 0;
        theoryHandler.getConflict(tempConflictLits, varInfo, maxLevel);
        tempConflictLits.clear();
    }
}

} // namespace tallisk
