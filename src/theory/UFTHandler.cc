/*
 * Sets up one congruence solver for the theory and forwards interpolation and decision-polarity
 * requests to it. The kind of Egraph the constructor picks decides whether getInterpolant can
 * succeed later, since a conflict's congruence graph is taken from the interpolating kind.
 */
#include "theory/UFTHandler.h"

#include "euf/Egraph.h"
#include "euf/InterpolatingExplainer.h"
#include "euf/UFInterpolator.h"
#include "foundation/Exceptions.h"

#include <memory>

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

PTRef UFTHandler::getInterpolant(PartitionMask const& mask, std::map<PTRef, icolor_t>* labels,
                                 PartitionManager& pmanager) {
    // The cast finds out at run time which kind the constructor made; null means the plain one.
    auto* ie = dynamic_cast<InterpolatingEgraph*>(egraph);
    if (ie == nullptr) throw InternalException("EUF interpolation needs the option :produce-interpolants");
    // This local owns the graph until the function returns, so the graph outlives the interpolator
    // built on it below.
    std::unique_ptr<CGraph> graph = ie->getInterpolatingExplainer().takeCGraph();
    if (graph == nullptr) throw InternalException("EUF interpolation without a conflict");
    UFInterpolator interpolator(config, logic, *graph);
    return interpolator.getInterpolant(mask, labels, pmanager);
}

lbool UFTHandler::getPolaritySuggestion(PTRef atom) const {
    if (egraph == nullptr) return l_Undef;
    return egraph->getPolaritySuggestion(atom);
}

} // namespace tallisk
