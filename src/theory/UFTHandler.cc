#include "theory/UFTHandler.h"

#include "euf/Egraph.h"
#include "foundation/Exceptions.h"

namespace tallisk {

UFTHandler::UFTHandler(SMTConfig& c, Logic& l) : TSolverHandler(c), logic(l), egraph(nullptr) {
    solverSchedule.capacity(1);
    if (config.produce_inter())
        egraph = new InterpolatingEgraph(config, logic);
    else
        egraph = new Egraph(config, logic);
    // Lemmas bring new atoms, which an interpolant could not colour; a proof
    // takes a lemma, a valid clause, as a split leaf.
    egraph->setCongruenceLemmas(!config.produce_inter());
    solverSchedule.push(egraph);
}

UFTHandler::~UFTHandler() = default;

PTRef UFTHandler::getInterpolant(PartitionMask const&, std::map<PTRef, icolor_t>*, PartitionManager&) {
    throw InternalException("EUF interpolation is not available yet");
}

lbool UFTHandler::getPolaritySuggestion(PTRef atom) const {
    if (egraph == nullptr) return l_Undef;
    return egraph->getPolaritySuggestion(atom);
}

} // namespace tallisk
