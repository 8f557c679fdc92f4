// The model of the last satisfiable check.
#include "solver/MainSolver.h"

#include "foundation/Exceptions.h"
#include "solver/model/Model.h"
#include "solver/model/ModelBuilder.h"

namespace tallisk {

// Gathers the SAT engine's Boolean values, then the theory side's functions, in one builder that
// yields the model.
std::unique_ptr<Model> MainSolver::getModel() try {
    requireUsable();
    if (config.getIntOption(SMTConfig::o_produce_models, 1) == 0) throw ApiException("Producing models is not enabled");
    // simplifyFormulas resets status to s_Undef, so an earlier satisfiable answer no longer counts
    // once it has run.
    if (status != s_True) throw ApiException("Model cannot be created if solver is not in SAT state");
    ModelBuilder builder(logic);
    smtSolver->fillBooleanVars(builder);
    thandler->fillTheoryFunctions(builder);
    return builder.build();
} catch (...) {
    // The ApiExceptions thrown above arrive here too, not only failures during building.
    noteFailure();
}

} // namespace tallisk
