/*
 * Puts a single integer difference-logic solver in the schedule and refuses every request for an
 * interpolant.
 */
#include "theory/IDLTHandler.h"

#include "arith/ArithLogic.h"
#include "difflogic/STPSolver.h"

#include <stdexcept>

namespace tallisk {

IDLTHandler::IDLTHandler(SMTConfig& c, ArithLogic& l) : TSolverHandler(c), logic(l), idlSolver(nullptr) {
    solverSchedule.capacity(1);
    idlSolver = new IDLSolver(config, logic);
    solverSchedule.push(idlSolver);
}

IDLTHandler::~IDLTHandler() = default;

// Defined here because the header only forward-declares ArithLogic, and converting it to Logic&
// needs the full class.
Logic& IDLTHandler::getLogic() { return logic; }

Logic const& IDLTHandler::getLogic() const { return logic; }

PTRef IDLTHandler::getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) {
    throw std::logic_error("Not implemented yet");
}

} // namespace tallisk
