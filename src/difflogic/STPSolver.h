// STPSolver<T>: the theory solver of difference logic over integers
// (T = SafeInt, IDLSolver) or reals (T = Delta, RDLSolver).
//
// Atoms are c <= t in the arithmetic normal form with t a variable x, the
// product -1·y or the sum of the two. Each atom becomes two edges, one for
// the atom (y -> x, cost -c; the zero vertex stands in for a missing
// variable) and one for its negation. Asserting a literal activates its
// edge, deduces every declared edge the active edges now imply, and reports
// a conflict as soon as the opposite edge of an asserted literal is active
// or deduced. Conflicts and reasons are paths of active edges, so each
// conflict is a negative cycle.
//
// Backtracking: the handler pushes one backtrack point before every literal;
// a point saves the graph manager's clock, and popping undoes every
// activation and deduction newer than the clock saved by the oldest point
// popped. The inconsistency goes when the point pushed for the offending
// literal goes.
#pragma once

#include "arith/ArithLogic.h"
#include "difflogic/STPGraphManager.h"
#include "difflogic/STPMapper.h"
#include "difflogic/STPModel.h"
#include "difflogic/STPStore.h"
#include "foundation/Delta.h"
#include "foundation/SafeInt.h"
#include "theory/TSolver.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tallisk {

template <class T> class STPSolver : public TSolver {
public:
    // An atom read as x - y <= cost; either variable may be undefined (the
    // constant 0).
    struct ParsedAtom {
        PTRef x;
        PTRef y;
        T cost;
    };

protected:
    ArithLogic& logic;
    STPStore<T> store;
    STPMapper<T> mapper;
    STPGraphManager<T> graphMgr;
    uint64_t inconsistencyLevel = ~uint64_t(0); // backtrack points when the inconsistency was found
    PtAsgn inconsistentLit = PtAsgn_Undef;      // the literal that found it; undefined when none
    std::unique_ptr<STPModel<T>> model;         // the last model; null when none
    std::unordered_map<VertexRef, typename WideValue<T>::type, VertexRefHash> modelValues; // the model's values

    bool isNumVar(PTRef t) const;
    // The variable of a product -1·v, or Undef when t is not one.
    PTRef negatedVar(PTRef t) const;
    void deduce(PTRef atom, lbool value);
    void clearInconsistency();

public:
    STPSolver(SolverDescr dls, SMTConfig& c, ArithLogic& l);
    ~STPSolver() override;

    // ---- TSolver operations ----

    // Back to the state of construction: no vertex but the zero vertex, no
    // edge, no inconsistency; the polarity map and the last model stay.
    void clearSolver() override;
    // Asserts a literal of a declared atom. Returns false when the opposite
    // edge is active or deduced (the conflict is then available), or when an
    // inconsistency is already recorded. Path lengths are summed wide, so no
    // constant of 64 bits makes a search overflow.
    bool assertLit(PtAsgn lit) override;
    void pushBacktrackPoint() override;
    void popBacktrackPoint() override;
    void popBacktrackPoints(unsigned int n) override;
    // Conflict while an inconsistency is recorded, else Consistent; all the
    // work happens in assertLit.
    TheoryCheckResult check(bool complete) override;
    // Puts the value of every variable with an active edge into mb. Needs a
    // computeModel without inconsistency before.
    void fillTheoryFunctions(ModelBuilder& mb) const override;
    // Makes the model of the active edges (none while inconsistent). Values
    // are exact, also beyond 64 bits.
    void computeModel() override;
    // Appends the recorded inconsistent literal, then the literals of the
    // path that implies its opposite edge; nothing without an inconsistency.
    void getConflict(vec<PtAsgn>& out) override;
    // Creates the vertices and edges of the atom (nothing when already
    // declared). Throws ApiException when the atom is not a difference
    // constraint, std::overflow_error (SafeInt) when its constant lies
    // outside the 64-bit range.
    void declareAtom(PTRef atom) override;
    Logic& getLogic() override { return logic; }
    // True for an Int or Real <= atom.
    bool isValid(PTRef atom) override { return logic.isLeq(atom); }

    // ---- the graph view, for callers that inspect it ----

    // The atom as x - y <= cost. Throws like declareAtom.
    ParsedAtom parseRef(PTRef atom) const;
    STPStore<T> const& getStore() const { return store; }
    STPMapper<T> const& getMapper() const { return mapper; }
    STPGraphManager<T> const& getGraphManager() const { return graphMgr; }
    // Whether an inconsistency is recorded.
    bool isInconsistent() const { return inconsistentLit.tr != PTRef::Undef; }
    // The values of the last model by vertex (empty when none).
    std::unordered_map<VertexRef, typename WideValue<T>::type, VertexRefHash> const& getModelValues() const {
        return modelValues;
    }
};

// Integer values become Int numerals; real values r + d·δ become numerals
// of r + d·δ for a δ small enough for every active edge.
template <> void STPSolver<SafeInt>::fillTheoryFunctions(ModelBuilder& mb) const;
template <> void STPSolver<Delta>::fillTheoryFunctions(ModelBuilder& mb) const;

extern template class STPSolver<SafeInt>;
extern template class STPSolver<Delta>;

// The integer difference-logic solver, named by the "STP Solver" descriptor.
class IDLSolver : public STPSolver<SafeInt> {
public:
    IDLSolver(SMTConfig& c, ArithLogic& l);
    ~IDLSolver() override;
};

// The real difference-logic solver, named by the "STP Solver" descriptor.
class RDLSolver : public STPSolver<Delta> {
public:
    RDLSolver(SMTConfig& c, ArithLogic& l);
    ~RDLSolver() override;
};

} // namespace tallisk
