/*
 * Keeps the undo bookkeeping that theory solvers share and supplies plain defaults for the
 * operations a solver may leave alone. A push records the length of the deduction stack and the
 * hand-out cursor on two parallel stacks; a pop reads both back and resets the values of the atoms
 * it drops. Reasons use the same mechanism: the opposite literal is asserted between a push and a
 * pop, through the subclass's own assertLit and getConflict.
 */
#include "theory/TSolver.h"

#include "foundation/Exceptions.h"

#include <cassert>
#include <stdexcept>

namespace tallisk {

TSolver::TSolver(SolverDescr dls, SMTConfig& c) : id(dls.id), name(dls.name), config(c) {}

TSolver::~TSolver() = default;

void TSolver::clearSolver() {
    explanation.clear();
    deductions.clear();
    deductionsLim.clear();
    deductionsLast.clear();
    suggestions.clear();
    backtrackPoints.clear(true);
    // The cursor must fall with the emptied stack: getDeduction compares it with the stack size,
    // so an old value would hide the first new deductions.
    deductionsNext = 0;
    informedAtoms.clear();
    informedAtomList.clear();
    hasExplanation = false;
}

void TSolver::pushBacktrackPoint() {
    deductionsLim.push(static_cast<size_t>(deductions.size()));
    deductionsLast.push(deductionsNext);
}

void TSolver::popBacktrackPoint() { popBaseBacktrackPoints(1); }

void TSolver::popBacktrackPoints(unsigned int n) {
    // One virtual call per point, so that a subclass override undoes its own state each time; a
    // single base pop of n would bypass it.
    for (unsigned int i = 0; i < n; i++) popBacktrackPoint();
}

// With saved sizes 0, 2, 5 and seven deductions, n = 2 gives lowest = 1 and limit = 2: five
// deductions go and one point stays open.
void TSolver::popBaseBacktrackPoints(unsigned int n) {
    if (n == 0) return;
    assert(n <= static_cast<unsigned int>(deductionsLim.size()));
    int const lowest = deductionsLim.size() - static_cast<int>(n);
    // Both saved values are read before the shrinks remove their entries. Deductions older than
    // the point but handed out after it are handed out again.
    deductionsNext = deductionsLast[lowest];
    size_t const limit = deductionsLim[lowest];
    deductionsLast.shrink(static_cast<int>(n));
    deductionsLim.shrink(static_cast<int>(n));
    while (static_cast<size_t>(deductions.size()) > limit) {
        // The entry stays, with an undefined value.
        setPolarity(deductions.last().tr, l_Undef);
        deductions.pop();
    }
}

void TSolver::fillTheoryFunctions(ModelBuilder&) const {
    throw std::logic_error("Model computation not supported for the used theory yet!");
}

vec<PtAsgn> TSolver::getReasonFor(PtAsgn l) {
    vec<PtAsgn> reason;
    if (!tryReasonFor(l, reason)) throw InternalException("Error in computing reason for theory-propagated literal");
    return reason;
}

bool TSolver::tryReasonFor(PtAsgn l, vec<PtAsgn>& out) {
    pushBacktrackPoint();
    bool implied = false;
    try {
        lbool const opposite = l.sgn == l_True ? l_False : l_True;
        implied = !assertLit(PtAsgn(l.tr, opposite));
        // The conflict is read before the pop, since undoing the trial assertion also takes back
        // the explanation.
        if (implied) getConflict(out);
    } catch (...) {
        // Keep the points of every solver in step: the trial point goes away
        // whatever happened inside.
        popBacktrackPoint();
        throw;
    }
    popBacktrackPoint();
    return implied;
}

bool TSolver::hasNewSplits() { return splitClauses.size() > 0; }

void TSolver::getNewSplits(vec<PTRef>&) {}

PtAsgn_reason TSolver::getDeduction() {
    if (deductionsNext >= static_cast<size_t>(deductions.size())) return PtAsgn_reason_Undef;
    // Only the cursor moves; the entry stays so that a later pop can still reset its atom's value.
    return deductions[static_cast<int>(deductionsNext++)];
}

vec<PTRef> TSolver::collectEqualitiesFor(vec<PTRef> const&, std::unordered_set<PTRef, PTRefHash> const&) { return {}; }

void TSolver::informNewSplit(PTRef) {}

void TSolver::printStatistics(std::ostream& os) {
    TSolverStats const& s = tsolverStats;
    os << "; -------------------------\n";
    os << "; STATISTICS FOR " << name << "\n";
    os << "; -------------------------\n";
    os << "; Satisfiable calls........: " << s.satCalls << "\n";
    os << "; Unsatisfiable calls......: " << s.unsatCalls << "\n";
    // The nested conditions keep the averages from dividing by zero and hide minimum sizes that
    // still hold their starting value.
    if (s.unsatCalls > 0) {
        os << "; Conflicts sent...........: " << s.conflictsSent << "\n";
        if (s.conflictsSent > 0) {
            os << "; Average conflict size....: " << static_cast<double>(s.conflictSizeSum / s.conflictsSent) << "\n";
            os << "; Max conflict size........: " << s.maxConflictSize << "\n";
            os << "; Min conflict size........: " << s.minConflictSize << "\n";
        }
    }
    if (s.satCalls > 0) {
        os << "; Deductions done..........: " << s.deductionsDone << "\n";
        os << "; Deductions sent..........: " << s.deductionsSent << "\n";
        os << "; Reasons sent.............: " << s.reasonsSent << "\n";
        if (s.reasonsSent > 0) {
            os << "; Average reason size......: " << static_cast<double>(s.reasonSizeSum / s.reasonsSent) << "\n";
            os << "; Max reason size..........: " << s.maxReasonSize << "\n";
            os << "; Min reason size..........: " << s.minReasonSize << "\n";
        }
    }
    os.flush();
}

} // namespace tallisk
