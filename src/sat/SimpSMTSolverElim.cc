// The preprocessing of the simplifying search, all at decision level 0:
// gathering touched clauses, backward subsumption with self-subsuming
// resolution, asymmetric branching, and variable elimination by clause
// distribution.
#include "sat/SimpSMTSolver.h"

#include <cstdio>

namespace tallisk {

// Works in rounds until no clause is touched, no top-level literal is unprocessed and the heap is
// empty. A round first uses the queued clauses and new units to shrink the clause set, then tries
// variables in heap order. A false result from a step means a contradiction at level 0, so ok is
// cleared before the cleanup code runs.
bool SimpSMTSolver::eliminate(bool turnOffElim) {
    if (!simplify()) return false;
    if (!simplificationOn) return true;

    while (touchedCount > 0 || trailSubsumedUpTo < trail.size() || !eliminationHeap.empty()) {
        gatherTouchedClauses();

        if ((!subsumptionQueue.empty() || trailSubsumedUpTo < trail.size()) && !backwardSubsumptionCheck(true)) {
            ok = false;
            goto cleanup;
        }

        while (!eliminationHeap.empty()) {
            SatVar const v = eliminationHeap.removeTop();
            // A variable can be eliminated or assigned while it waits in the heap, so its state is
            // tested again on removal.
            if (eliminatedVars[v] != 0 || value(v) != l_Undef) continue;

            if (useAsymmetricBranching) {
                char const wasFrozen = frozenVars[v];
                frozenVars[v] = 1;
                if (!asymmVar(v)) {
                    ok = false;
                    goto cleanup;
                }
                // The saved flag goes back, not 0, so a variable that was frozen beforehand stays
                // frozen.
                frozenVars[v] = wasFrozen;
            }

            // Variables first seen in split clauses or frozen after their
            // clauses arrived are caught here as well.
            if (useElimination && value(v) == l_Undef && !isProtected(v) && !eliminateVar(v)) {
                ok = false;
                goto cleanup;
            }

            // Between two variables this loop holds no clause reference, so moving the arena here
            // leaves nothing stale in it.
            if (!proof && clauseArena.wasted() > clauseArena.size() * simpGarbageFraction) garbageCollect();
        }
    }

cleanup:
    if (turnOffElim) {
        touched.clear(true);
        occurrences.clear(true);
        occurrenceCounts.clear(true);
        eliminationHeap.clear(true);
        subsumptionQueue.clear(true);
        touchedCount = 0;
        simplificationOn = false;
        pruneSatisfied = true;
        // With the flag off, a new clause that is not learnt takes one word less: three literals
        // need 1 + 3 = 4 words instead of 5.
        clauseArena.keepAbstractions = false;
        rebuildOrderHeap();
        garbageCollect();
    } else {
        cleanUpClauses();
        if (!proof && clauseArena.wasted() > clauseArena.size() * garbageFrac) garbageCollect();
    }
    return ok;
}

// Mark 2 means "already queued" here. Marking the waiting clauses first, then those found through
// touched variables, keeps a clause with several touched variables from being queued twice.
void SimpSMTSolver::gatherTouchedClauses() {
    if (touchedCount == 0) return;
    for (int i = 0; i < subsumptionQueue.size(); i++) {
        Clause& c = clauseArena[subsumptionQueue[i]];
        if (c.mark() == 0) c.mark(2);
    }
    for (SatVar v = 0; v < touched.size(); v++) {
        if (touched[v] == 0) continue;
        vec<ClauseRef> const& cs = occurrences.lookup(v);
        for (ClauseRef cr : cs) {
            Clause& c = clauseArena[cr];
            if (c.mark() == 0) {
                subsumptionQueue.insert(cr);
                c.mark(2);
            }
        }
        touched[v] = 0;
    }
    // The marks must return to 0 before subsumption starts, because backwardSubsumptionCheck skips
    // a clause with a nonzero mark. Deleted clauses keep mark 1.
    for (int i = 0; i < subsumptionQueue.size(); i++) {
        Clause& c = clauseArena[subsumptionQueue[i]];
        if (c.mark() == 2) c.mark(0);
    }
    touchedCount = 0;
}

// Takes queued clauses one by one and uses them to remove or shorten others, until the queue and
// the unprocessed trail are both used up. strengthenClause can add to either, so the loop
// condition checks both again. Returns false when strengthening leads to a top-level conflict.
bool SimpSMTSolver::backwardSubsumptionCheck(bool verbose) {
    int progress = 0;
    int subsumed = 0;
    int deletedLiterals = 0;
    bool const talk = verbose && config.getIntOption(SMTConfig::o_verbosity, 0) >= 10;

    while (!subsumptionQueue.empty() || trailSubsumedUpTo < trail.size()) {
        if (subsumptionQueue.empty()) {
            // Top-level literals subsume (and strengthen) through the scratch unit.
            Clause& u = clauseArena[scratchUnitClause];
            // The scratch clause is rewritten only when the queue is empty, so an earlier unit
            // cannot still be waiting in it. Its abstraction must follow the new literal, or
            // subsumes would filter by the old variable.
            u[0] = trail[trailSubsumedUpTo++];
            u.calcAbstraction();
            subsumptionQueue.insert(scratchUnitClause);
        }

        ClauseRef const cr = subsumptionQueue.peek();
        subsumptionQueue.pop();
        if (clauseArena[cr].mark() != 0) continue;

        if (talk && progress++ % 1000 == 0)
            std::printf("; Subsumption left: %10d (%10d subsumed, %10d deleted literals)\r", subsumptionQueue.size(),
                        subsumed, deletedLiterals);

        SatVar best;
        {
            Clause const& c = clauseArena[cr];
            // A clause that c subsumes or strengthens contains every variable of c, so one
            // variable's list is enough. With lists of 5, 2 and 9 entries, the one with 2 is
            // scanned. Sizes may include deleted entries, which affects only the cost.
            best = var(c[0]);
            for (int i = 1; i < c.size(); i++)
                if (occurrences[var(c[i])].size() < occurrences[best].size()) best = var(c[i]);
        }

        vec<ClauseRef>& cs = occurrences.lookup(best);
        for (int j = 0; j < cs.size();) {
            // Fetched again on each pass, since strengthening can propagate and can also delete c
            // itself.
            Clause const& c = clauseArena[cr];
            if (c.mark() != 0) break;
            ClauseRef const dr = cs[j];
            Clause const& d = clauseArena[dr];
            // A limit of -1 means no limit. With a limit of 20, a clause of 19 literals is tested
            // and one of 20 is skipped.
            if (d.mark() != 0 || dr == cr || (subsumptionLengthLimit != -1 && d.size() >= subsumptionLengthLimit)) {
                j++;
                continue;
            }
            Lit const l = c.subsumes(d);
            if (l == Lit_Undef) {
                subsumed++;
                removeClause(dr);
                j++;
            } else if (l != Lit_Error) {
                deletedLiterals++;
                // If c is (a or b) and d is (not a or b or x), l is a and d loses not a, leaving
                // (b or x).
                if (!strengthenClause(dr, ~l)) return false;
                // The strengthened clause has left this list when l is on best.
                if (var(l) != best) j++;
            } else {
                j++;
            }
        }
    }
    return true;
}

// Drops l from the clause, which must happen at decision level 0 because a resulting unit is
// enqueued as a permanent fact. The clause is queued again, as a shorter clause may subsume more.
// Returns false on a conflict.
bool SimpSMTSolver::strengthenClause(ClauseRef cr, Lit l) {
    subsumptionQueue.insert(cr);
    {
        Clause& c = clauseArena[cr];
        if (c.size() == 2) {
            // A two-literal clause becomes a unit and lives on only in the trail. It is removed
            // while both literals are still present; its record can still be read afterwards to
            // get the unit.
            removeClause(cr);
            c.strengthen(l);
        } else {
            // Literals 0 and 1 are the watched ones and dropping l may shift them, so the clause
            // is detached before the change and attached after it.
            detachClause(cr, true);
            c.strengthen(l);
            attachClause(cr);
            vec<ClauseRef>& cs = occurrences[var(l)];
            int i = 0;
            while (i < cs.size() && cs[i] != cr) i++;
            if (i < cs.size()) {
                for (; i + 1 < cs.size(); i++) cs[i] = cs[i + 1];
                cs.pop();
            }
            occurrenceCounts[toInt(l)]--;
            updateElimHeap(var(l));
        }
    }
    Clause const& c = clauseArena[cr];
    if (c.size() != 1) return true;
    Lit const unit = c[0];
    if (value(unit) == l_False) return false;
    if (value(unit) == l_Undef) uncheckedEnqueue(unit);
    return propagate() == ClauseRef_Undef;
}

// Computes only the length of the resolvent on v, and returns false if it would be a tautology, in
// which case size is not meaningful. For (v or a or b) and (not v or b or c), it starts at 3 - 1 =
// 2, finds b shared and adds c, giving 3.
bool SimpSMTSolver::merge(Clause const& first, Clause const& second, SatVar v, int& size) {
    mergeCount++;
    bool const secondLonger = first.size() < second.size();
    Clause const& outer = secondLonger ? second : first;
    Clause const& inner = secondLonger ? first : second;
    size = outer.size() - 1;
    for (int i = 0; i < inner.size(); i++) {
        Lit const q = inner[i];
        if (var(q) == v) continue;
        bool shared = false;
        for (int j = 0; j < outer.size(); j++) {
            if (var(outer[j]) != var(q)) continue;
            if (outer[j] == ~q) return false;
            shared = true;
            break;
        }
        if (!shared) size++;
    }
    return true;
}

// Builds the resolvent that the counting overload measures: unshared literals of the shorter
// clause, then the longer clause without v. On false, out may hold a partial result.
bool SimpSMTSolver::merge(Clause const& first, Clause const& second, SatVar v, vec<Lit>& out) {
    mergeCount++;
    out.clear();
    bool const secondLonger = first.size() < second.size();
    Clause const& outer = secondLonger ? second : first;
    Clause const& inner = secondLonger ? first : second;
    for (int i = 0; i < inner.size(); i++) {
        Lit const q = inner[i];
        if (var(q) == v) continue;
        bool shared = false;
        for (int j = 0; j < outer.size(); j++) {
            if (var(outer[j]) != var(q)) continue;
            if (outer[j] == ~q) return false;
            shared = true;
            break;
        }
        if (!shared) out.push(q);
    }
    for (int j = 0; j < outer.size(); j++)
        if (var(outer[j]) != v) out.push(outer[j]);
    return true;
}

// Replaces the clauses of v by their resolvents on v. True also covers the case where v is kept;
// false means that adding or simplifying clauses hit a conflict.
bool SimpSMTSolver::eliminateVar(SatVar v) {
    vec<ClauseRef> const& cls = occurrences.lookup(v);
    vec<ClauseRef> pos, neg;
    for (ClauseRef cr : cls) {
        Clause const& c = clauseArena[cr];
        bool positive = false;
        for (int i = 0; i < c.size(); i++)
            if (c[i] == mkLit(v)) {
                positive = true;
                break;
            }
        (positive ? pos : neg).push(cr);
    }

    // Keep v when distribution would add too many or too long clauses.
    int count = 0;
    int size = 0;
    for (ClauseRef p : pos)
        for (ClauseRef q : neg)
            if (merge(clauseArena[p], clauseArena[q], v, size) &&
                (++count > cls.size() + resolventGrowth || (resolventLengthLimit != -1 && size > resolventLengthLimit)))
                return true;

    eliminatedVars[v] = 1;
    setDecisionVar(v, false);
    eliminatedVarCount++;

    // The record keeps the smaller side plus a default for v; the other side
    // is kept only for restoring v when a later clause mentions it.
    bool const keepNeg = pos.size() > neg.size();
    vec<ClauseRef> const& recorded = keepNeg ? neg : pos;
    vec<ClauseRef> const& other = keepNeg ? pos : neg;
    for (ClauseRef cr : recorded) recordClause(eliminationRecord, clauseArena[cr], v);
    // The default satisfies the side left out of this record. With 3 positive and 2 negative
    // clauses, the negative ones are recorded and v defaults to true, which satisfies the 3
    // positive ones.
    eliminationRecord.push(static_cast<uint32_t>(toInt(mkLit(v, !keepNeg))));
    eliminationRecord.push(1);
    for (ClauseRef cr : other) recordClause(eliminationComplement, clauseArena[cr], v);

    // cls refers to the live occurrence list, so removal walks a copy.
    vec<ClauseRef> all;
    cls.copyTo(all);
    for (ClauseRef cr : all) removeClause(cr);

    vec<Lit> resolvent;
    for (ClauseRef p : pos)
        for (ClauseRef q : neg) {
            // Both parents are already removed, but freeing only counts their words as wasted, so
            // their literals remain readable until a collection.
            if (!merge(clauseArena[p], clauseArena[q], v, resolvent)) continue;
            pair<unsigned, unsigned> refs{ClauseRef_Undef, ClauseRef_Undef};
            if (!addOriginalSMTClause(std::move(resolvent), refs)) return false;
            resolvent = vec<Lit>();
        }

    occurrences[v].clear(true);
    if (watches[mkLit(v)].size() == 0) watches[mkLit(v)].clear(true);
    if (watches[~mkLit(v)].size() == 0) watches[~mkLit(v)].clear(true);

    return backwardSubsumptionCheck(false);
}

bool SimpSMTSolver::asymmVar(SatVar v) {
    vec<ClauseRef> const& cls = occurrences.lookup(v);
    if (value(v) != l_Undef || cls.size() == 0) return true;
    for (int i = 0; i < occurrences[v].size(); i++)
        if (!asymm(v, occurrences[v][i])) return false;
    return backwardSubsumptionCheck(false);
}

// Assumes the negation of the other literals. If propagation of not a and not b conflicts for (v
// or a or b), then (a or b) already holds and the literal of v can go.
bool SimpSMTSolver::asymm(SatVar v, ClauseRef cr) {
    {
        Clause const& c = clauseArena[cr];
        if (c.mark() != 0 || satisfied(c)) return true;
    }
    levelStarts.push(trail.size());
    Lit l = Lit_Undef;
    {
        Clause const& c = clauseArena[cr];
        for (int i = 0; i < c.size(); i++) {
            if (var(c[i]) != v && value(c[i]) != l_False)
                uncheckedEnqueue(~c[i]);
            else
                l = c[i];
        }
    }
    if (propagate() != ClauseRef_Undef) {
        // The trial level is undone first, so that a unit from strengthenClause lands on level 0.
        cancelUntil(0);
        asymmetricLiteralCount++;
        return strengthenClause(cr, l);
    }
    cancelUntil(0);
    return true;
}

// Tests by unit propagation whether c follows, by assuming its negation and looking for a
// conflict. A literal that is already true gives false, so false does not prove that c is not
// implied.
bool SimpSMTSolver::implied(vec<Lit> const& c) {
    levelStarts.push(trail.size());
    for (Lit p : c) {
        if (value(p) == l_True) {
            cancelUntil(0);
            return false;
        }
        if (value(p) == l_Undef) uncheckedEnqueue(~p);
    }
    bool const result = propagate() != ClauseRef_Undef;
    cancelUntil(0);
    return result;
}

} // namespace tallisk
