/*
 * Puts a single real difference-logic solver in the schedule; a request for an interpolant ends in
 * an exception.
 */
#include "theory/RDLTHandler.h"

#include "arith/ArithLogic.h"
#include "difflogic/STPSolver.h"

#include <stdexcept>

namespace tallisk {

RDLTHandler::RDLTHandler(SMTConfig& c, ArithLogic& l) : TSolverHandler(c), logic(l), rdlSolver(nullptr) {
    solverSchedule.capacity(1);
    rdlSolver = new RDLSolver(config, logic);
    // With this one entry, the THandler loops that look through the schedule for conflicts and
    // deductions ask rdlSolver alone.
    solverSchedule.push(rdlSolver);
}

RDLTHandler::~RDLTHandler() = default;

Logic& RDLTHandler::getLogic() { return logic; }

Logic const& RDLTHandler::getLogic() const { return logic; }

PTRef RDLTHandler::getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) {
    throw std::logic_error("Not implemented yet");
}

} // namespace tallisk
