// UFTheory: the theory of QF_UF and QF_BOOL: the logic, an equality solver
// handler held by value, and their preprocessing (equality transitivity
// lemmas before substitutions, or after them per partition; distinct
// expansion and the marking of Bool arguments of uninterpreted functions
// after them).
#pragma once

#include "solver/preprocess/Theory.h"
#include "theory/UFTHandler.h"

namespace tallisk {

class UFTheory : public Theory {
    Logic& logic;
    UFTHandler tshandler; // built from the same configuration and logic

public:
    // Builds the handler, which creates its equality solver.
    UFTheory(SMTConfig& c, Logic& l) : Theory(c), logic(l), tshandler(c, l) {}

    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return tshandler; }
    // Without partitions: formula conjoined with the implications that
    // transitivity of equality gives (Logic::learnEqTransitivity); with
    // partitions: formula unchanged.
    PTRef preprocessBeforeSubstitutions(PTRef formula, PreprocessingContext const& context) override;
    // Expands distinct terms (in the base frame the top-level ones are kept);
    // with partitions, conjoins the transitivity implications of the result,
    // which follow from that formula alone; marks the Bool arguments of
    // uninterpreted functions of the result.
    PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context) override;
    ~UFTheory() override = default;
    // The handler, read-only.
    virtual UFTHandler const& getTSolverHandler() const { return tshandler; }
};

} // namespace tallisk
