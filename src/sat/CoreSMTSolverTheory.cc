// The theory calls of the search: checkTheory and its reactions.
//
// Results of a theory step: -1 unsatisfiable (conflict at level 0), 0 new
// information (propagate again), 1 nothing new, and, from
// handleNewSplitClauses only, the largest int when every split clause was
// already satisfied (taken like 1).

#include "proof/ResolutionProof.h"
#include "sat/CoreSMTSolver.h"
#include "theory/THandler.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace tallisk {

namespace {

constexpr int allSplitsSatisfied = std::numeric_limits<int>::max();

// Drops repeated literals, keeping first occurrences in order. Returns false
// for a tautology (a literal together with its negation).
bool normaliseSplitClause(vec<Lit>& c) {
    if (c.size() < 2) return true;
    vec<Lit> sorted;
    c.copyTo(sorted);
    std::sort(sorted.begin(), sorted.end());
    bool repeats = false;
    for (int i = 1; i < sorted.size(); i++) {
        if (sorted[i] == sorted[i - 1])
            repeats = true;
        else if (sorted[i] == ~sorted[i - 1])
            return false;
    }
    if (!repeats) return true;
    std::unordered_set<int> kept;
    int j = 0;
    for (int i = 0; i < c.size(); i++)
        if (kept.insert(toInt(c[i])).second) c[j++] = c[i];
    c.shrink(c.size() - j);
    return true;
}

} // namespace

int CoreSMTSolver::checkTheory(bool complete, int& conflictC) {
    if (!complete && checkSkipLimit > static_cast<double>(checkSkipCount) + config.cheap_check_skip_base) {
        checkSkipCount++;
        return 1;
    }
    checkSkipCount = 0;
    if (complete) theoryIncomplete = false;
    if (!theoryHandler.assertLits(trail)) {
        conflicts++;
        conflictC++;
        digestCheckpoint();
        return handleUnsat();
    }
    switch (theoryHandler.check(complete)) {
    case TheoryCheckResult::Consistent:
        return handleSat();
    case TheoryCheckResult::Conflict:
        conflicts++;
        conflictC++;
        digestCheckpoint();
        return handleUnsat();
    default:
        // Undecided: a complete check that hands out no split clauses leaves
        // the assignment unconfirmed, so a full assignment is no model.
        if (complete) {
            std::vector<vec<Lit>> splits = theoryHandler.getNewSplits();
            if (!splits.empty()) return handleNewSplitClauses(splits);
            theoryIncomplete = true;
        }
        return 1;
    }
}

void CoreSMTSolver::deduceTheory(vec<LitLev>& deds) {
    for (Lit l = theoryHandler.getDeduction(); l != Lit_Undef; l = theoryHandler.getDeduction()) {
        // A variable the search does not know yet has no value to test; such
        // a deduction is dropped like an assigned one.
        if (var(l) < nVars() && value(var(l)) == l_Undef) deds.push(LitLev{l, decisionLevel()});
    }
}

int CoreSMTSolver::handleSat() {
    checkSkipLimit *= config.cheap_check_skip_growth;
    std::vector<vec<Lit>> splits = theoryHandler.getNewSplits();
    if (!splits.empty()) return handleNewSplitClauses(splits);

    vec<LitLev>& deds = deductionScratch;
    deds.clear();
    deduceTheory(deds);
    if (deds.size() == 0) {
        checkSkipLimit *= config.cheap_check_skip_growth;
        return 1;
    }
    for (LitLev const& d : deds) {
        Lit const l = d.l;
        // Two solvers may deduce the same variable: enqueue it once. An
        // opposite second deduction is left to the next theory check, which
        // sees the conflict.
        if (value(var(l)) != l_Undef) continue;
        ClauseRef reason = ClauseRef_Lazy;
        if (decisionLevel() == 0 && proof) {
            // At level 0 the proof needs the explanation now: a theory leaf
            // resolved with the level-0 reasons down to the unit [l].
            vec<Lit> lits;
            theoryHandler.getReason(l, lits);
            ClauseRef const a = clauseArena.alloc(lits, false);
            proof->newLeafClause(a, CLA_THEORY);
            vec<Lit> unit{l};
            ClauseRef const u = clauseArena.alloc(unit, false);
            proof->beginChain(a);
            for (Lit t : lits)
                if (t != l) proof->addResolutionStep(varInfo[var(t)].reason, var(t));
            proof->endChain(u);
            varInfo[var(l)].reason = u;
            reason = u;
        }
        uncheckedEnqueue(l, reason);
    }
    return 0;
}

int CoreSMTSolver::handleUnsat() {
    checkSkipLimit = config.cheap_check_skip_base;
    if (!proof && decisionLevel() == 0) return -1;

    vec<Lit> conflictLits;
    int maxLevel = 0;
    theoryHandler.getConflict(conflictLits, varInfo, maxLevel);
    cancelUntil(maxLevel);

    if (decisionLevel() == 0) {
        if (proof) {
            bool const asLearnt = config.theory_clauses_as_learnt != 0;
            ClauseRef const cr = clauseArena.alloc(conflictLits, asLearnt);
            if (asLearnt) clauseArena[cr].setGlue(computeGlue(conflictLits));
            proof->newLeafClause(cr, CLA_THEORY);
            finalizeResolutionProof(cr);
        }
        return -1;
    }

    int const n = conflictLits.size();
    bool const temporary = n == 1 || n > config.theory_clause_size_limit;
    ClauseRef c;
    if (temporary) {
        c = clauseArena.alloc(conflictLits, false);
    } else {
        // A kept clause is watched: its two highest-level literals go first,
        // so the watches are the last literals to be unassigned.
        for (int pos = 0; pos < 2; pos++) {
            int best = pos;
            for (int i = pos + 1; i < n; i++)
                if (level(var(conflictLits[i])) > level(var(conflictLits[best]))) best = i;
            std::swap(conflictLits[pos], conflictLits[best]);
        }
        bool const asLearnt = config.theory_clauses_as_learnt != 0;
        c = clauseArena.alloc(conflictLits, asLearnt);
        if (asLearnt) clauseArena[c].setGlue(computeGlue(conflictLits));
        learnts.push(c);
        attachClause(c);
        if (asLearnt) claBumpActivity(clauseArena[c]);
    }
    if (proof) proof->newLeafClause(c, CLA_THEORY);

    vec<Lit> learnt;
    int btlevel = 0;
    analyze(c, learnt, btlevel);
    digestClause(conflictLits);
    digestClause(learnt);
    if (!proof && temporary && n > config.theory_clause_size_limit) clauseArena.free(c);
    cancelUntil(btlevel);

    ClauseRef reason = ClauseRef_Undef;
    if (learnt.size() == 1) {
        if (proof) {
            reason = clauseArena.alloc(learnt, false);
            proof->endChain(reason);
        }
    } else {
        learntTwoPlusCount++;
        learntTwoPlusLiterals += static_cast<uint64_t>(learnt.size());
        reason = clauseArena.alloc(learnt, true);
        clauseArena[reason].setGlue(computeGlue(learnt));
        if (proof) proof->endChain(reason);
        learnts.push(reason);
        pushUndo(NewLearnt, reason);
        attachClause(reason);
        claBumpActivity(clauseArena[reason]);
    }
    uncheckedEnqueue(learnt[0], reason);
    varDecayActivity();
    claDecayActivity();
    return 0;
}

int CoreSMTSolver::handleNewSplitClauses(std::vector<vec<Lit>>& splits) {
    {
        // Pending deductions are stale once clauses change the trail.
        vec<LitLev> drained;
        deduceTheory(drained);
    }

    // Clauses go in order of their level, so that a backjump for one clause
    // does not undo what an earlier one enqueued.
    auto recordedLevel = [this](Lit l) { return var(l) < varInfo.size() ? varInfo[var(l)].level : 0; };
    std::vector<int> clauseLevel(splits.size(), 0);
    for (std::size_t i = 0; i < splits.size(); i++)
        for (Lit l : splits[i]) clauseLevel[i] = std::max(clauseLevel[i], recordedLevel(l));
    std::vector<std::size_t> order(splits.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&clauseLevel](std::size_t a, std::size_t b) { return clauseLevel[a] < clauseLevel[b]; });

    // Watch preference: true literals (lowest level first), then unassigned
    // ones, then false ones (highest level first). Watching the best two keeps
    // the watch invariant for a clause that arrives out of order.
    auto rank = [this](Lit l) {
        lbool const v = value(l);
        if (v == l_True) return level(var(l));
        if (v == l_Undef) return std::numeric_limits<int>::max() / 2;
        return std::numeric_limits<int>::max() - level(var(l));
    };
    auto placeWatches = [&rank](vec<Lit>& c) {
        for (int pos = 0; pos < 2 && pos < c.size(); pos++) {
            int best = pos;
            for (int i = pos + 1; i < c.size(); i++)
                if (rank(c[i]) < rank(c[best])) best = i;
            std::swap(c[pos], c[best]);
        }
    };
    auto storeAttached = [this](vec<Lit> const& c) {
        ClauseRef const cr = clauseArena.alloc(c, false);
        attachClause(cr);
        clauses.push(cr);
        if (proof) proof->newLeafClause(cr, CLA_SPLIT);
        return cr;
    };

    int result = allSplitsSatisfied;
    for (std::size_t idx : order) {
        vec<Lit>& c = splits[idx];
        for (Lit l : c) addVar_(var(l));
        if (!normaliseSplitClause(c)) continue; // valid: nothing to learn

        int const k = c.size();
        int nTrue = 0;
        int nUndef = 0;
        int maxFalse = -1;     // highest level among the false literals
        int secondFalse = -1;  // the second highest (equal when tied)
        int trueLevelMin = -1; // lowest level of a true literal
        for (Lit l : c) {
            lbool const v = value(l);
            if (v == l_True) {
                nTrue++;
                if (trueLevelMin < 0 || level(var(l)) < trueLevelMin) trueLevelMin = level(var(l));
            } else if (v == l_Undef) {
                nUndef++;
            } else {
                int const lv = level(var(l));
                if (lv > maxFalse) {
                    secondFalse = maxFalse;
                    maxFalse = lv;
                } else if (lv > secondFalse) {
                    secondFalse = lv;
                }
            }
        }

        if (k == 0) {
            // The empty clause: nothing can satisfy it.
            cancelUntil(0);
            if (proof) {
                ClauseRef const cr = clauseArena.alloc(c, false);
                proof->newLeafClause(cr, CLA_SPLIT);
                finalizeResolutionProof(cr);
            }
            return -1;
        }

        if (nTrue > 0) {
            if (k >= 2) {
                placeWatches(c);
                storeAttached(c);
                continue;
            }
            if (trueLevelMin == 0) {
                // A unit that holds for good; the proof may still keep it.
                if (proof) proof->newLeafClause(clauseArena.alloc(c, false), CLA_SPLIT);
                continue;
            }
            // A unit true above level 0 would be lost on backtracking: it
            // becomes a level-0 unit below.
            cancelUntil(0);
        } else if (nUndef == 0) {
            // Every literal is false: a conflict.
            if (maxFalse == 0) {
                cancelUntil(0);
                if (proof) {
                    ClauseRef const cr = clauseArena.alloc(c, false);
                    proof->newLeafClause(cr, CLA_SPLIT);
                    finalizeResolutionProof(cr);
                }
                return -1;
            }
            if (k >= 2 && secondFalse == maxFalse) {
                // Two literals share the top level: jump below it, leaving at
                // least two of them unassigned.
                cancelUntil(maxFalse - 1);
                placeWatches(c);
                storeAttached(c);
                result = 0;
                continue;
            }
            // Jumping to the second level makes the clause unit.
            cancelUntil(k >= 2 ? secondFalse : 0);
        } else if (nUndef >= 2) {
            placeWatches(c);
            storeAttached(c);
            if (result != 0) result = 1;
            continue;
        }

        // Unit case: exactly one unassigned literal, the others false.
        int m = 0;
        for (Lit l : c)
            if (value(l) == l_False) m = std::max(m, level(var(l)));
        if (decisionLevel() > m) cancelUntil(m);
        placeWatches(c);
        Lit const unit = c[0];
        result = 0;
        if (decisionLevel() == 0 && !proof) {
            uncheckedEnqueue(unit, ClauseRef_Undef);
            continue;
        }
        ClauseRef reason;
        if (k >= 2) {
            reason = storeAttached(c);
        } else {
            // A single literal cannot be watched; at level 0 it needs no watch.
            reason = clauseArena.alloc(c, false);
            proof->newLeafClause(reason, CLA_SPLIT);
        }
        if (decisionLevel() == 0) reason = logUnitClauseDerivationAtLevelZero(reason);
        // Enqueued at once, so later clauses see it; a later backjump below
        // this level also unassigns its watched false literal.
        uncheckedEnqueue(unit, reason);
    }
    return result;
}

} // namespace tallisk
