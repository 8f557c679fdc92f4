// LASolver: the theory solver of linear arithmetic over the reals and the
// integers.
//
// Atoms are inequalities c <= t in the arithmetic logic's normal form. The
// term t gets one solver variable (a term and its negation share it); a sum
// also gets a tableau row. Each atom becomes a pair of bounds on that
// variable: the one its true literal activates and the complementary one its
// false literal activates. Asserting a literal activates its bound in the
// simplex, a check runs the simplex, a conflict is the set of literals whose
// bounds the simplex combined (with their Farkas coefficients), and bounds
// implied along a variable's sorted bound list are offered as deductions.
//
// Lifecycle: while the status is Init, declared atoms only wait in the list
// of informed atoms. The first assertion or check registers them all (terms,
// rows, bound pairs sorted at once) and the status becomes Sat; later atoms
// are registered and inserted one by one. clearSolver returns to Init.
//
// Backtracking: the theory handler pushes one backtrack point before every
// literal it hands to any solver, so a point of this solver covers at most
// one accepted literal. A point is a point of the model (bound trail), the
// length of the decision trail, and the base's point (deductions).
//
// Integers: variables are marked integer (Int terms, sums of integer
// variables with integral coefficients). A complete check whose rational
// solution gives one of them a non-integral value stays Consistent but leaves
// a split clause for the search (status NewSplit): a branch (t <= c) or
// (c + 1 <= t) on a pseudo-randomly chosen variable, or, every tenth attempt
// in the process, a cut from the bounds tight at the current point. While
// interpolants are produced there are no cuts (their atoms mix the
// partitions): equalities without an integral solution are then a conflict
// whose interpolant is a divisibility constraint, and branching stops at a
// limit with Undecided.
#pragma once

#include "arith/ArithLogic.h"
#include "arith/Polynomial.h"
#include "foundation/Delta.h"
#include "foundation/FastRational.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "lra/LABoundStore.h"
#include "lra/LARefs.h"
#include "lra/LAVarMapper.h"
#include "lra/LAVarStore.h"
#include "lra/Simplex.h"
#include "theory/InterpolationTypes.h"
#include "theory/TSolver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallisk {

class FarkasInterpolator;

class LASolver : public TSolver {
public:
    // The solver's state; the status test maps Sat and NewSplit to true,
    // Unsat to false, Unknown to true (stored as Sat) and Init to an error.
    enum class LASolverStatus : int32_t { Init = 0, Sat = 2, Unsat = 3, NewSplit = 4, Unknown = 5 };

    // An accepted literal and the backtrack level at which it was accepted.
    struct DecEl {
        PtAsgn asgn;
        int level;
    };

    // Counters of the integer splits.
    struct IntegerStats {
        uint64_t branches = 0;       // branch splits added
        uint64_t cuts = 0;           // cut splits added
        uint64_t divisibilities = 0; // conflicts of equalities without an integer solution
    };

    // One equality of a divisibility conflict: an integer variable fixed by
    // two bounds, its term as a combination of variables with integral
    // coefficients (the fixed value scaled alike), and its multiplier in the
    // combination that has integral coefficients but no integral value.
    struct DivisibilityRow {
        PTRef term;                                               // the fixed variable's term
        FastRational value;                                       // its fixed value
        PtAsgn lower;                                             // the literal of its lower bound
        PtAsgn upper;                                             // the literal of its upper bound
        std::vector<std::pair<PTRef, FastRational>> coefficients; // scaled: variable, integer
        FastRational rhs;                                         // value scaled alike
        FastRational multiplier;                                  // non-zero
    };

    // Branches a solver makes while interpolants are produced, between two
    // integral points, before it answers Undecided: cuts are off then, and
    // branching alone need not end.
    static constexpr uint64_t maxBranchesWhileInterpolating = 10000;

private:
    ArithLogic& logic;
    LAVarStore laVarStore;
    LAVarMapper laVarMapper;
    LABoundStore boundStore;
    // Mutable: reading a value may turn a lazily kept row into an up-to-date
    // one, which changes no value.
    mutable Simplex simplex;
    vec<PtAsgn> int_decisions;                         // decision trail: accepted literals in order
    vec<int> decision_trace_lim;                       // trail length at each backtrack point
    vec<DecEl> decision_trace;                         // decision records
    std::vector<FastRational> explanationCoefficients; // Farkas coefficient of each explanation literal
    vec<PtAsgn> LABoundRefToLeqAsgn;                   // by bound id: the literal activating it
    vec<LABoundRefPair> LeqToLABoundRefPair;           // by atom id: bounds of its true / false literal
    int64_t timer_sec[2] = {0, 0};                     // time accounting, seconds (not measured)
    int64_t timer_usec[2] = {0, 0};                    // time accounting, microseconds (not measured)
    Map<LVRef, bool, LVRefHash> int_vars_map;          // integer variables
    vec<LVRef> int_vars;                               // the same, in marking order
    double random_seed = 123.0;                        // seed of the integer branching choice
    std::vector<FastRational> concrete_model;          // by variable: the value with δ fixed
    LASolverStatus status = LASolverStatus::Init;
    IntegerStats intStats;
    std::vector<DivisibilityRow> divisibilityRows; // the last conflict's rows when it was one of divisibility
    uint64_t branchesWhileInterpolating = 0;       // since the last integral point or clear

    // ---- atoms, terms, bounds ----

    // Gives every variable up to v a count, a model entry and a bound list.
    void makeReadyFor(LVRef v);
    // The pair (upper value, lower value) of the bounds of "v >= c" (strict:
    // "v > c"); integer variables round to integral values.
    std::pair<Delta, Delta> getBoundsValue(LVRef v, FastRational const& c, bool strict) const;
    static std::pair<Delta, Delta> getBoundsValueForIntVar(FastRational const& c, bool strict);
    static std::pair<Delta, Delta> getBoundsValueForRealVar(FastRational const& c, bool strict);

    // ---- assertion, check, backtracking ----

    // Activates b in the simplex; false (status Unsat, explanation stored)
    // when it contradicts an active bound.
    bool assertBound(LABoundRef b);
    // Turns a simplex explanation into the explanation literals and their
    // coefficients.
    void storeExplanation(Simplex::Explanation&& e);
    bool check_simplex(bool complete);
    // Sets the status (and the has-explanation flag); answers the status test.
    bool setStatus(LASolverStatus s);
    bool getStatus();
    // Deduces the literal of b unless its atom already has a value.
    void deduce(LABoundRef b);
    // Deduces the bounds implied by the accepted bound b on its variable.
    void getSimpleDeductions(LABoundRef b);
    void pushDecision(PtAsgn l);
    PtAsgn popDecisions();
    PtAsgn popTermBacktrackPoint();
    // collectEqualitiesFor with every pair of one value, or with the pairs of
    // the first term of each value only.
    // join, when given, decides which pairs of one value are taken (see
    // collectSpanningEqualitiesFor).
    vec<PTRef> collectEqualities(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known,
                                 bool allPairs, std::function<bool(PTRef, PTRef)> const* join = nullptr);

public:
    // A solver named after the descriptor.
    LASolver(SolverDescr dls, SMTConfig& c, ArithLogic& l);
    // A solver with the "LA Solver" descriptor.
    LASolver(SMTConfig& c, ArithLogic& l);
    ~LASolver() override;

    // ---- TSolver operations ----

    // Back to the initial status with empty stores; the concrete model, the
    // explanation coefficients and the seed stay.
    void clearSolver() override;
    // Asserts a literal of a declared atom (the terms true and false are
    // answered directly). Returns false when the bounds became inconsistent;
    // the explanation is then available. Initialises the solver first.
    bool assertLit(PtAsgn l) override;
    void pushBacktrackPoint() override;
    void popBacktrackPoint() override;
    // Pops n points; then empties the simplex's buffers and, unless the
    // solver is uninitialised, sets the status to Sat.
    void popBacktrackPoints(unsigned int n) override;
    // Runs the simplex (initialising the solver first). Conflict with the
    // explanation stored, or Consistent; a complete check then looks at the
    // integer variables (checkIntegersAndSplit).
    TheoryCheckResult check(bool complete) override;
    // Enters the concrete value of every numeric variable term into the
    // builder (computeModel must have run).
    void fillTheoryFunctions(ModelBuilder& mb) const override;
    // Fixes δ and computes the concrete value of every variable.
    void computeModel() override;
    // Appends the explanation literals when there is an explanation.
    void getConflict(vec<PtAsgn>& out) override;
    // Replaces out by the pending split terms; status Sat.
    void getNewSplits(vec<PTRef>& out) override;
    // Equalities between terms whose current values coincide (or, when none
    // do, one pair whose values meet at the δ that computeModel takes), not
    // in known.
    vec<PTRef> collectEqualitiesFor(vec<PTRef> const& terms,
                                    std::unordered_set<PTRef, PTRefHash> const& known) override;
    // The same, but of the terms of one value only those between the first
    // and each other one: enough to fix which terms are equal, and linear in
    // the number of terms.
    vec<PTRef> collectSpanningEqualitiesFor(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known);
    // The same, but a pair is taken only when join(first, other) answers
    // true (the caller's record of terms already known equal; join also
    // records the pair).
    vec<PTRef> collectSpanningEqualitiesFor(vec<PTRef> const& terms, std::unordered_set<PTRef, PTRefHash> const& known,
                                            std::function<bool(PTRef, PTRef)> const& join);
    // Accepts an Int or Real "<=" atom once; registers it at once when the
    // solver is initialised.
    void declareAtom(PTRef a) override;
    Logic& getLogic() override;
    // True exactly for atoms whose symbol is the Int or Real "<=".
    bool isValid(PTRef a) override;
    void printStatistics(std::ostream& os) override;

    // ---- atoms, terms and bounds ----

    // The variable of a term of an atom, with a tableau row for a sum.
    LVRef registerArithmeticTerm(PTRef t);
    // The row of the sum t over solver variables (describes the
    // representative of t's variable).
    std::unique_ptr<PolynomialT<LVRef>> expressionToLVarPoly(PTRef t);
    // The variable of t, created with the representative t or -t.
    LVRef getLAVar_single(PTRef t);
    // Marks v as integer when its representative has sort Int.
    void notifyVar(LVRef v);
    void markVarAsInt(LVRef v);
    // Creates the bound pair of the atom c <= t (t registered).
    LABoundStore::BoundInfo addBound(PTRef leq);
    void setBound(PTRef leq) { (void)addBound(leq); }
    // addBound and sorted insertion, unless the atom has its bounds already.
    void updateBound(PTRef leq);
    // The variable of the term of the atom c <= t.
    LVRef getVarForLeq(PTRef leq) const;
    // The value of a numeral.
    FastRational getNum(PTRef r) const { return logic.getNumConst(r); }
    // The literal whose assertion activates b.
    PtAsgn getAsgnByBound(LABoundRef b) const;
    // Registers every waiting atom; status Sat. Throws InternalException
    // "Solver can not be initialized in the state different from INIT".
    void initSolver();

    // ---- integers ----

    // Whether the current value of v is integral (no infinitesimal part).
    bool isModelInteger(LVRef v) const;
    // The current value of t for the cut search (a term and its negation
    // share one variable, so the negation reads the value negated).
    FastRational cutValue(PTRef t) const;

    // Sat when every integer variable is integral; otherwise a branch or a
    // cut is added to the pending splits (NewSplit). Consistent either way.
    TheoryCheckResult checkIntegersAndSplit();
    // Whether this attempt tries a cut: never while interpolants are
    // produced, otherwise every tenth attempt in the process.
    bool shouldTryCutFromProof();
    // A cut from the tight bounds as a pending split (Consistent), or
    // Undecided when none was found.
    TheoryCheckResult cutFromProof();
    // A pseudo-random element of list (non-empty); advances the seed.
    LVRef splitOnRandom(vec<LVRef> const& list);
    // The equalities among the bounds (integer variables whose lower and
    // upper bounds coincide) as a system over the variables: when it has a
    // rational but no integral solution, a conflict of the bounds of the
    // equalities needed to show it (Conflict, the rows kept for the
    // interpolant); otherwise Consistent and nothing changes.
    TheoryCheckResult checkDivisibility();

    // ---- interpolation of the last conflict ----

    // The interpolant over the rationals for the A partitions of mask;
    // labels (may be null) colour the explanation's atoms, the partition
    // masks every other term.
    PTRef getRealInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels, PartitionManager& pm);
    // The interpolant over the integers, from the integer-strengthened
    // explanation, or for a divisibility conflict a divisibility constraint;
    // labels must colour every explanation atom.
    PTRef getIntegerInterpolant(std::map<PTRef, icolor_t> const& labels);
    // The interpolant of the last conflict when it was one of divisibility.
    PTRef getDivisibilityInterpolant(std::map<PTRef, icolor_t> const& labels) const;
    // The engine of ":interpolation-lra-algorithm" run on fi: 2 dual Farkas,
    // 3 flexible with the factor ":interpolation-lra-factor" (default 1/2),
    // 4 decomposed, 5 dual decomposed, any other value Farkas. Throws
    // ApiException for a factor text that is no rational number and the
    // engines' errors.
    PTRef interpolateUsingEngine(FarkasInterpolator& fi) const;

    // ---- queries after a check ----

    // The value the current values suggest for a declared atom, undefined
    // for an atom never declared or whose value satisfies neither bound.
    lbool getPolaritySuggestion(PTRef a) const;
    // Sets the concrete model entry of v to r + d * delta.
    void computeConcreteModel(LVRef v, FastRational const& delta);
    // The concrete value of v after computeModel.
    FastRational const& getConcreteValue(LVRef v) const { return concrete_model[v.x]; }

    // ---- read access ----

    LASolverStatus getSolverStatus() const { return status; }
    // Coefficients of the explanation literals, in the same order.
    std::vector<FastRational> const& getExplanationCoefficients() const { return explanationCoefficients; }
    // The number of solver variables.
    uint32_t numVars() const { return laVarStore.numVars(); }
    // Whether v was marked integer.
    bool isIntVar(LVRef v) const { return int_vars_map.has(v); }
    // The integer variables in marking order.
    vec<LVRef> const& getIntVars() const { return int_vars; }
    // Cut attempts counted by every solver of the process so far.
    static uint64_t getCutAttemptCount();
    IntegerStats const& getIntegerStats() const { return intStats; }
    LAVarMapper const& getVarMapper() const { return laVarMapper; }
    LABoundStore const& getBoundStore() const { return boundStore; }
    // The bounds of an atom's two literals (fill value when it has none).
    LABoundRefPair getBoundRefPair(PTRef leq) const;
    // The current value of v (turning a lazily kept row up to date).
    Delta getValuation(LVRef v) const { return simplex.getValuation(v); }
    // The current value of a numeral or of a term with a solver variable
    // (a negated term takes the negated value) into out; false for any other
    // term.
    bool getTermValue(PTRef t, Delta& out) const;
    // Moves apart, where the bounds leave room, terms whose values coincide
    // though they lie in different classes: classes[i] names the class of
    // terms[i] (the other solver's; equal names, one class). A value belongs
    // to the class of the first term having it; a term of another class goes
    // to its own class's value or to a value no term had, moving its
    // variable (or, for a basic one, a non-basic variable of its row) with
    // the basic variables following, so every bound still holds. Values the
    // bounds fix stay. Only real variables move (an integer one must stay
    // integral). After a consistent check.
    void separateValues(vec<PTRef> const& terms, vec<PTRef> const& classes);
    // Number of backtrack limits minus 1.
    int backtrackLevel() const { return decision_trace_lim.size() - 1; }
};

} // namespace tallisk
