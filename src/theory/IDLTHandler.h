// IDLTHandler: the theory handler of QF_IDL, one IDLSolver in its schedule.
#pragma once

#include "theory/TSolverHandler.h"

namespace tallisk {

class ArithLogic;
class IDLSolver;

class IDLTHandler : public TSolverHandler {
    ArithLogic& logic;
    IDLSolver* idlSolver; // owned through solverSchedule

public:
    // Creates the IDLSolver and schedules it.
    IDLTHandler(SMTConfig& c, ArithLogic& l);
    ~IDLTHandler() override;

    Logic& getLogic() override;
    Logic const& getLogic() const override;

    // Always throws std::logic_error "Not implemented yet".
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;

    IDLSolver* getSolver() const { return idlSolver; }
};

} // namespace tallisk
