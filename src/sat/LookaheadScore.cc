/*
 * Measures what a lookahead probe gains, in two ways. The classic score takes the trail length
 * before the probe and turns it into the number of literals added since, tightening the
 * per-literal bounds on the way; the deep score does the same with a weighted clause sum. In both,
 * getSolverScore must run before the probe and updateSolverScore while the probe's assignments
 * still stand, because the latter reads the live search state and subtracts the earlier measure.
 */
#include "sat/LookaheadScore.h"

#include "sat/LookaheadSMTSolver.h"

#include <cmath>

namespace tallisk {

ExVal const ExVal::max_val{INT_MAX, INT_MAX, INT_MAX};
DoubleVal const DoubleVal::max_val{INT_MAX, 1.7976931348623157e308};
UBel const LookaheadScoreClassic::UBel_Undef{-1, -1};

std::string ExVal::str() const {
    return "[" + std::to_string(negative) + "," + std::to_string(positive) + "," + std::to_string(round) + "]";
}

bool UBVal::safeToSkip(ExVal const& best) const {
    if (positive.round != best.round || negative.round != best.round) return false;
    int const lo = std::min(positive.bound, negative.bound);
    int const hi = std::max(positive.bound, negative.bound);
    // With best gains 3 and 5, bounds 3 and 4 are skipped; bounds 3 and 6 are not, as 6 could
    // still win the tie.
    return lo < best.minimum() || (lo == best.minimum() && best.maximum() >= hi);
}

// ---- classic ----

double LookaheadScoreClassic::getSolverScore(LookaheadSMTSolver const* s) {
    return static_cast<double>(s->getTrail().size());
}

void LookaheadScoreClassic::updateSolverScore(double& value, LookaheadSMTSolver const* s) {
    vec<Lit> const& trail = s->getTrail();
    int const n = trail.size();
    for (Lit p : trail) updateLAUB(p, n);
    value = static_cast<double>(n) - value;
}

void LookaheadScoreClassic::updateLABest(int v) {
    ExVal const& e = exactValues[v];
    // The larger gain picks the polarity: gains 2 and 5 give the negated literal, and a tie gives
    // the positive one.
    bestBuffer.insert(e, mkLit(v, e.positive < e.negative));
}

void LookaheadScoreClassic::newVar() {
    upperBounds.push(UBVal{UBel_Undef, UBel_Undef});
    exactValues.push(ExVal());
}

void LookaheadScoreClassic::updateLAUB(Lit x, int bound) {
    UBVal& u = upperBounds[var(x)];
    UBel& b = sign(x) ? u.negative : u.positive;
    if (b.round < latestRound || (b.round == latestRound && b.bound > bound)) b = UBel{bound, latestRound};
}

// ---- deep ----

double LookaheadScoreDeep::computeScoreFromClauses(vec<ClauseRef> const& clauses, LookaheadSMTSolver const* s) const {
    ClauseAllocator const& ca = s->getClauseArena();
    double sum = 0;
    for (ClauseRef cr : clauses) {
        Clause const& c = ca[cr];
        int falses = 0;
        int open = 0;
        bool satisfied = false;
        for (int i = 0; i < c.size() && !satisfied; i++) {
            lbool const v = litValue(assignment[var(c[i])], c[i]);
            if (v == l_True)
                satisfied = true;
            else if (v == l_False)
                falses++;
            else
                open++;
        }
        // With two false and two open literals a clause adds 0.25, with none open it adds 1.
        if (!satisfied && falses > 0) sum += std::ldexp(1.0, -open);
    }
    return sum;
}

double LookaheadScoreDeep::getSolverScore(LookaheadSMTSolver const* s) {
    if (cachedRound >= 0 && cachedRound == latestRound) return cachedScore;
    cachedScore = computeScoreFromClauses(s->getClauses(), s) + computeScoreFromClauses(s->getLearnts(), s);
    cachedRound = latestRound;
    return cachedScore;
}

void LookaheadScoreDeep::updateSolverScore(double& value, LookaheadSMTSolver const* s) {
    value = computeScoreFromClauses(s->getClauses(), s) + computeScoreFromClauses(s->getLearnts(), s) - value;
}

} // namespace tallisk
