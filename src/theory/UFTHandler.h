// UFTHandler: the theory handler of QF_UF and QF_BOOL, one Egraph in its
// schedule (the interpolating kind when ":produce-interpolants" is above 0).
#pragma once

#include "theory/TSolverHandler.h"

namespace tallisk {

class Egraph;
class Logic;

class UFTHandler : public TSolverHandler {
    Logic& logic;
    Egraph* egraph; // owned through solverSchedule

public:
    // Creates the Egraph and schedules it.
    UFTHandler(SMTConfig& c, Logic& l);
    ~UFTHandler() override;

    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }

    // The EUF interpolant of the Egraph's last conflict (the congruence graph
    // its explainer recorded is used up). Throws InternalException without
    // the interpolating Egraph or without a recorded conflict, and the
    // errors of UFInterpolator::getInterpolant.
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;

    // The Egraph's suggestion; undefined without an Egraph.
    lbool getPolaritySuggestion(PTRef atom) const override;

    Egraph* getEgraph() const { return egraph; }
};

} // namespace tallisk
