/*
 * Wires an Egraph and an array solver into one schedule, with congruence lemmas switched off
 * whenever the configuration asks for interpolants.
 */
#include "theory/ArrayTHandler.h"

#include "arrays/ArraySolver.h"
#include "euf/Egraph.h"
#include "foundation/Exceptions.h"

namespace tallisk {

ArrayTHandler::ArrayTHandler(SMTConfig& c, Logic& l)
    : TSolverHandler(c), logic(l), egraph(nullptr), arraySolver(nullptr) {
    solverSchedule.capacity(2);
    if (config.produce_inter())
        egraph = new InterpolatingEgraph(config, logic);
    else
        egraph = new Egraph(config, logic);
    // As for the UF handler: lemma atoms cannot be coloured for interpolants.
    egraph->setCongruenceLemmas(!config.produce_inter());
    // Pushed first, so THandler, which walks the schedule in order, asks the Egraph for a conflict
    // or a deduction before the array solver.
    solverSchedule.push(egraph);
    arraySolver = new ArraySolver(logic, *egraph, config);
    solverSchedule.push(arraySolver);
}

ArrayTHandler::~ArrayTHandler() = default;

PTRef ArrayTHandler::getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) {
    throw InternalException("Interpolation not supported yet");
}

} // namespace tallisk
