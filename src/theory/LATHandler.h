// LATHandler: the theory handler of QF_LRA and QF_LIA, one LASolver in its
// schedule.
#pragma once

#include "theory/TSolverHandler.h"

namespace tallisk {

class ArithLogic;
class LASolver;

class LATHandler : public TSolverHandler {
    ArithLogic& logic;
    LASolver* lasolver; // owned through solverSchedule

public:
    // Creates the LASolver and schedules it.
    LATHandler(SMTConfig& c, ArithLogic& l);
    ~LATHandler() override;

    Logic& getLogic() override;
    Logic const& getLogic() const override;

    // The interpolant of the LA solver's last conflict: the real one in a
    // logic of reals, the integer one in a logic of integers. Throws
    // InternalException "LIA interpolation requires partitioning map, but no
    // map was provided" for an integer logic without labels, "Mixed
    // arithmetic interpolation not supported yet" for a logic with both or
    // neither sort, and the engines' errors.
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;

    // The LASolver's suggestion.
    lbool getPolaritySuggestion(PTRef atom) const override;

    LASolver* getLASolver() const { return lasolver; }
};

} // namespace tallisk
