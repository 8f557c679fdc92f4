// The simplifying search: construction, clause intake, the solve wrapper,
// restoring eliminated variables, model extension and arena compaction. The
// preprocessing itself is in SimpSMTSolverElim.cc.
#include "sat/SimpSMTSolver.h"

#include "cnf/TermMapper.h"
#include "proof/ResolutionProof.h"
#include "terms/Logic.h"
#include "theory/THandler.h"

#include <iostream>
#include <utility>

namespace tallisk {

// Since first == end means empty, one slot must stay free after every insert. That is why the
// element is stored first and the buffer grows as soon as the cursors meet.
void SimpSMTSolver::SubsumptionQueue::insert(ClauseRef c) {
    elems[end++] = c;
    if (end == elems.size()) end = 0;
    if (end == first) {
        // Full: unroll into a larger buffer in queue order.
        vec<ClauseRef> grown;
        int const old = elems.size();
        // Grows by about half, rounded so that even one slot gains another: 1 becomes 2 and 4
        // becomes 6.
        grown.growTo((old * 3 + 1) >> 1);
        // k starts at the oldest element and wraps around. With 4 slots and first == 2, slots 2,
        // 3, 0, 1 are copied to 0, 1, 2, 3.
        for (int i = 0, k = first; i < old; i++) {
            grown[i] = elems[k];
            if (++k == old) k = 0;
        }
        first = 0;
        end = old;
        elems = std::move(grown);
    }
}

void SimpSMTSolver::SubsumptionQueue::clear(bool dealloc) {
    elems.clear(dealloc);
    // One slot must remain, because insert writes before it checks for room and indexing divides
    // by the buffer size.
    elems.growTo(1);
    first = end = 0;
}

SimpSMTSolver::SimpSMTSolver(SMTConfig& c, THandler& t)
    : CoreSMTSolver(c, t), resolventGrowth(c.getIntOption(SMTConfig::o_grow, 0)),
      resolventLengthLimit(c.getIntOption(SMTConfig::o_clause_lim, 20)),
      subsumptionLengthLimit(c.getIntOption(SMTConfig::o_subsumption_lim, 1000)),
      simpGarbageFraction(c.getDoubleOption(SMTConfig::o_simp_garbage_frac, 0.5)),
      useAsymmetricBranching(c.getIntOption(SMTConfig::o_use_asymm, 0) == 1),
      useRedundancyCheck(c.getIntOption(SMTConfig::o_use_rcheck, 0) == 1),
      useElimination(c.getIntOption(SMTConfig::o_use_elim, 1) == 1), occurrences(ClauseDeleted(clauseArena)),
      eliminationHeap(ElimBefore{occurrenceCounts}) {
    // Every original clause stored from now on carries its abstraction.
    clauseArena.keepAbstractions = true;
    vec<Lit> dummy{Lit_Undef};
    scratchUnitClause = clauseArena.alloc(dummy, false);
    pruneSatisfied = false;
}

SimpSMTSolver::~SimpSMTSolver() = default;

void SimpSMTSolver::initialize() {
    CoreSMTSolver::initialize();
    if (config.verbosity() != 0) verbose = true;
    if (!proof) {
        // Without a proof, the bool_elimination_on option alone decides whether preprocessing data
        // is kept.
        simplificationOn = config.bool_elimination_on != 0;
        return;
    }
    simplificationOn = false;
    if (config.bool_elimination_on != 0 || config.theory_preprocess_on != 0) {
        // The options themselves are cleared too, so later readers of the configuration agree with
        // simplificationOn. solve_ would otherwise throw on a nonzero theory_preprocess_on.
        config.bool_elimination_on = 0;
        config.theory_preprocess_on = 0;
        if (config.verbosity() > 0) {
            std::cerr << "; Warning: "
                      << "disabling SATElite preprocessing to track proof" << std::endl;
        }
    }
}

SatVar SimpSMTSolver::newVar(bool dvar) {
    SatVar const v = CoreSMTSolver::newVar(dvar);
    // A popped backtrack point may have taken variables back: the per-variable
    // arrays follow the core's numbering, not their own length.
    auto fit = [v](vec<char>& a) {
        // If v is 7 and the array still has 10 entries, three are dropped and a fresh zero lands
        // at index 7.
        if (a.size() > v) a.shrink(a.size() - v);
        a.push(0);
    };
    fit(frozenVars);
    fit(eliminatedVars);
    if (simplificationOn) {
        // Each variable owns two counts, at 2 * v and 2 * v + 1, one per sign, so everything from
        // 2 * v on is stale.
        if (occurrenceCounts.size() > 2 * v) occurrenceCounts.shrink(occurrenceCounts.size() - 2 * v);
        occurrenceCounts.push(0);
        occurrenceCounts.push(0);
        occurrences.init(v);
        // The list may still hold clauses of an earlier variable with the same number.
        occurrences[v].clear();
        fit(touched);
        // A leftover heap entry was placed by old counts, so it is taken out and v is inserted
        // anew. The insert must follow the two pushes above because the heap order reads those
        // counts.
        if (eliminationHeap.inHeap(v)) eliminationHeap.remove(v);
        eliminationHeap.insert(v);
    }
    return v;
}

bool SimpSMTSolver::isProtected(SatVar v) const {
    if (frozenVars[v] != 0) return true;
    TermMapper const& tmap = theoryHandler.getTMap();
    // A variable the term mapper does not know has no term, so only the frozen flag can protect
    // it.
    if (v >= tmap.nVars()) return false;
    PTRef const t = tmap.varToTerm(v);
    if (t == PTRef::Undef) return false;
    return tmap.isFrozen(v) || theoryHandler.getLogic().isTheoryTerm(t);
}

// The counter changes only when the flag really flips, so repeated calls with the same value are
// harmless. Switching off leaves v in the decision heap.
void SimpSMTSolver::setDecisionVar(SatVar v, bool b) {
    if (b && !decision[v])
        decVars++;
    else if (!b && decision[v])
        decVars--;
    decision[v] = b;
    if (b && !decisionHeap.inHeap(v)) decisionHeap.insert(v);
}

bool SimpSMTSolver::addOriginalSMTClause(vec<Lit>&& clause, pair<unsigned, unsigned>& clauseRefs) {
    // Set before anything can return, so the caller finds a defined value on each early exit.
    clauseRefs.first = ClauseRef_Undef;
    // This can call back into this method for the restored clauses. The nesting ends because
    // restoreEliminated clears the eliminated flags before it adds them.
    if (!restoreEliminated(clause.begin(), clause.size())) return false;

    TermMapper const& tmap = theoryHandler.getTMap();
    Logic const& logic = theoryHandler.getLogic();
    for (Lit l : clause) {
        SatVar const v = var(l);
        if (v < 0) throw ApiException("clause literal without a variable");
        // Must come before frozenVars[v] is read, since that access has no bound check.
        addVar_(v);
        if (simplificationOn && frozenVars[v] == 0 && v < tmap.nVars()) {
            PTRef const t = tmap.varToTerm(v);
            if (t != PTRef::Undef && (logic.isTheoryTerm(t) || tmap.isFrozen(v))) {
                // The theory reads this variable, so it must stay in the search. The flag also
                // stops updateElimHeap from inserting it later.
                frozenVars[v] = 1;
                updateElimHeap(v);
            }
        }
    }

    // An implied clause counts as success but is not stored, and clauseRefs.first stays
    // ClauseRef_Undef.
    if (useRedundancyCheck && implied(clause)) return true;

    if (config.theory_preprocess_on != 0 && clause.size() == 1 && toInt(clause[0]) > 3)
        std::cerr << "XXX skipped handling of unary theory literal?" << std::endl;

    int const before = clauses.size();
    if (!addOriginalClause_(std::move(clause), clauseRefs)) return false;

    // The intake can succeed without appending to `clauses`. Then last() would be an older clause,
    // and registering it again would count its literals twice.
    if (simplificationOn && clauses.size() == before + 1) {
        ClauseRef const cr = clauses.last();
        subsumptionQueue.insert(cr);
        Clause const& c = clauseArena[cr];
        for (int i = 0; i < c.size(); i++) {
            SatVar const v = var(c[i]);
            occurrences[v].push(cr);
            occurrenceCounts[toInt(c[i])]++;
            touched[v] = 1;
            touchedCount++;
            if (eliminationHeap.inHeap(v)) eliminationHeap.decrease(v);
        }
    }
    return true;
}

lbool SimpSMTSolver::solve_(bool doSimp, bool turnOffSimp) {
    if (config.theory_preprocess_on != 0)
        throw ApiException("preprocess theory has been temporairly disabled in this version");

    // Answers that end before the search must not show the last search's
    // model or final conflict.
    model.clear();
    conflict.clear();

    // An assumption over an eliminated variable needs the variable's clauses.
    if (assumptions.size() > 0) {
        // Restoring adds clauses, which is done at decision level 0.
        cancelUntil(0);
        vec<Lit> assumps;
        assumptions.copyTo(assumps);
        if (!restoreEliminated(assumps.begin(), assumps.size())) return l_False;
    }

    // A variable eliminated before its term became a theory atom (a Boolean
    // constant that a later assertion passes to a function) is read by the
    // theory: the search must assign it.
    if (eliminationRecord.size() > 0) {
        vec<Lit> late;
        for (SatVar v = 0; v < eliminatedVars.size(); v++)
            if (eliminatedVars[v] != 0 && isProtected(v)) late.push(mkLit(v));
        if (late.size() > 0) {
            cancelUntil(0);
            if (!restoreEliminated(late.begin(), late.size())) return l_False;
        }
    }

    vec<SatVar> extraFrozen;
    // From here on doSimp also implies that the occurrence data exists.
    doSimp = doSimp && simplificationOn;
    lbool result = l_True;
    if (doSimp) {
        cancelUntil(0);
        for (Lit a : assumptions) {
            SatVar const v = var(a);
            // Variables that are already frozen are not recorded in extraFrozen, so the reset at
            // the end cannot unfreeze a permanently protected one.
            if (v >= nVars() || frozenVars[v] != 0) continue;
            frozenVars[v] = 1;
            updateElimHeap(v);
            extraFrozen.push(v);
        }
        if (!eliminate(turnOffSimp)) result = l_False;
    }

    if (result == l_True) result = solve_();

    if (result == l_True) {
        extendModel();
        verifyModel();
    }

    // simplificationOn is tested again because eliminate may have switched preprocessing off when
    // turnOffSimp was set.
    if (doSimp && simplificationOn)
        for (SatVar v : extraFrozen) frozenVars[v] = 0;
    return result;
}

// Entries are replayed last to first because a recorded clause may contain variables eliminated
// later, which need their values first. For the words v a 2 ~v 1, the unit entry first makes v
// false; then the clause (v or a) makes v true if a is false.
void SimpSMTSolver::extendModel() {
    vec<uint32_t> const& rec = eliminationRecord;
    int pos = rec.size() - 1;
    while (pos >= 0) {
        int const n = static_cast<int>(rec[pos]);
        int const start = pos - n;
        bool satisfied = false;
        // Looks at every literal except the pivot at start. A unit entry has no others, so its
        // pivot is always made true.
        for (int k = pos - 1; k > start; k--) {
            Lit const l = toLit(static_cast<int>(rec[k]));
            if (modelValue(l) != l_False) {
                satisfied = true;
                break;
            }
        }
        if (!satisfied) {
            Lit const x = toLit(static_cast<int>(rec[start]));
            // An lbool built from the sign makes x itself true: a positive literal sets its
            // variable to true and a negated one to false.
            model[var(x)] = lbool(static_cast<uint8_t>(sign(x)));
        }
        pos = start - 1;
    }
}

// Pivots are visited as well, and a variable may be passed to f several times. Numbers at or above
// nVars() are skipped.
void SimpSMTSolver::forEachRemovedClauseVar(std::function<void(SatVar)> const& f) {
    vec<uint32_t> const& rec = eliminationRecord;
    for (int pos = rec.size() - 1; pos >= 0;) {
        int const n = static_cast<int>(rec[pos]);
        int const start = pos - n;
        for (int k = start; k < pos; k++) {
            SatVar const v = var(toLit(static_cast<int>(rec[k])));
            if (v < nVars()) f(v);
        }
        pos = start - 1;
    }
}

void SimpSMTSolver::recordClause(vec<uint32_t>& rec, Clause const& c, SatVar v) {
    int const first = rec.size();
    int onV = -1;
    for (int i = 0; i < c.size(); i++) {
        rec.push(static_cast<uint32_t>(toInt(c[i])));
        if (var(c[i]) == v) onV = first + i;
    }
    // Moves the pivot to the front, where all readers of the record expect it. The clause (a or v
    // or b) recorded for v is stored as v a b 3.
    if (onV >= 0) std::swap(rec[first], rec[onV]);
    rec.push(static_cast<uint32_t>(c.size()));
}

void SimpSMTSolver::extractEntries(vec<uint32_t>& rec, vec<char> const& drop, vec<vec<Lit>>& out) {
    // Entries can only be found from the end (each ends with its length);
    // the kept ones are written back in their original order.
    vec<int> starts;
    for (int pos = rec.size() - 1; pos >= 0;) {
        int const start = pos - static_cast<int>(rec[pos]);
        starts.push(start);
        pos = start - 1;
    }
    int j = 0;
    // starts was filled from the back, so counting e down visits entries in stored order. j never
    // passes the read position, so the record can be compacted in place.
    for (int e = starts.size() - 1; e >= 0; e--) {
        int const start = starts[e];
        // The previous element of starts is where the next entry begins. For v a 2 ~v 1, starts is
        // 3, 0: the first entry spans 0 to 3 with n = 2, the second 3 to 5 with n = 1.
        int const end = e > 0 ? starts[e - 1] : rec.size(); // one past the length word
        int const n = end - start - 1;
        SatVar const pivot = var(toLit(static_cast<int>(rec[start])));
        if (drop[pivot] != 0) {
            // Unit entries only give the pivot a default value in extendModel. Returned as clauses
            // they would force that value.
            if (n >= 2) {
                out.push();
                for (int k = 0; k < n; k++) out.last().push(toLit(static_cast<int>(rec[start + k])));
            }
        } else {
            for (int k = start; k < end; k++) rec[j++] = rec[k];
        }
    }
    rec.shrink(rec.size() - j);
}

bool SimpSMTSolver::restoreEliminated(Lit const* lits, int n) {
    bool any = false;
    for (int i = 0; i < n && !any; i++) {
        SatVar const v = var(lits[i]);
        // The bound check matters because a new clause may name a variable that has not been
        // created yet.
        any = v >= 0 && v < eliminatedVars.size() && eliminatedVars[v] != 0;
    }
    if (!any) return true;
    if (!ok) return false;
    cancelUntil(0);

    // The variables to restore: those of the literals and, transitively, the
    // eliminated ones in their recorded clauses (eliminated later, so their
    // clauses are gone as well).
    int const nv = nVars();
    vec<char> restore;
    restore.growTo(nv);
    vec<SatVar> work;
    auto mark = [&](SatVar v) {
        // Each variable enters the worklist at most once, which makes the search below end.
        if (v >= 0 && v < nv && eliminatedVars[v] != 0 && restore[v] == 0) {
            restore[v] = 1;
            work.push(v);
        }
    };
    for (int i = 0; i < n; i++) mark(var(lits[i]));

    // The entries of both records, listed per pivot variable.
    vec<int> head;
    // Builds one linked list per pivot: head holds its newest entry, next the following one, and
    // -1 ends the list.
    head.growTo(nv);
    for (int& h : head) h = -1;
    vec<int> next, entryStart, entryLen, entryRec;
    vec<uint32_t>* const recs[2] = {&eliminationRecord, &eliminationComplement};
    for (int r = 0; r < 2; r++) {
        vec<uint32_t> const& rec = *recs[r];
        for (int pos = rec.size() - 1; pos >= 0;) {
            int const len = static_cast<int>(rec[pos]);
            int const start = pos - len;
            SatVar const pivot = var(toLit(static_cast<int>(rec[start])));
            next.push(head[pivot]);
            entryStart.push(start);
            entryLen.push(len);
            entryRec.push(r);
            head[pivot] = next.size() - 1;
            pos = start - 1;
        }
    }
    while (work.size() > 0) {
        SatVar const v = work.last();
        work.pop();
        for (int e = head[v]; e != -1; e = next[e]) {
            vec<uint32_t> const& rec = *recs[entryRec[e]];
            // Starts at 1 to skip the pivot. If v has the recorded clause (v or a) and a was
            // eliminated later, bringing back v must also bring back a.
            for (int k = 1; k < entryLen[e]; k++) mark(var(toLit(static_cast<int>(rec[entryStart[e] + k]))));
        }
    }

    // The entries leave both records before their clauses are added again, so no clause is both
    // recorded and live.
    vec<vec<Lit>> back;
    extractEntries(eliminationRecord, restore, back);
    extractEntries(eliminationComplement, restore, back);
    for (SatVar v = 0; v < nv; v++) {
        if (restore[v] == 0) continue;
        // All flags must be cleared before the loop below, or adding a restored clause would try
        // to restore the same variables again.
        eliminatedVars[v] = 0;
        setDecisionVar(v, true);
        if (simplificationOn) updateElimHeap(v);
        restoredVarCount++;
    }
    for (vec<Lit>& c : back) {
        pair<unsigned, unsigned> refs{ClauseRef_Undef, ClauseRef_Undef};
        if (!addOriginalSMTClause(std::move(c), refs)) return false;
    }
    return true;
}

bool SimpSMTSolver::substitute(SatVar v, Lit x) {
    if (v < 0 || v >= nVars() || var(x) < 0 || var(x) >= nVars())
        throw ApiException("substitute: unknown SAT variable");
    if (var(x) == v) throw ApiException("substitute: a variable cannot be replaced by its own literal");
    if (!ok) return false;
    Lit const both[2] = {mkLit(v), x};
    // v's earlier clauses must be live to be rewritten, and x must be live because it will stand
    // in those clauses.
    if (!restoreEliminated(both, 2)) return false;

    eliminatedVars[v] = 1;
    setDecisionVar(v, false);
    // The equivalence itself, so that models and restoring see it: v takes
    // x's value.
    eliminationRecord.push(static_cast<uint32_t>(toInt(mkLit(v))));
    // The two entries are (v or ~x) and (~v or x). On replay a true x makes v true through the
    // first, and a false x makes v false through the second.
    eliminationRecord.push(static_cast<uint32_t>(toInt(~x)));
    eliminationRecord.push(2);
    eliminationRecord.push(static_cast<uint32_t>(toInt(~mkLit(v))));
    eliminationRecord.push(static_cast<uint32_t>(toInt(x)));
    eliminationRecord.push(2);

    vec<ClauseRef> cls;
    if (simplificationOn) {
        // A copy is needed because removing and adding clauses below changes the occurrence data
        // and `clauses`.
        occurrences.lookup(v).copyTo(cls);
    } else {
        for (ClauseRef cr : clauses) {
            Clause const& c = clauseArena[cr];
            if (c.mark() != 0) continue;
            for (int i = 0; i < c.size(); i++)
                if (var(c[i]) == v) {
                    cls.push(cr);
                    break;
                }
        }
    }

    vec<Lit> subst;
    for (ClauseRef cr : cls) {
        // An earlier round may have removed this clause already.
        if (clauseArena[cr].mark() != 0) continue;
        subst.clear();
        Clause const& c = clauseArena[cr];
        for (int i = 0; i < c.size(); i++) {
            Lit const p = c[i];
            // The sign carries over: v becomes x and ~v becomes ~x.
            subst.push(var(p) == v ? x ^ sign(p) : p);
        }
        // The literals are already copied into subst, so the old clause is no longer needed.
        removeClause(cr);
        pair<unsigned, unsigned> refs{ClauseRef_Undef, ClauseRef_Undef};
        if (!addOriginalSMTClause(std::move(subst), refs)) {
            ok = false;
            return false;
        }
        // subst was moved from, so it gets a fresh vector before the next round.
        subst = vec<Lit>();
    }
    cleanUpClauses();
    return true;
}

void SimpSMTSolver::removeClause(ClauseRef cr) {
    if (simplificationOn) {
        Clause const& c = clauseArena[cr];
        for (int i = 0; i < c.size(); i++) {
            // The count drops before the heap update, which compares by the new cost. All this
            // must precede the core removal, while the clause is still intact.
            occurrenceCounts[toInt(c[i])]--;
            updateElimHeap(var(c[i]));
            // Only flags the list as outdated; cleanUpClauses later drops the entry.
            occurrences.smudge(var(c[i]));
        }
    }
    CoreSMTSolver::removeClause(cr);
}

void SimpSMTSolver::cleanUpClauses() {
    // The filter reads each clause's mark from the arena, so this must run while the deleted
    // clauses can still be looked up.
    occurrences.cleanAll();
    int j = 0;
    // Compacts in place and keeps the order of the remaining clauses.
    for (int i = 0; i < clauses.size(); i++)
        if (clauseArena[clauses[i]].mark() == 0) clauses[j++] = clauses[i];
    clauses.shrink(clauses.size() - j);
}

void SimpSMTSolver::relocAll(ClauseAllocator& to) {
    if (!simplificationOn) return;
    for (SatVar v = 0; v < nVars(); v++) {
        vec<ClauseRef>& cs = occurrences[v];
        for (ClauseRef& cr : cs) clauseArena.reloc(cr, to);
    }
    // Queued clauses must move too, or peek would return offsets into the old arena. Indexing runs
    // from the oldest element, so wrapped queues are covered.
    for (int i = 0; i < subsumptionQueue.size(); i++) clauseArena.reloc(subsumptionQueue[i], to);
    clauseArena.reloc(scratchUnitClause, to);
}

void SimpSMTSolver::garbageCollect() {
    // The proof names clauses by their offsets: never compact under it.
    if (proof) return;
    // The new arena is sized for the words still in use.
    ClauseAllocator to(clauseArena.size() - clauseArena.wasted());
    // Deleted clauses are dropped first so that they are not copied into the new arena.
    cleanUpClauses();
    // Must be set before the first clause is copied, so that the copies keep their abstraction
    // words.
    to.keepAbstractions = clauseArena.keepAbstractions;
    relocAll(to);
    CoreSMTSolver::relocAll(to);
    // The old arena is replaced only after both relocations, since they read clauses from it.
    to.moveTo(clauseArena);
}

void SimpSMTSolver::mapEnabledFrameIdToVar(int, unsigned, unsigned&) {}

void SimpSMTSolver::addAssumptionVar(int) {}

} // namespace tallisk
