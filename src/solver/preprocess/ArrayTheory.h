// ArrayTheory: the theory of QF_AX: the logic, the array handler (an
// equality solver with the array solver over it) held by value, and their
// preprocessing: distinct expansion, one read-over-store instance per store,
// and the marking of Bool arguments of uninterpreted functions (select and
// store included).
#pragma once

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
    // instantiateReadOverStore of the distinct-expanded formula; the Bool
    // arguments of uninterpreted functions, selects and stores of the result
    // are marked. Only the result is marked: every marked term becomes a
    // literal and an atom of the search, so a term that preprocessing
    // removes (a distinct term it expands, say) must not be marked.
    PTRef preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context) override;
    ~ArrayTheory() override = default;
    // The handler, read-only.
    virtual ArrayTHandler const& getTSolverHandler() const { return tshandler; }
};

} // namespace tallisk
