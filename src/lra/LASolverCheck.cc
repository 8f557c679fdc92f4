/*
 * Carries literals into the simplex and back out as verdicts. An assertion picks one of the atom's
 * two bounds and a check runs the whole simplex; both pass the answer through storeExplanation,
 * where an empty explanation means consistent. The status decides whether getConflict yields
 * anything, so it changes through setStatus wherever the explanation flag matters. Accepted
 * literals go onto the decision trail, and popping uses that trail to undo their polarities and
 * activation counts.
 */
#include "foundation/Exceptions.h"
#include "lra/LASolver.h"

namespace tallisk {

bool LASolver::setStatus(LASolverStatus s) {
    status = s;
    hasExplanation = (s == LASolverStatus::Unsat);
    return getStatus();
}

bool LASolver::getStatus() {
    switch (status) {
    case LASolverStatus::Sat:
    case LASolverStatus::NewSplit:
        return true;
    case LASolverStatus::Unsat:
        return false;
    case LASolverStatus::Unknown:
        status = LASolverStatus::Sat;
        return true;
    default:
        throw ApiException("Status is undef!");
    }
}

bool LASolver::assertLit(PtAsgn l) {
    bool const positive = l.sgn == l_True;
    // Answered before any initialisation, since these terms have no bounds. Asserting the negation
    // of false gives false == false, so it holds.
    if (l.tr == logic.getTerm_true() || l.tr == logic.getTerm_false()) {
        bool const holds = (l.tr == logic.getTerm_true()) == positive;
        if (holds)
            tsolverStats.satCalls++;
        else
            tsolverStats.unsatCalls++;
        return holds;
    }

    if (status == LASolverStatus::Init) initSolver();

    // A literal that already has this value, for instance from a deduction, activates no bound and
    // leaves no trail entry, so popping has nothing to undo for it. The opposite value is not
    // caught here and goes on to the simplex.
    lbool const known = getPolarity(l.tr);
    if (!known.isUndef() && known == l.sgn) {
        tsolverStats.satCalls++;
        return getStatus();
    }

    LABoundRefPair const pair = getBoundRefPair(l.tr);
    LABoundRef const b = positive ? pair.pos : pair.neg;
    if (b == LABoundRef::Undef) throw InternalException("LASolver: literal asserted on an atom without bounds");

    // Polarity and trail entry are set only on acceptance; a refused literal leaves its point
    // without a decision. The polarity comes before the deductions, so deduce already sees this
    // atom as decided.
    if (assertBound(b)) {
        setPolarity(l.tr, l.sgn);
        pushDecision(l);
        getSimpleDeductions(b);
        tsolverStats.satCalls++;
    } else {
        tsolverStats.unsatCalls++;
    }
    return getStatus();
}

bool LASolver::assertBound(LABoundRef b) {
    Simplex::Explanation e = simplex.assertBound(b);
    bool const conflict = !e.empty();
    // Stored even when empty, which wipes the previous conflict. The conflict flag is read first
    // because e is moved from here.
    storeExplanation(std::move(e));
    if (conflict) return setStatus(LASolverStatus::Unsat);
    return getStatus();
}

// Literals and coefficients are pushed in step, so index i of both belongs to the same bound.
// Clearing the divisibility rows marks the new conflict as one of the simplex.
void LASolver::storeExplanation(Simplex::Explanation&& e) {
    explanation.clear();
    explanationCoefficients.clear();
    divisibilityRows.clear();
    for (auto const& term : e) {
        explanation.push(getAsgnByBound(term.boundref));
        explanationCoefficients.push_back(term.coeff);
    }
}

bool LASolver::check_simplex(bool) {
    if (status == LASolverStatus::Init) initSolver();
    Simplex::Explanation e = simplex.checkSimplex();
    bool const conflict = !e.empty();
    storeExplanation(std::move(e));
    setStatus(conflict ? LASolverStatus::Unsat : LASolverStatus::Sat);
    switch (status) {
    case LASolverStatus::Sat:
    case LASolverStatus::NewSplit:
        tsolverStats.satCalls++;
        return true;
    case LASolverStatus::Unsat:
        tsolverStats.unsatCalls++;
        tsolverStats.conflictsSent++;
        tsolverStats.conflictSizeSum += static_cast<float>(explanation.size());
        if (explanation.size() > tsolverStats.maxConflictSize) tsolverStats.maxConflictSize = explanation.size();
        if (explanation.size() < tsolverStats.minConflictSize) tsolverStats.minConflictSize = explanation.size();
        return false;
    case LASolverStatus::Unknown:
        tsolverStats.satCalls++;
        status = LASolverStatus::Sat;
        return true;
    default:
        throw ApiException("Status is undef!");
    }
}

TheoryCheckResult LASolver::check(bool complete) {
    bool const consistent = check_simplex(complete);
    if (!consistent) return TheoryCheckResult::Conflict;
    if (!complete) return TheoryCheckResult::Consistent;
    return checkIntegersAndSplit();
}

void LASolver::getConflict(vec<PtAsgn>& out) {
    if (!hasExplanation) return;
    for (PtAsgn const& l : explanation) out.push(l);
}

void LASolver::getNewSplits(vec<PTRef>& out) {
    out.clear();
    for (PTRef const t : splitClauses) out.push(t);
    splitClauses.clear();
    setStatus(LASolverStatus::Sat);
}

void LASolver::deduce(LABoundRef b) {
    PtAsgn const l = getAsgnByBound(b);
    if (!getPolarity(l.tr).isUndef()) return;
    // The polarity set below stops a second deduction and lets assertLit accept the literal at
    // once if the search sends it back.
    deductions.push(PtAsgn_reason(l.tr, l.sgn, PTRef::Undef));
    setPolarity(l.tr, l.sgn);
    tsolverStats.deductionsDone++;
}

void LASolver::getSimpleDeductions(LABoundRef b) {
    LABound const& bound = boundStore[b];
    LVRef const v = bound.getLVRef();
    int const i = bound.getIdx();
    bool const lower = bound.isLower();
    vec<LABoundRef> const& list = boundStore.getBounds(v);
    // A lower bound implies the weaker ones before it, an upper bound those after it. With lower
    // bounds 1, 3 and 5 in the list, accepting 3 deduces 1 but not 5.
    if (lower) {
        for (int j = i - 1; j >= 0; j--)
            if (boundStore[list[j]].isLower()) deduce(list[j]);
    } else {
        // The last bound of the list is left out.
        for (int j = i + 1; j < list.size() - 1; j++)
            if (boundStore[list[j]].isUpper()) deduce(list[j]);
    }
}

void LASolver::pushDecision(PtAsgn l) {
    decision_trace.push(DecEl{l, backtrackLevel()});
    int_decisions.push(l);
}

PtAsgn LASolver::popDecisions() {
    PtAsgn result = PtAsgn_Undef;
    int const limit = decision_trace_lim.last();
    // With limit 4, a trail of 5 returns its last literal and a trail of 4 returns PtAsgn_Undef.
    // This relies on a point covering at most one literal.
    if (int_decisions.size() - limit == 1) {
        result = decision_trace.last().asgn;
        decision_trace.pop();
    }
    while (int_decisions.size() > limit) int_decisions.pop();
    return result;
}

void LASolver::pushBacktrackPoint() {
    simplex.getModel().pushBacktrackPoint();
    decision_trace_lim.push(int_decisions.size());
    TSolver::pushBacktrackPoint();
}

PtAsgn LASolver::popTermBacktrackPoint() {
    simplex.getModel().popBacktrackPoint();
    // Must run before the limit is popped, because popDecisions reads the last limit.
    PtAsgn const d = popDecisions();
    decision_trace_lim.pop();
    return d;
}

void LASolver::popBacktrackPoint() { popBacktrackPoints(1); }

void LASolver::popBacktrackPoints(unsigned int n) {
    for (unsigned int k = 0; k < n; k++) {
        PtAsgn const d = popTermBacktrackPoint();
        if (d != PtAsgn_Undef) {
            // Without this reset, asserting the literal again would look already known and its
            // bound would never be activated.
            setPolarity(d.tr, l_Undef);
            LVRef const v = getVarForLeq(d.tr);
            // Drops the count; a basic v losing its last bound goes quasi-basic.
            simplex.decreaseActivationCount(v);
        }
        TSolver::popBacktrackPoint();
    }
    simplex.clearBuffers();
    // Leaving a conflict also drops the explanation flag. Init is kept, as otherwise the next
    // assertion would skip initSolver and the waiting atoms would stay unregistered.
    if (status != LASolverStatus::Init) setStatus(LASolverStatus::Sat);
}

void LASolver::printStatistics(std::ostream& os) {
    TSolver::printStatistics(os);
    os << "; Number of LA vars........: " << laVarStore.numVars() << "\n";
    double const seconds = static_cast<double>(timer_sec[0]) + static_cast<double>(timer_usec[0]) / 1000000 +
                           static_cast<double>(timer_sec[1]) + static_cast<double>(timer_usec[1]) / 1000000;
    os << "; LA time..................: " << seconds << " s\n";
}

} // namespace tallisk
