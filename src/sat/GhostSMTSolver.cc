/*
 * Extends the clause search with a decision filter: a theory atom is decided only when one of its
 * literals still occurs in an unsatisfied input clause. Attaching a clause files its reference
 * under its theory literals, and the decision code scans those lists to choose a polarity or set
 * the variable aside. Variables set aside have left the decision heap, so opening and cancelling
 * levels must put them back. The lists hold arena references, so garbage collection has to
 * relocate them with the solver's own.
 */
#include "sat/GhostSMTSolver.h"

#include "cnf/TermMapper.h"
#include "terms/Logic.h"
#include "theory/THandler.h"

#include <utility>

namespace tallisk {

GhostSMTSolver::GhostSMTSolver(SMTConfig& c, THandler& t) : SimpSMTSolver(c, t) {}

GhostSMTSolver::~GhostSMTSolver() = default;

SatVar GhostSMTSolver::newVar(bool dvar) {
    SatVar const v = SimpSMTSolver::newVar(dvar);
    // Literals 2v and 2v+1 index the lists, so v = 3 needs 8 entries and clears lists 6 and 7.
    std::size_t const need = 2 * static_cast<std::size_t>(v) + 2;
    if (ghostClauses.size() < need) ghostClauses.resize(need);
    // A number taken back by a backtrack point starts afresh: the clauses
    // over the old variable went with it.
    ghostClauses[need - 2].clear();
    ghostClauses[need - 1].clear();
    return v;
}

bool GhostSMTSolver::isRegistered(SatVar v) const {
    TermMapper const& tmap = theoryHandler.getTMap();
    if (v >= tmap.nVars()) return false;
    PTRef const t = tmap.varToTerm(v);
    return t != PTRef::Undef && theoryHandler.getLogic().isTheoryTerm(t);
}

// Applies the same theory-term test as isRegistered, so a variable accepted here is one whose
// clauses attachClause files.
bool GhostSMTSolver::mayBeGhost(SatVar v) const {
    if (!theoryHandler.isTheoryAtom(v)) return false;
    TermMapper const& tmap = theoryHandler.getTMap();
    if (v >= tmap.nVars()) return false;
    PTRef const t = tmap.varToTerm(v);
    if (t == PTRef::Undef) return false;
    Logic const& logic = theoryHandler.getLogic();
    return logic.isTheoryTerm(t) && !logic.appearsInUF(t);
}

bool GhostSMTSolver::droppable(Clause const& c) const {
    // Variable numbers past the current count are handled first, so the elimination test below
    // sees only existing variables.
    for (int i = 0; i < c.size(); i++)
        if (var(c[i]) >= nVars()) return true;
    for (int i = 0; i < c.size(); i++)
        if (isEliminated(var(c[i]))) return false;
    return true;
}

void GhostSMTSolver::attachClause(ClauseRef cr) {
    CoreSMTSolver::attachClause(cr);
    if (cr == ClauseRef_Undef) return;
    Clause const& c = clauseArena[cr];
    if (c.learnt()) return;
    for (int i = 0; i < c.size(); i++)
        if (isRegistered(var(c[i]))) ghostClauses[static_cast<std::size_t>(toInt(c[i]))].push(cr);
}

void GhostSMTSolver::detachClause(ClauseRef cr, bool strict) { CoreSMTSolver::detachClause(cr, strict); }

bool GhostSMTSolver::isGhost(Lit l) {
    if (!mayBeGhost(var(l))) return false;
    vec<ClauseRef>& list = ghostClauses[static_cast<std::size_t>(toInt(l))];
    int i = 0;
    while (i < list.size()) {
        Clause const& c = clauseArena[list[i]];
        // A deleted clause that is not droppable stays in the list and still has to be satisfied.
        // After a removal i stays put, because the former last entry now sits there unexamined.
        if (c.mark() == 1 && droppable(c)) {
            list[i] = list.last();
            list.pop();
            continue;
        }
        if (!satisfied(c)) {
            // Found first next time.
            std::swap(list[0], list[i]);
            return false;
        }
        i++;
    }
    // An empty list also ends here: no registered clause needs the literal.
    return true;
}

Lit GhostSMTSolver::pickBranchPolarity(int v) {
    Lit const l = choosePolarity(v);
    if (!isGhost(l)) return l;
    if (!isGhost(~l)) return ~l;
    skippedVars.push(v);
    return Lit_Undef;
}

int GhostSMTSolver::pickRandomBranchVar() {
    if (decisionHeap.empty()) return -1;
    return decisionHeap[irand(randomSeed, decisionHeap.size())];
}

int GhostSMTSolver::pickBranchVar() {
    while (!decisionHeap.empty()) {
        SatVar const v = decisionHeap.removeTop();
        if (value(v) == l_Undef && decision[v]) return v;
    }
    return -1;
}

Lit GhostSMTSolver::pickBranchLit() {
    if (randomVarFreq > drand(randomSeed) && !decisionHeap.empty()) {
        int const v = pickRandomBranchVar();
        if (v != -1 && value(v) == l_Undef) {
            Lit const l = pickBranchPolarity(v);
            if (l != Lit_Undef) return l;
        }
    }
    // Ends because each pass takes at least one entry off the heap. Lit_Undef therefore means no
    // candidate is left, not that every variable is assigned.
    for (;;) {
        int const v = pickBranchVar();
        if (v == -1) return Lit_Undef;
        Lit const l = pickBranchPolarity(v);
        if (l != Lit_Undef) return l;
    }
}

void GhostSMTSolver::restoreSkipped(int start) {
    for (int i = skippedVars.size() - 1; i >= start; i--) {
        SatVar const v = skippedVars[i];
        // A variable can be listed twice, since a random pick leaves it in the heap where it may
        // be picked again; the heap test stops a second insertion. Numbers taken back meanwhile
        // are discarded.
        if (!decisionHeap.inHeap(v) && v < nVars() && decision[v]) decisionHeap.insert(v);
    }
    if (skippedVars.size() > start) skippedVars.shrink(skippedVars.size() - start);
}

void GhostSMTSolver::newDecisionLevel() {
    CoreSMTSolver::newDecisionLevel();
    // Keeps skippedLim as long as the decision level. If it holds 3 entries when level 2 is
    // opened, below is 1: variables from skippedLim[1] on return to the heap, the list shrinks to
    // 1, and the final push makes it 2.
    int const below = decisionLevel() - 1;
    // Analysis may drop levels without cancelUntil; what was set aside on
    // them comes back now.
    if (skippedLim.size() > below) {
        restoreSkipped(skippedLim[below]);
        skippedLim.shrink(skippedLim.size() - below);
    }
    while (skippedLim.size() < below) skippedLim.push(skippedVars.size());
    skippedLim.push(skippedVars.size());
}

void GhostSMTSolver::cancelUntil(int level) {
    // Read before the core call, which lowers the level.
    int const old = decisionLevel();
    CoreSMTSolver::cancelUntil(level);
    if (level < 0) level = 0;
    if (level < old) {
        if (level < skippedLim.size()) {
            // Entry level was recorded when level + 1 was opened, so variables set aside at level
            // itself stay out.
            restoreSkipped(skippedLim[level]);
            skippedLim.shrink(skippedLim.size() - level);
        }
    } else if (old == 0) {
        // A backtrack to level 0 at level 0 (a new solve, a popped
        // backtrack point) also brings back what was set aside at level 0:
        // the clauses that made it a ghost may no longer be satisfied.
        restoreSkipped(0);
        skippedLim.clear();
    }
}

bool GhostSMTSolver::verifyModel() {
    bool allSatisfied = true;
    for (ClauseRef cr : clauses) {
        Clause const& c = clauseArena[cr];
        // Variables beyond the end of the model count as unassigned.
        auto modelOf = [this](Lit p) { return var(p) < model.size() ? modelValue(p) : l_Undef; };
        bool accepted = false;
        for (int i = 0; i < c.size() && !accepted; i++) accepted = modelOf(c[i]) == l_True;
        // The ghost test reads the current assignment, not the model, so the check must run before
        // the search is undone.
        for (int i = 0; i < c.size() && !accepted; i++) accepted = modelOf(c[i]).isUndef() && isGhost(c[i]);
        if (accepted) continue;
        allSatisfied = false;
        reportUnsatisfiedClause(clauseArena[cr]);
    }
    return allSatisfied;
}

void GhostSMTSolver::relocAll(ClauseAllocator& to) {
    for (vec<ClauseRef>& list : ghostClauses) {
        int j = 0;
        for (int i = 0; i < list.size(); i++) {
            ClauseRef cr = list[i];
            Clause const& c = clauseArena[cr];
            // A relocated clause holds the forwarding reference where its
            // literals were: its copy is looked at instead.
            if (!c.reloced() && c.mark() == 1 && droppable(c)) continue;
            // Rewrites cr to the clause's place in the new arena; a deleted clause kept for its
            // eliminated variable is carried over here too.
            clauseArena.reloc(cr, to);
            // Catches deleted clauses that had already been moved, which the test before
            // relocation had to let through.
            if (to[cr].mark() == 1 && droppable(to[cr])) continue;
            list[j++] = cr;
        }
        list.shrink(list.size() - j);
    }
}

void GhostSMTSolver::garbageCollect() {
    // The proof names clauses by their offsets: never compact under it.
    if (proof) return;
    ClauseAllocator to(clauseArena.size() - clauseArena.wasted());
    cleanUpClauses();
    to.keepAbstractions = clauseArena.keepAbstractions;
    // Every holder of references must be relocated before moveTo replaces the old arena; a list
    // left out would keep offsets into storage that is gone.
    SimpSMTSolver::relocAll(to);
    CoreSMTSolver::relocAll(to);
    relocAll(to);
    to.moveTo(clauseArena);
}

} // namespace tallisk
