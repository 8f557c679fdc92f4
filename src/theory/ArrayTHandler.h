// ArrayTHandler: the theory handler of QF_AX. Schedule: [egraph,
// arraySolver]; the Egraph is chosen as for UFTHandler (the interpolating
// kind when ":produce-interpolants" is above 0) and the array solver reads
// its classes.
#pragma once

#include "theory/TSolverHandler.h"

namespace tallisk {

class ArraySolver;
class Egraph;
class Logic;

class ArrayTHandler : public TSolverHandler {
    Logic& logic;
    Egraph* egraph;           // owned through solverSchedule
    ArraySolver* arraySolver; // owned through solverSchedule

public:
    // Creates the Egraph, then the array solver over it, and schedules both.
    ArrayTHandler(SMTConfig& c, Logic& l);
    ~ArrayTHandler() override;

    Logic& getLogic() override { return logic; }
    Logic const& getLogic() const override { return logic; }

    // Always throws InternalException "Interpolation not supported yet".
    PTRef getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                         PartitionManager& pmanager) override;

    Egraph* getEgraph() const { return egraph; }
    ArraySolver* getArraySolver() const { return arraySolver; }
};

} // namespace tallisk
