// UnsatCoreBuilder: builds the unsat core of a main solver after a false
// answer, from the resolution proof its SAT engine recorded.
//
// The proof is walked from the empty clause down to the input clauses it
// rests on; their partition masks name the asserted formulas they came from,
// and the current assertions among those (as the caller gave them) are the
// core. A named core keeps the named ones and hides the rest; a full core
// keeps all of them. Minimisation drops, by deletion, every candidate
// without which the rest is still unsatisfiable, checked by a secondary
// solver over the same logic.
#pragma once

#include "foundation/Vec.h"
#include "sat/SolverTypes.h"
#include "solver/cores/UnsatCore.h"
#include "terms/pterms/PTRef.h"

#include <memory>

namespace tallisk {

class Logic;
class MainSolver;
class PartitionManager;
class ResolutionProof;
class SMTConfig;

class UnsatCoreBuilderBase {
protected:
    MainSolver const& solver;
    SMTConfig const& config;
    Logic& logic;
    ResolutionProof const& resolutionProof;
    PartitionManager const& partitionManager;

    // The solver must record a resolution proof (InternalException
    // otherwise) and outlive the builder.
    explicit UnsatCoreBuilderBase(MainSolver const& solver);
};

class UnsatCoreBuilder : public UnsatCoreBuilderBase {
public:
    class Minimize;

    // Over a solver whose last check answered false.
    explicit UnsatCoreBuilder(MainSolver const& solver) : UnsatCoreBuilderBase(solver) {}

    // The core: full under ":print-cores-full", else named; minimised
    // under ":minimal-unsat-cores". Throws std::out_of_range for an input
    // clause without a partition mask, InternalException when the proof has
    // no derivation of the empty clause; exceptions of the minimising solver
    // pass.
    std::unique_ptr<UnsatCore> build();

private:
    vec<ClauseRef> clauses; // the input clauses the proof uses
    vec<PTRef> coreTerms;   // the current assertions they come from, as asserted, ascending
    vec<PTRef> namedTerms;  // the core assertions with a name
    vec<PTRef> hiddenTerms; // the core assertions without a name

    void buildBody();
    std::unique_ptr<UnsatCore> buildReturn();

    // Every input clause reachable from the empty clause, once each, in
    // depth-first order.
    void computeClauses();
    // The current assertions whose partition bit a clause carries.
    void mapClausesToTerms();
    // Splits the core into named and hidden assertions.
    void partitionNamedTerms();
    void minimize();
};

class UnsatCoreBuilder::Minimize {
    UnsatCoreBuilder& builder;
    vec<PTRef> candidates;        // may be dropped, in this order
    vec<PTRef> const& background; // always kept

public:
    // The background must outlive the object.
    Minimize(UnsatCoreBuilder& builder, vec<PTRef> candidates, vec<PTRef> const& background);

    // The candidates that the background and the other kept candidates
    // cannot do without, in their given order. Exceptions of the secondary
    // solver pass; it is released on the way.
    vec<PTRef> perform() &&;

private:
    // Defaults with ":produce-models" 0.
    SMTConfig makeSmtSolverConfig() const;
    // A solver over the builder's logic and config, which must outlive it.
    std::unique_ptr<MainSolver> newSmtSolver(SMTConfig& config) const;
    // Deletion-based: a candidate is dropped when the background, the kept
    // candidates and the ones after it are still unsatisfiable.
    vec<PTRef> performNaive(MainSolver& solver);
};

} // namespace tallisk
