// LATheory: the theory of the pure arithmetic logics: an arithmetic logic, a
// handler over it held by value, and their preprocessing after substitutions
// (distinct expansion; over a logic with integers the replacement of div and
// mod by auxiliary variables with their definitions; then the split of
// arithmetic equalities into pairs of inequalities, which are the only atoms
// the arithmetic solvers take).
#pragma once

#include "arith/ArithLogic.h"
#include "solver/preprocess/Theory.h"
#include "theory/IDLTHandler.h"
#include "theory/LATHandler.h"
#include "theory/RDLTHandler.h"

namespace tallisk {

// Whether some subterm of formula is an integer div or mod application.
bool containsDivMod(ArithLogic const& logic, PTRef formula);

template <class L, class H> class LATheory : public Theory {
    L& logic;
    H tshandler; // built from the same configuration and logic

public:
    // Builds the handler, which creates its solvers.
    LATheory(SMTConfig& c, L& l) : Theory(c), logic(l), tshandler(c, l) {}

    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return tshandler; }
    // Expands distinct terms, rewrites div and mod (logics with integers
    // only, rewriteDivMod) and splits every equality between numeric terms
    // into two inequalities. Throws what these passes and the logic's
    // constructors throw.
    PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context) override;
    ~LATheory() override = default;
};

// The instantiations: QF_LRA and QF_LIA, QF_IDL, QF_RDL.
extern template class LATheory<ArithLogic, LATHandler>;
extern template class LATheory<ArithLogic, IDLTHandler>;
extern template class LATheory<ArithLogic, RDLTHandler>;

} // namespace tallisk
