// ArrayTheory: the theory of QF_AX: the logic, the array handler (an
// equality solver with the array solver over it) held by value, and their
// preprocessing: distinct expansion, one read-over-store instance per store,
// and the marking of Bool arguments of uninterpreted functions.
#pragma once

#include "solver/preprocess/DistinctRewriter.h"
#include "solver/preprocess/Theory.h"
#include "theory/ArrayTHandler.h"

namespace tallisk {

class ArrayTheory : public Theory {
    Logic& logic;
    ArrayTHandler tshandler; // built from the same configuration and logic

public:
    // Builds the handler, which creates its solvers.
    ArrayTheory(SMTConfig& c, Logic& l) : Theory(c), logic(l), tshandler(c, l) {}

    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }
    TSolverHandler& getTSolverHandler() override { return tshandler; }
    // instantiateReadOverStore of the distinct-expanded formula. Its Bool
    // arguments of uninterpreted functions are marked as well: without the
    // mark the equality solver would treat such applications as opaque and
    // miss their congruences.
    PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const&) override {
        PTRef const result = instantiateReadOverStore(logic, rewriteDistincts(logic, formula));
        markBoolArgumentsOfUFs(logic, result);
        return result;
    }
    ~ArrayTheory() override = default;
    // The handler, read-only.
    virtual ArrayTHandler const& getTSolverHandler() const { return tshandler; }
};

} // namespace tallisk
