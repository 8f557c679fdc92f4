// LATheory: the theory of the pure arithmetic logics: an arithmetic logic, a
// handler over it held by value, and their preprocessing after substitutions
// (distinct expansion, then the split of arithmetic equalities into pairs of
// inequalities, which are the only atoms the arithmetic solvers take).
//
// Integer division and modulo have no rewriting yet: over a logic with
// integers a formula that still contains them after substitutions is
// refused rather than handed to a solver that would read them as opaque
// variables and could answer wrongly.
#pragma once

#include "arith/ArithLogic.h"
#include "solver/preprocess/Theory.h"
#include "theory/LATHandler.h"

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
    // Expands distinct terms and splits every equality between numeric
    // terms into two inequalities. Throws ApiException "div and mod are not
    // supported yet" when the logic has integers and formula contains an
    // integer div or mod; otherwise what the logic's constructors throw.
    PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context) override;
    ~LATheory() override = default;
};

// The only instantiation built so far (QF_LRA, QF_LIA).
extern template class LATheory<ArithLogic, LATHandler>;

} // namespace tallisk
