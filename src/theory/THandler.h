// THandler: the bridge between the SAT engine and the theory.
//
// The engine works on literals and variables, the theory solvers on terms and
// theory literals (PtAsgn). The bridge hands the new part of the search trail
// to the theory handler, runs checks, turns conflicts, reasons, deductions and
// split terms into literals and literal clauses, and takes theory literals
// back when the search backtracks. It owns nothing: the handler is reached
// through the theory, the variables through the term mapper.
//
// Layout: theoryAtom[v] tells whether variable v's term was declared to the
// theory (variables past the end count as undeclared); assertedTerms holds the
// term of every trail literal handed over, in trail order, Boolean variables
// included; trailHandedOver counts the trail positions handed over.
// pushedPoint[i] tells whether assertedTerms[i] was asserted to the handler.
// informedKnown[v] has a bit per solver known to be informed of v's atom
// (set on the first lookup that finds it, emptied with the solvers).
// Invariant: trailHandedOver == assertedTerms.size() after every hand-over and
// every backtrack, and each set entry of pushedPoint stands for one backtrack
// point on every solver of the handler.
#pragma once

#include "cnf/TermMapper.h"
#include "foundation/Vec.h"
#include "sat/SolverTypes.h"
#include "solver/Theory.h"
#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"
#include "theory/InterpolationTypes.h"
#include "theory/TSolverHandler.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tallisk {

class ModelBuilder;

class THandler {
    Theory& theory;              // source of the logic and the handler
    TermMapper& tmap;            // term <-> variable map
    vec<bool> theoryAtom;        // per variable: its term was declared to the theory
    vec<PTRef> assertedTerms;    // term of every trail literal handed over
    int64_t trailHandedOver = 0; // trail positions handed over
    vec<bool> pushedPoint;       // parallel to assertedTerms: the literal was asserted to the handler
    vec<PtAsgn> conflictScratch; // the explanation getConflict reads (storage reused)
    vec<uint8_t> informedKnown;  // per variable: solvers known to be informed of its atom (bits)

public:
    THandler(Theory& theory, TermMapper& tmap) : theory(theory), tmap(tmap) {}
    THandler(THandler const&) = delete;
    THandler& operator=(THandler const&) = delete;

    // ---- access ----

    Theory& getTheory() { return theory; }
    // The theory's logic.
    Logic& getLogic() { return theory.getLogic(); }
    Logic const& getLogic() const { return theory.getLogic(); }
    // The theory's handler.
    TSolverHandler& getSolverHandler() { return theory.getTSolverHandler(); }
    TSolverHandler const& getSolverHandler() const { return theory.getTSolverHandler(); }
    TermMapper& getTMap() { return tmap; }

    // The term bound to variable v; v must be a variable of the search.
    PTRef varToTerm(int v) const { return tmap.varToTerm(v); }
    // The term record of varToTerm(v); valid until the next term is created.
    Pterm& varToPterm(int v) { return getLogic().getPterm(varToTerm(v)); }
    // The literal of a bound term (leading negations give the sign).
    Lit PTRefToLit(PTRef tr) { return tmap.getLit(tr); }
    // The variable of a term without its leading negations, -1 when none.
    int ptrefToVar(PTRef tr) { return tmap.getVar(tr); }
    // The term of variable v as SMT-LIB text.
    std::string getVarName(int v) const;

    // Whether variable v's term was declared to the theory.
    bool isTheoryAtom(int v) const { return v >= 0 && v < theoryAtom.size() && theoryAtom[v]; }
    // Number of trail positions handed over.
    int64_t getTrailHandedOver() const { return trailHandedOver; }
    // Terms of the trail literals handed over, in trail order.
    vec<PTRef> const& getAssertedTerms() const { return assertedTerms; }

    // ---- search-time operations ----

    // Hands over trail positions from trailHandedOver on: records each term
    // and asserts the literals of declared, non-constant atoms to the
    // handler. Stops at the first literal the theory rejects (that literal
    // counts as handed over) and returns false; true otherwise.
    bool assertLits(vec<Lit> const& trail);

    // Asserts one theory literal through the handler (one backtrack point on
    // every solver).
    bool assertLit(PtAsgn a) { return getSolverHandler().assertLit(a); }

    // The handler's check.
    TheoryCheckResult check(bool complete) { return getSolverHandler().check(complete); }

    // Appends to out the clause that negates the explanation of the first
    // solver holding one, and sets maxLevel to the highest decision level
    // among its variables. With no explanation out is unchanged and maxLevel
    // is 0.
    void getConflict(vec<Lit>& out, vec<VarData>& varInfo, int& maxLevel);

    // The reason clause of a literal l the theory implied, into an empty out:
    // l first, then the negations of the explaining literals in reverse order
    // of the explanation. Exceptions of the solver pass through (out may then
    // hold a partial clause).
    void getReason(Lit l, vec<Lit>& out);

    // The next deduction of the solvers as a literal; deductions of atoms
    // without a variable are skipped. Lit_Undef when none is left.
    Lit getDeduction();

    // The handler's new split terms as literal clauses, in order: an atom, a
    // negated atom, a Bool equality or any other Bool term that is no
    // connective (a Bool read) gives a unit clause, a disjunction the clause
    // of its arguments' literals (variables are created on demand; each atom
    // is declared and reported to the solvers). Throws InternalException for
    // a connective of any other shape.
    std::vector<vec<Lit>> getNewSplits();

    // Takes the handed-over trail back to size entries (a negative size counts
    // as 0) and pops one backtrack point on every solver per literal taken
    // back that was asserted to the handler.
    void backtrack(int size);

    // Marks the atom's variable as a theory atom and declares the atom to the
    // solvers that accept it. Throws InternalException when the atom has no
    // variable.
    void declareAtom(PTRef atom);

    // The handler's informNewSplit.
    void informNewSplit(PTRef atom) { getSolverHandler().informNewSplit(atom); }

    // Empties theoryAtom and clears every solver; the handed-over trail stays
    // but no longer stands for backtrack points.
    void clear();

    // ---- model and interpolation ----

    void computeModel() { getSolverHandler().computeModel(); }
    void fillTheoryFunctions(ModelBuilder& mb) const { getSolverHandler().fillTheoryFunctions(mb); }
    // Nothing to clear: the solvers keep their models themselves.
    void clearModel() {}
    // The handler's interpolant of the last theory conflict.
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels, PartitionManager& pmanager) {
        return getSolverHandler().getInterpolant(mask, labels, pmanager);
    }

    // ---- fixed answers ----

    // The bridge never suggests a decision.
    Lit getSuggestion() { return Lit_Undef; }
    bool checkTrailConsistency(vec<Lit>&) { return true; }

    // ---- diagnostics ----

    // For each literal: "not " when negative, the term of its variable, " ".
    std::string printAsrtClause(vec<Lit>& c);
    // The same for the literals of a clause.
    std::string printAsrtClause(Clause* c);
};

} // namespace tallisk
