// Egraph: the theory solver for equality with uninterpreted functions.
//
// Congruence closure over the enodes of an EnodeStore. Classes are circular
// member lists with a root; every merge adds an edge to the explanation
// forest of the Explainer, so each conflict can be explained by the asserted
// literals that cause it. Disequalities live in the forbid lists of the class
// roots; an n-ary distinct term with index i sets bit i of the
// distinctionClasses mask on the roots of its arguments. A Bool term merged
// with true or false has its value deduced (an equality or distinct atom only
// when its arguments' classes already agree with that value).
//
// Congruence: the use vector of a class (indexed by the cgid of its root)
// lists the enodes with an argument in it; when a class joins another, its
// parents are re-signed and those whose new signature is already in the
// signature table are queued for merging.
//
// Every change that depends on asserted literals is recorded on undoStack; a
// backtrack point is a size of that stack (kept in the base's
// backtrackPoints), and popping a point undoes the entries above it exactly
// in reverse. Invariants at rest: pending is empty; the root of a class that
// holds a constant is that constant; every signature-table entry occupies one
// live unmarked slot in the use vector of each of its distinct argument
// classes.
//
// Bool terms. A Bool-valued term that takes part in equality reasoning (a
// predicate application, a Bool read of an array, an equality or distinct
// atom, a Bool argument of a function, select or store, connectives
// included) is known twice: to the search as a literal (a connective with its
// clausal definition), and here as an enode that joins true or false with the
// value the search gives it. So isValid accepts every such term as an atom
// (its value is asserted here, and what congruence deduces about it goes
// back), an n-ary distinct term asserted true joins true like a binary one,
// and a term and its negation, when both have enodes, are linked and kept
// apart whichever of the two was made first, at whatever check. Whether an
// atom acts as an equality, a distinct term or an opaque Bool term is fixed
// by the shape its enode was given at creation, never re-derived from marks
// that later checks add. At a complete check every Bool class thus holds
// true or false.
//
// A term declared while its congruent twin is already in the table (a term
// of a split clause arriving mid-search) is merged with that twin at once, at
// declaration and again when backtracking re-signs it. Popping several
// points in one call backtracks once, so such terms are re-signed once and
// not at every level in between.
//
// Congruence lemmas (when the handler turns them on): an argument pair of a
// congruence edge that keeps coming up in conflict explanations gets a split
// clause, its one-level explanation implying its equality, with new equality
// atoms between existing terms; the clauses are handed out by getNewSplits.
//
// Contract with the handler: atoms (and their subterms) are declared before
// their literals are asserted; literals come between pushBacktrackPoint and
// popBacktrackPoint; after assertLit answers false the handler reads
// getConflict and backtracks. Every conflict is found in assertLit, so check
// always answers Consistent.
#pragma once

#include "euf/EgraphModelBuilder.h"
#include "euf/EnodeStore.h"
#include "euf/Explainer.h"
#include "euf/ForbidAllocator.h"
#include "euf/U64FlatMap.h"
#include "euf/UseVector.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "theory/TSolver.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallisk {

class InterpolatingExplainer;
class Logic;
class ModelBuilder;

class Egraph : public TSolver {
public:
    // Which explainer the Egraph uses: 0 plain, 1 interpolating (any other
    // value is taken as 0).
    enum class ExplainerType : int { Plain = 0, Interpolating = 1 };

    // One entry of the undo stack.
    struct Undo {
        enum class Action : int {
            UndoNone = 0,
            UndoMerge = 1,       // arg: the root that joined another class
            UndoDisequality = 2, // arg: the second root of a disequality
            UndoDistinction = 3, // arg: the distinct term
            UndoSignature = 5,   // arg: an enode entered into the signature table at a backtrack level
            UndoPolarity = 6     // arg: an asserted atom
        };
        int action;   // an Action code
        uint32_t arg; // ERef or PTRef value, by action
    };

    // Time accumulator: two (seconds, microseconds) pairs.
    struct TimeAccumulator {
        int64_t sec1 = 0, usec1 = 0, sec2 = 0, usec2 = 0;
        double value() const {
            return static_cast<double>(sec1) + static_cast<double>(usec1) / 1000000.0 + static_cast<double>(sec2) +
                   static_cast<double>(usec2) / 1000000.0;
        }
    };

protected:
    Logic& logic;
    std::unique_ptr<Explainer> explainer;
    std::vector<UseVector> useVectors; // by cgid
    PTRefFlatMap<ERef> negatedEnodes;  // Bool term -> enode of its negation
    ELAllocator forbidAllocator;
    EnodeStore enodeStore;
    double faGarbageFrac = 0.5; // compaction threshold of the forbid region
    TimeAccumulator egraphTime;
    TimeAccumulator backtrackTime;
    TimeAccumulator explainTime;
    int eqClassCount = 0; // printed as the class count
    std::unique_ptr<EgraphClassModel> model;
    PTRefFlatMap<bool> declared;        // the terms declared (as a set)
    vec<std::pair<ERef, ERef>> pending; // pairs waiting to be merged
    vec<Undo> undoStack;
    // Per merge not yet undone, the signature hashes of the joining class's
    // parents before it joined, in slot order (see processParentsBeforeMerge).
    vec<uint32_t> sigHashes;
    std::vector<uint32_t> rootScratch; // argument root cgids of a wide enode

    // Congruence lemmas (off unless the handler turns them on): argument
    // pairs of congruence edges met in conflict explanations are counted;
    // a pair met often enough has its one-level explanation turned into a
    // split clause with an equality atom for it and for each argument pair
    // below it, so the search can reuse the intermediate equalities instead
    // of finding each combination of the literals under them anew.
    bool lemmasOn = false;
    vec<std::pair<ERef, ERef>> congruenceLog;
    U64FlatMap<int> pairUses; // term pair -> uses since its last lemma
    std::unordered_set<PTRef, PTRefHash> lemmasMade;

public:
    // Uses of one argument pair in conflict explanations before it gets a
    // lemma, the most literals in a lemma, and the most lemmas per Egraph.
    static constexpr int lemmaThreshold = 20;
    static constexpr int lemmaMaxSize = 16;
    static constexpr int lemmaMaxCount = 200000;

    // The solver of the "UF Solver" descriptor. Reads no option.
    Egraph(SMTConfig& c, Logic& l, ExplainerType type);
    Egraph(SMTConfig& c, Logic& l) : Egraph(c, l, ExplainerType::Plain) {}
    ~Egraph() override;

    // ---- TSolver ----
    // Drops the model snapshot and nothing else.
    void clearSolver() override;
    // False when the literal contradicts the classes; the explanation is then
    // ready. Throws InternalException "Internal error: Negated distinct
    // asserted to Egraph" for a distinct of three or more arguments asserted
    // false.
    bool assertLit(PtAsgn lit) override;
    void pushBacktrackPoint() override;
    void popBacktrackPoint() override;
    // Pops n points with one backtrack to the lowest: terms declared above
    // it are re-signed once, not once per point.
    void popBacktrackPoints(unsigned int n) override;
    // Always Consistent: conflicts are found while asserting.
    TheoryCheckResult check(bool) override { return TheoryCheckResult::Consistent; }
    // Puts the values of the class model into mb (computeModel must have run).
    void fillTheoryFunctions(ModelBuilder& mb) const override;
    // Takes the class model once (kept until clearSolver).
    void computeModel() override;
    // Appends the explanation when there is one.
    void getConflict(vec<PtAsgn>& out) override;
    // The equalities between terms of one class among terms, without known.
    vec<PTRef> collectEqualitiesFor(vec<PTRef> const& terms,
                                    std::unordered_set<PTRef, PTRefHash> const& known) override;
    // Creates the enodes of an atom and its subterms.
    void declareAtom(PTRef a) override;
    // Moves the waiting lemma clauses into the argument.
    void getNewSplits(vec<PTRef>& out) override;
    Logic& getLogic() override { return logic; }
    // Theory equalities, uninterpreted predicates and distinct terms.
    bool isValid(PTRef a) override;
    void printStatistics(std::ostream& os) override;

    // Turns congruence lemmas on or off. They add equality atoms between
    // existing terms, so they are for handlers without proofs or
    // interpolation.
    void setCongruenceLemmas(bool on) { lemmasOn = on; }
    bool congruenceLemmasOn() const { return lemmasOn; }

    // ---- queries ----
    // The value suggested for an equality or binary distinct atom: implied
    // by the classes, or undefined.
    lbool getPolaritySuggestion(PTRef a);
    // The last suggestion without a value (taken off the list), or PTRef::Undef.
    PTRef getSuggestion();
    // Read access for the solvers built on the classes and for tests.
    EnodeStore& getEnodeStore() { return enodeStore; }
    EnodeStore const& getEnodeStore() const { return enodeStore; }
    Explainer& getExplainer() { return *explainer; }
    EgraphClassModel const* getModel() const { return model.get(); }
    void clearModel() { model.reset(); }
    // Whether the terms, which must have enodes, are in one class.
    bool areEqual(PTRef x, PTRef y) const { return enodeStore[x].getRoot() == enodeStore[y].getRoot(); }
    ERef getRoot(ERef e) const { return enodeStore[e].getRoot(); }
    vec<Undo> const& getUndoStack() const { return undoStack; }
    UseVector const& getUseVector(ERef e) const { return useVectors[enodeStore[e].getCid()]; }
    ELAllocator const& getForbidAllocator() const { return forbidAllocator; }
    // Compacts the forbid region (done automatically before disequalities).
    void faGarbageCollect();

    // An equality (distinct term) all of whose arguments have enodes; any
    // other atom is treated as an opaque Bool term joined with true or false.
    bool isEffectivelyEquality(PTRef a) const;
    bool isEffectivelyDisequality(PTRef a) const;
    bool isEffectivelyUP(PTRef a) const;

    // Whether the classes of x and y must stay apart; out gets the reason.
    bool unmergeable(ERef x, ERef y, Expl& out) const;

protected:
    // ---- assertion (Egraph.cc) ----
    // The literal of an atom without an enode, through the term map.
    bool assertWithoutEnode(PtAsgn lit);
    bool addEquality(PtAsgn lit);
    bool addDisequality(PtAsgn lit);
    bool addTrue(PTRef p);
    bool addFalse(PTRef p);
    // The same for an atom whose enode e is known.
    bool addEquality(PtAsgn lit, ERef e);
    bool addDisequality(PtAsgn lit, ERef e);
    bool addTrue(PTRef p, ERef e);
    bool addFalse(PTRef p, ERef e);
    bool assertEq(PTRef x, PTRef y, PtAsgn r);
    bool assertEq(ERef x, ERef y, PtAsgn r);
    bool assertNEq(PTRef x, PTRef y, Expl const& expl);
    // x and y kept apart, given as the enodes of the two arguments.
    bool assertNEqArgs(ERef x, ERef y, Expl const& expl);
    bool assertDist(PTRef t, PtAsgn r);
    void doExplain(ERef x, ERef y, PtAsgn r);
    void explainConstants(ERef x, ERef y);
    void explainUnmergeable(ERef a, ERef b, Expl const& why);
    void deduce(ERef r, ERef m, PtAsgn reason);
    bool deductionHolds(ERef e, lbool value) const;
    vec<PtAsgn> explainForConflict(ERef x, ERef y);
    void learnFromCongruences();
    PTRef makeLemma(ERef a, ERef b);

    // ---- declarations (EgraphDeclare.cc) ----
    void declareTermRecursively(PTRef t);
    void declareTerm(PTRef t);
    void markInformed(PTRef t);
    void mergeCongruent(ERef e, ERef q);

    // ---- merging (EgraphMerge.cc) ----
    // The forbid-list part of unmergeable, for the roots rx and ry.
    bool forbidListsSeparate(ERef rx, ERef ry, Expl& out) const;
    bool mergeLoop(PtAsgn r);
    void merge(ERef x, ERef y, PtAsgn r);
    void mergeEquivalenceClasses(ERef r, ERef m);
    void processParentsBeforeMerge(ERef m);
    void processParentsAfterMerge(ERef m);
    // Enters parent p under its new signature and lists it in the use
    // vectors of its argument classes; when the signature is present, the
    // entry holding it (p is then left out of both).
    ERef resignParent(ERef p);
    static void mergeDistinctionClasses(Enode& r, Enode const& m);
    void ensureUseVectorFor(ERef e);
    void addToUseVectors(ERef e);
    void removeFromUseVectors(ERef e);
    void removeFromUseVectorsExcept(ERef e, uint32_t cgid);
    bool childDuplicatesClass(ERef e, uint32_t i) const;
    UseVector& U(ERef e) { return useVectors[enodeStore[e].getRootCid()]; }

    // ---- undo (EgraphUndo.cc) ----
    void pushUndo(Undo::Action a, uint32_t arg) { undoStack.push(Undo{static_cast<int>(a), arg}); }
    void backtrackToStackSize(size_t n);
    void undoMerge(ERef m);
    void undoDistinction(PTRef t);
    void reanalyze(ERef e);
    void processParentsBeforeUnMerge(ERef m);
    void processParentsAfterUnMerge(ERef m);
    // Lists p again in the use vectors of its argument classes, keeping its
    // slot s in the use vector of class cgid.
    void relistParent(ERef p, int s, uint32_t cgid);
    void unmergeEquivalenceClasses(ERef r, ERef m);
    static void unmergeDistinctionClasses(Enode& r, Enode const& m);

    // ---- forbid lists (EgraphForbid.cc) ----
    bool assertNEq(ERef x, ERef y, Expl const& e);
    void addToForbidList(ERef z, Expl const& e, ERef other);
    void undoDisequality(ERef y);
    void mergeForbidLists(ERef r, Enode const& m);
    void unmergeForbidLists(ERef r, Enode const& m);
    void relocAll(ELAllocator& to);
};

// The Egraph of interpolation mode (explainer kind 1): its explainer records
// the congruence graph of every explanation, for EUF interpolation.
class InterpolatingEgraph : public Egraph {
public:
    InterpolatingEgraph(SMTConfig& c, Logic& l) : Egraph(c, l, ExplainerType::Interpolating) {}
    ~InterpolatingEgraph() override;
    // The explainer, of the interpolating kind.
    InterpolatingExplainer& getInterpolatingExplainer();
};

// Asked on every merge: defined here so that merging inlines the quick tests;
// the forbid-list walk stays out of line.
inline bool Egraph::unmergeable(ERef x, ERef y, Expl& out) const {
    ERef const rx = enodeStore[x].getRoot();
    ERef const ry = enodeStore[y].getRoot();
    if (rx == ry) return false;
    Enode const& nx = enodeStore[rx];
    Enode const& ny = enodeStore[ry];
    if (enodeStore.isConstantNode(rx) && enodeStore.isConstantNode(ry)) {
        out = Expl(Expl::Type::constants, PtAsgn_Undef, PTRef::Undef);
        return true;
    }
    uint32_t const shared = nx.getDistClasses() & ny.getDistClasses();
    if (shared != 0) {
        int i = 0;
        while (((shared >> i) & 1u) == 0) i++;
        out = Expl(Expl::Type::literal, PtAsgn(enodeStore.getDistinctTerm(i), l_True), PTRef::Undef);
        return true;
    }
    if (nx.getForbid() == ELRef_Undef || ny.getForbid() == ELRef_Undef) return false;
    return forbidListsSeparate(rx, ry, out);
}

} // namespace tallisk
