// UFLATHandler: the theory handler of arithmetic combined with uninterpreted
// functions (and arrays): an Egraph and an LASolver that exchange equalities
// between interface terms.
//
// Combination: after a consistent complete check with no split pending, the
// LASolver first moves interface terms of different Egraph classes that
// merely share a value apart, where its bounds leave room; then the Egraph
// and the LASolver both propose equalities between interface terms that
// hold in their current models (pendingEqualities, the Egraph's first): of
// the terms of one class or one value, the first with each other one that
// no known equality holding now (or earlier proposal) joins to it yet, so
// that k equal terms cost at most k - 1 equalities and not k(k-1)/2. The search
// receives each such equality e = (x = y) once, as the three split clauses
//   (e or not(x <= y) or not(y <= x)), (not e or x <= y), (not e or y <= x),
// and the solvers then agree on it. knownEqualities records every equality
// already sent; it only grows, so each one costs its clauses once. When the
// classes leave such an equality open and its sides have one arithmetic
// value, the search is told to decide it true.
//
// Besides the interface terms the checks compare every numeric variable or
// numeral that both solvers hold: the solvers keep the terms of popped
// frames, and a term shared once must not take one value in arithmetic and
// another place in a function table.
//
// Schedule: [egraph, arraySolver, lasolver] with arrays, [egraph, lasolver]
// otherwise.
#pragma once

#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"
#include "theory/TSolverHandler.h"

#include <unordered_set>

namespace tallisk {

class ArithLogic;
class Egraph;
class LASolver;

class UFLATHandler : public TSolverHandler {
    ArithLogic& logic;
    LASolver* lasolver;                                   // owned through solverSchedule
    Egraph* egraph;                                       // owned through solverSchedule
    TSolver* arraySolver;                                 // owned through solverSchedule; null without arrays
    vec<PTRef> interfaceVars;                             // terms shared by the two theories
    vec<PTRef> pendingEqualities;                         // found by the last complete check, not yet sent
    std::unordered_set<PTRef, PTRefHash> knownEqualities; // equalities whose clauses were sent
    vec<PTRef> sharedTerms;                               // interfaceVars, then the terms both solvers hold
    vec<PTRef> sharedClasses;                             // by shared term: its Egraph class root's term
    int scannedEnodes = -1;                               // Egraph term count when sharedTerms was built
    int scannedLAVars = -1;                               // LASolver variable count then

    // Rebuilds sharedTerms when either solver has gained terms since.
    void refreshSharedTerms();

    // Appends the three interface clauses of the equality e to out.
    void addInterfaceClauses(PTRef e, vec<PTRef>& out);
    // Whether an equality atom of a split is an arithmetic interface equality
    // that still needs its clauses.
    bool isNewArithmeticInterfaceEquality(PTRef atom) const;

public:
    // Creates the LASolver, then a plain Egraph, then for a logic with
    // arrays an ArraySolver over that Egraph.
    UFLATHandler(SMTConfig& c, ArithLogic& l);
    ~UFLATHandler() override;

    Logic& getLogic() override;
    Logic const& getLogic() const override;

    // Throws std::logic_error "Not implemented".
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;
    bool interpolates() const override { return false; }

    // The LASolver's suggestion for its atoms, the Egraph's for its atoms;
    // for an interface equality that leaves undefined, true when the
    // LASolver gives its two sides one value; else undefined.
    lbool getPolaritySuggestion(PTRef atom) const override;

    // The base check; a consistent complete check without pending splits
    // also collects the interface equalities of both solvers (the answer
    // stays Consistent).
    TheoryCheckResult check(bool complete) override;

    // The LASolver's splits, else the array solver's (with the interface
    // clauses of the arithmetic equalities in them), else the interface
    // clauses of the pending equalities.
    vec<PTRef> getSplitClauses() override;

    // The LASolver's values, then the Egraph's classes (a numeric class takes
    // its numeral or the arithmetic value of a member, else a fresh number).
    // With arrays, then throws std::logic_error "Model computation not
    // supported for the used theory yet!". Throws InternalException when the
    // Egraph has no model snapshot.
    void fillTheoryFunctions(ModelBuilder& mb) const override;

    // The interface terms, set by the theory after preprocessing; the
    // previous list is replaced as a whole.
    void setInterfaceVars(vec<PTRef> const& vars);
    void setInterfaceVars(vec<PTRef>&& vars);
    vec<PTRef> const& getInterfaceVars() const { return interfaceVars; }
    vec<PTRef> const& getPendingEqualities() const { return pendingEqualities; }
    std::unordered_set<PTRef, PTRefHash> const& getKnownEqualities() const { return knownEqualities; }

    LASolver* getLASolver() const { return lasolver; }
    Egraph* getEgraph() const { return egraph; }
    TSolver* getArraySolver() const { return arraySolver; }
};

} // namespace tallisk
