// TermMapper: the two-way map between Boolean terms and SAT variables.
//
// Only terms whose top symbol is not `not` are bound; a term under leading
// negations maps to the literal of the stripped term, negated once per `not`.
// Layout: varToPTRef[v] is the term bound to variable v (PTRef::Undef where
// none), termIdToVar[id] the variable bound to the term with that id (-1 where
// none), frozen[v] whether the simplifying search must keep v.
// Invariants: variables are numbered 0, 1, 2, ... in binding order and never
// reused; for a bound v, termIdToVar[id(varToPTRef[v])] == v; frozen and
// varToPTRef always have the same length, at least the next variable.
#pragma once

#include "foundation/Vec.h"
#include "sat/SolverTypes.h"
#include "terms/Logic.h"
#include "terms/pterms/PTRef.h"

#include <cassert>

namespace tallisk {

class TermMapper {
public:
    // An empty map over the terms of logic.
    explicit TermMapper(Logic& logic) : logic(logic) {}

    // Strips leading negations of r: out is the term left, sign whether an odd
    // number of `not` was stripped.
    void getTerm(PTRef r, PTRef& out, bool& sign) const;

    // The term that getTerm leaves after stripping r.
    PTRef toPositive(PTRef r) const;

    // Looks up r itself (no stripping): v is the variable bound to r, -1 when
    // none. Returns whether a variable is bound.
    bool peekVar(PTRef r, int& v) const;

    // Strips r into out and sets v to the variable bound to out, -1 when none.
    void getVar(PTRef r, PTRef& out, int& v) const;

    // The variable of r after stripping, -1 when none.
    int getVar(PTRef r) const;

    // The literal of r: 2 * variable + sign. For an unbound term this is
    // Lit_Undef (-2) under an even number of negations and -1 under an odd one;
    // callers test with peekVar/getVar first when they are not sure.
    Lit getLit(PTRef r) const;

    // Binds the stripped r to a fresh variable and returns it. Does not look
    // for an existing binding. Throws OutOfMemoryException.
    SatVar addBinding(PTRef r);

    // The literal of r, binding the stripped term to a fresh variable first when
    // it has none. Throws OutOfMemoryException.
    Lit getOrCreateLit(PTRef r);

    // The term bound to v (PTRef::Undef for an unbound variable in the list).
    // v must be below the number of variables.
    PTRef varToTerm(SatVar v) const {
        assert(v >= 0 && v < varToPTRef.size());
        return varToPTRef[v];
    }

    // Marks an existing variable as one the simplifying search must keep.
    void markFrozen(SatVar v) {
        assert(v >= 0 && v < frozen.size());
        frozen[v] = true;
    }
    // Whether an existing variable is frozen.
    bool isFrozen(SatVar v) const {
        assert(v >= 0 && v < frozen.size());
        return frozen[v];
    }

    // The number of variables created so far.
    int nVars() const { return var_cnt; }

    Logic& getLogic() { return logic; }
    Logic const& getLogic() const { return logic; }

private:
    int var_cnt = 0;       // variable that the next binding receives
    Logic& logic;          // owner of the mapped terms
    vec<bool> frozen;      // per variable: never eliminate
    vec<PTRef> varToPTRef; // per variable: the bound (non-`not`) term
    vec<int> termIdToVar;  // per term id: the bound variable, -1 if none
};

} // namespace tallisk
