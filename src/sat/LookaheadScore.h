// Lookahead scores: the judgements the lookahead search delegates, namely the
// value of probing a literal, which variables were handled in the current
// round, which may be skipped, and which literal to branch on.
//
// Rounds: every score carries a round counter (latestRound) that the search
// advances; every per-variable record carries the round in which it was
// written, and a record of an older round counts as absent.
//
// LookaheadScoreClassic values a probe by the literals it assigns (ExVal per
// variable: gains of the positive and the negative probe) and keeps upper
// bounds per literal (UBVal) so that dominated variables can be skipped.
// LookaheadScoreDeep values a probe by the growth of a weighted count of the
// clauses that are shortened but not satisfied (DoubleVal per variable).
// Both keep their best candidates in a BestLiteralBuffer.
//
// Invariant: the per-variable tables have at least one entry per variable of
// the search (newVar appends one); the buffer has at least one slot.
#pragma once

#include "foundation/Pair.h"
#include "foundation/Vec.h"
#include "sat/SolverTypes.h"
#include "terms/Lbool.h"

#include <algorithm>
#include <climits>
#include <string>

namespace tallisk {

class LookaheadSMTSolver;

// Gains of probing both literals of a variable, and the round they belong to.
struct ExVal {
    int positive = -1;
    int negative = -1;
    int round = -1;

    ExVal() = default;
    ExVal(int p, int n, int r) : positive(p), negative(n), round(r) {}

    static ExVal const max_val;

    int minimum() const { return std::min(positive, negative); }
    int maximum() const { return std::max(positive, negative); }
    // Newer rounds first, then the larger smaller gain, then the larger
    // larger gain; ties rank the newcomer (this) above.
    bool ranksAbove(ExVal const& y) const {
        if (round != y.round) return round > y.round;
        if (minimum() != y.minimum()) return minimum() > y.minimum();
        return maximum() >= y.maximum();
    }
    // Whether this replaces c as the worst candidate of a buffer.
    bool worstBefore(ExVal const& c) const { return round < c.round || (round == c.round && minimum() <= c.minimum()); }
    // "[negative,positive,round]".
    std::string str() const;
};

// A probe value of the deep score and its round.
struct DoubleVal {
    int round = -1;
    double value = -1.7976931348623157e308;

    DoubleVal() = default;
    DoubleVal(int r, double v) : round(r), value(v) {}

    static DoubleVal const max_val;

    bool ranksAbove(DoubleVal const& y) const { return round > y.round || (round == y.round && value >= y.value); }
    bool worstBefore(DoubleVal const& c) const { return round < c.round || (round == c.round && value <= c.value); }
};

// An upper bound on the gain of probing one literal, and its round.
struct UBel {
    int bound;
    int round;
};

// Upper bounds of both literals of a variable.
struct UBVal {
    UBel positive;
    UBel negative;

    // Whether the variable cannot beat best: both bounds are of best's round
    // and their smaller one is below best's smaller gain, or equal to it
    // while best's larger gain is at least their larger one.
    bool safeToSkip(ExVal const& best) const;
};

// The best candidates seen, in size slots; the next better candidate
// replaces the worst slot.
template <class V> class BestLiteralBuffer {
    int size;                     // number of slots, at least 1
    vec<pair<V, Lit>> entries;    // (value, literal) per slot
    vec<lbool> const& assignment; // the search's assignment
    V worst;                      // the value in slot worstIndex
    int worstIndex = 0;           // slot the next better candidate replaces
    bool randomize;               // getLit starts at a random slot
    double seed;                  // generator state of the random start

public:
    // A size below 1 gets one slot: the worst candidate is read from the
    // first slot.
    BestLiteralBuffer(int sz, vec<lbool> const& assignment, bool randomize, double seed)
        : size(std::max(1, sz)), assignment(assignment), randomize(randomize), seed(seed) {
        for (int i = 0; i < size; i++) entries.push(pair<V, Lit>{V(), Lit_Undef});
        worst = entries[0].first;
    }

    // Offers a candidate; kept when it ranks above the worst one.
    void insert(V const& x, Lit l) {
        if (!x.ranksAbove(worst)) return;
        entries[worstIndex] = pair<V, Lit>{x, l};
        V c = V::max_val;
        int p = worstIndex;
        for (int i = 0; i < size; i++) {
            int const slot = (p + i) % size;
            V const& y = entries[slot].first;
            if (y.worstBefore(c)) {
                c = y;
                p = slot;
            }
        }
        worst = c;
        worstIndex = p;
    }

    // The first slot, from a start index outwards, whose literal is defined
    // and unassigned; Lit_Undef when none is.
    Lit getLit() {
        int a = 0;
        if (randomize) {
            seed *= 1389796;
            int const q = static_cast<int>(seed / 2147483647);
            seed -= static_cast<double>(q) * 2147483647;
            a = static_cast<int>((seed / 2147483647) * size);
        }
        auto qualifies = [this](int slot) {
            Lit const l = entries[slot].second;
            return l != Lit_Undef && var(l) < assignment.size() && assignment[var(l)].isUndef();
        };
        for (int j = 0; j < size; j++) {
            if (a + j < size && qualifies(a + j)) return entries[a + j].second;
            if (a - j >= 0 && qualifies(a - j)) return entries[a - j].second;
        }
        return Lit_Undef;
    }
};

class LookaheadScore {
protected:
    vec<lbool> const& assignment; // the search's assignment

public:
    int latestRound = 0; // the current round

    explicit LookaheadScore(vec<lbool> const& assignment) : assignment(assignment) {}
    LookaheadScore(LookaheadScore const&) = delete;
    LookaheadScore& operator=(LookaheadScore const&) = delete;
    virtual ~LookaheadScore() = default;

    // Records the two (truncated) probe gains of a variable for this round.
    virtual void setLAValue(int v, int positiveValue, int negativeValue) = 0;
    // The measure of the search state that a probe's gain is taken from.
    virtual double getSolverScore(LookaheadSMTSolver const* s) = 0;
    // Turns the measure taken before a probe into the probe's gain.
    virtual void updateSolverScore(double& value, LookaheadSMTSolver const* s) = 0;
    // Offers v's values of this round to the best-literal buffer.
    virtual void updateLABest(int v) = 0;
    // Appends the records of a new variable.
    virtual void newVar() = 0;
    // The literal to branch on, Lit_Undef when none qualifies.
    virtual Lit getBest() = 0;
    virtual void setChecked(int v) = 0;
    virtual bool isAlreadyChecked(int v) const = 0;
    // Whether v need not be probed, given the best literal so far.
    virtual bool safeToSkip(int v, Lit best) const = 0;
};

class LookaheadScoreClassic : public LookaheadScore {
    vec<UBVal> upperBounds;              // per variable
    vec<ExVal> exactValues;              // per variable
    BestLiteralBuffer<ExVal> bestBuffer; // best candidates

public:
    static UBel const UBel_Undef;

    LookaheadScoreClassic(vec<lbool> const& assignment, int bufferSize, bool randomize, double seed)
        : LookaheadScore(assignment), bestBuffer(bufferSize, assignment, randomize, seed) {}

    void setLAValue(int v, int p, int n) override { setLAExact(v, p, n); }
    double getSolverScore(LookaheadSMTSolver const* s) override;
    void updateSolverScore(double& value, LookaheadSMTSolver const* s) override;
    void updateLABest(int v) override;
    void newVar() override;
    Lit getBest() override { return bestBuffer.getLit(); }
    void setChecked(int v) override { exactValues[v].round = latestRound; }
    bool isAlreadyChecked(int v) const override { return exactValues[v].round == latestRound; }
    bool safeToSkip(int v, Lit best) const override { return upperBounds[v].safeToSkip(exactValues[var(best)]); }

    // Records bound for literal x; within a round the smallest bound stays.
    void updateLAUB(Lit x, int bound);
    void setLAExact(int v, int p, int n) { exactValues[v] = ExVal(p, n, latestRound); }

    ExVal const& exactValue(int v) const { return exactValues[v]; }
    UBVal const& upperBound(int v) const { return upperBounds[v]; }
};

class LookaheadScoreDeep : public LookaheadScore {
    int cachedRound = -1;                    // round for which cachedScore holds
    BestLiteralBuffer<DoubleVal> bestBuffer; // best candidates
    vec<DoubleVal> exactValues;              // per variable
    double cachedScore = 0;                  // clause score at the start of cachedRound

public:
    LookaheadScoreDeep(vec<lbool> const& assignment, int bufferSize, bool randomize, double seed)
        : LookaheadScore(assignment), bestBuffer(bufferSize, assignment, randomize, seed) {}

    // The value p + n + 1024 p n, computed with 32-bit wrap-around.
    void setLAValue(int v, int p, int n) override { exactValues[v] = DoubleVal(latestRound, combine(p, n)); }
    double getSolverScore(LookaheadSMTSolver const* s) override;
    void updateSolverScore(double& value, LookaheadSMTSolver const* s) override;
    void updateLABest(int v) override { bestBuffer.insert(exactValues[v], mkLit(v, true)); }
    void newVar() override { exactValues.push(DoubleVal()); }
    Lit getBest() override { return bestBuffer.getLit(); }
    void setChecked(int v) override { exactValues[v].round = latestRound; }
    bool isAlreadyChecked(int v) const override { return exactValues[v].round == latestRound; }
    bool safeToSkip(int v, Lit) const override { return exactValues[v].round == latestRound; }

    // Sum over the clauses of 0.5^u for each clause that has no true literal,
    // at least one false one and u unassigned ones.
    double computeScoreFromClauses(vec<ClauseRef> const& clauses, LookaheadSMTSolver const* s) const;

    static double combine(int p, int n) {
        uint32_t const up = static_cast<uint32_t>(p);
        uint32_t const un = static_cast<uint32_t>(n);
        uint32_t const sum = up + un + 1024u * up * un;
        return static_cast<double>(static_cast<int32_t>(sum));
    }
    DoubleVal const& exactValue(int v) const { return exactValues[v]; }
};

} // namespace tallisk
