// RDLTHandler: the theory handler of QF_RDL, one RDLSolver in its schedule.
#pragma once

#include "theory/TSolverHandler.h"

namespace tallisk {

class ArithLogic;
class RDLSolver;

class RDLTHandler : public TSolverHandler {
    ArithLogic& logic;
    RDLSolver* rdlSolver; // owned through solverSchedule

public:
    // Creates the RDLSolver and schedules it.
    RDLTHandler(SMTConfig& c, ArithLogic& l);
    ~RDLTHandler() override;

    Logic& getLogic() override;
    Logic const& getLogic() const override;

    // Always throws std::logic_error "Not implemented yet".
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;

    RDLSolver* getSolver() const { return rdlSolver; }
};

} // namespace tallisk
