/*
 * Runs linear arithmetic on a single LASolver and picks its real or integer interpolation routine
 * from the properties of the logic.
 */
#include "theory/LATHandler.h"

#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "lra/LASolver.h"
#include "terms/Logics.h"

namespace tallisk {

LATHandler::LATHandler(SMTConfig& c, ArithLogic& l) : TSolverHandler(c), logic(l), lasolver(nullptr) {
    solverSchedule.capacity(1);
    lasolver = new LASolver(config, logic);
    solverSchedule.push(lasolver);
}

LATHandler::~LATHandler() = default;

Logic& LATHandler::getLogic() { return logic; }

Logic const& LATHandler::getLogic() const { return logic; }

PTRef LATHandler::getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                                 PartitionManager& pmanager) {
    LogicProperty const& props = QFLogicToProperties.at(logic.getLogic());
    if (props.hasReals && !props.hasIntegers) return lasolver->getRealInterpolant(mask, labels, pmanager);
    if (props.hasIntegers && !props.hasReals) {
        // Only this branch dereferences labels, so the null check sits here; the real branch
        // passes the pointer on as it is.
        if (labels == nullptr)
            throw InternalException("LIA interpolation requires partitioning map, but no map was provided");
        return lasolver->getIntegerInterpolant(*labels);
    }
    throw InternalException("Mixed arithmetic interpolation not supported yet");
}

// Needs no null check or schedule walk: the constructor has set lasolver, the one solver scheduled
// here.
lbool LATHandler::getPolaritySuggestion(PTRef atom) const { return lasolver->getPolaritySuggestion(atom); }

} // namespace tallisk
