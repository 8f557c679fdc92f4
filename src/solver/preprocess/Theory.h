// Theory: the per-logic bundle of a main solver: its logic, the theory handler
// that owns the theory solvers, and the theory-specific preprocessing that
// the pipeline applies to every formula before clausification.
//
// The base holds only the configuration; each concrete theory keeps a
// reference to its logic and its handler by value, built from the same
// configuration and logic. The logic and the configuration outlive the
// theory. The hooks keep no state of their own: all they leave behind are
// terms and marks in the logic.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Span.h"
#include "foundation/Vec.h"
#include "solver/preprocess/PreprocessingContext.h"
#include "terms/TermVisitor.h"
#include "terms/pterms/PTRef.h"

namespace tallisk {

class Logic;
class TSolverHandler;

class Theory {
protected:
    SMTConfig& config; // the solver's configuration

public:
    explicit Theory(SMTConfig& c) : config(c) {}
    Theory(Theory const&) = delete;
    Theory& operator=(Theory const&) = delete;

    // ---- virtual operations, in slot order ----

    // The theory's logic.
    virtual Logic& getLogic() = 0;
    virtual Logic const& getLogic() const = 0;
    // The handler that owns this theory's solvers.
    virtual TSolverHandler& getTSolverHandler() = 0;
    // Rewriting of a frame's formula before the substitution pass; the base
    // returns formula unchanged.
    virtual PTRef preprocessBeforeSubstitutions(PTRef formula, PreprocessingContext const& context);
    // Rewriting of a formula after the substitution pass. Every concrete
    // theory overrides it; the base returns formula unchanged.
    virtual PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context);
    // Called once a frame is preprocessed, with every formula preprocessed so
    // far; the base does nothing.
    virtual void afterPreprocessing(span<PTRef const> formulas);
    virtual ~Theory() = default;
};

// Marks every Bool argument of an uninterpreted function application (one
// negation stripped) with Logic::setAppearsInUF, so that the equality solver
// gives it a node of its own. A marked term becomes a literal of the search
// (its definition comes from the clausifier, which defines the Bool
// arguments of the formulas it is given) and an atom of the equality solver,
// at every later check: so only formulas as they go to the clausifier are
// marked, never a form that preprocessing still rewrites.
class AppearsInUFVisitorConfig : public DefaultVisitorConfig {
    Logic& logic;

public:
    explicit AppearsInUFVisitorConfig(Logic& logic) : logic(logic) {}
    void visit(PTRef t) override;
};

// The walk that runs an AppearsInUFVisitorConfig.
using AppearsInUfVisitor = TermVisitor<AppearsInUFVisitorConfig>;

// Runs the marking above over the whole of formula.
void markBoolArgumentsOfUFs(Logic& logic, PTRef formula);

// Every store term of term, each once, in the order a post-order walk
// finishes them (stores inside a store's arguments come first). A variable
// has none.
vec<PTRef> collectStores(Logic const& logic, PTRef term);

// The conjunction of (= (select s i) e) for every store s = (store a i e) of
// formula, in collectStores order, with formula itself last; formula when it
// has no store. Throws what the logic's constructors throw.
PTRef instantiateReadOverStore(Logic& logic, PTRef formula);

} // namespace tallisk
