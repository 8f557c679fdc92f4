// Unit propagation over two watched literals with blockers, and the
// backtracking operations of the search.
#include "sat/CoreSMTSolver.h"

#include "theory/THandler.h"

namespace tallisk {

namespace {
// Value tests on the raw codes: a defined value has code 0 (true) or 1
// (false), so a literal is true when the code equals its sign and false when
// it equals the sign flipped.
inline bool litTrue(vec<lbool> const& vals, Lit p) { return vals[var(p)].code() == static_cast<uint8_t>(sign(p)); }
inline bool litFalse(vec<lbool> const& vals, Lit p) { return vals[var(p)].code() == static_cast<uint8_t>(sign(p) ^ 1); }
} // namespace

ClauseRef CoreSMTSolver::propagate() {
    ClauseRef confl = ClauseRef_Undef;
    int numProps = 0;
    watches.cleanAll();

    while (propagationHead < trail.size()) {
        Lit const p = trail[propagationHead++];
        vec<Watcher>& ws = watches[p];
        numProps++;
        Lit const falseLit = ~p;
        Watcher* i = ws.begin();
        Watcher* j = i;
        Watcher* const end = ws.end();
        while (i != end) {
            Lit const blocker = i->blocker;
            if (litTrue(varValues, blocker)) {
                *j++ = *i++;
                continue;
            }
            ClauseRef const cr = i->cref;
            // The next watched clause is likely needed too: start loading it.
            if (i + 1 != end) __builtin_prefetch(clauseArena.lea((i + 1)->cref));
            Clause& c = clauseArena[cr];
            if (c[0] == falseLit) {
                c[0] = c[1];
                c[1] = falseLit;
            }
            i++;
            Lit const first = c[0];
            Watcher const w(cr, first);
            if (first != blocker && litTrue(varValues, first)) {
                *j++ = w;
                continue;
            }
            int const n = c.size();
            Lit* lits = c.begin();
            bool moved = false;
            for (int k = 2; k < n; k++) {
                if (!litFalse(varValues, lits[k])) {
                    lits[1] = lits[k];
                    lits[k] = falseLit;
                    watches[~lits[1]].push(w);
                    moved = true;
                    break;
                }
            }
            if (moved) continue;
            *j++ = w;
            if (litFalse(varValues, first)) {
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
        varValues[x] = l_Undef;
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
        varValues[x] = l_Undef;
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
        varValues[var(p)] = l_Undef;
        trail.pop();
        if (var(p) == v) break;
    }
    theoryHandler.backtrack(trail.size());
}

void CoreSMTSolver::cancelUntilVarTempDone() {
    tempCancelActive = false;
    for (int i = tempTrail.size() - 1; i >= 0; i--) {
        trail.push(tempTrail[i]);
        varValues[var(tempTrail[i])] = tempValues[i];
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
