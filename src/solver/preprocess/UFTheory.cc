#include "solver/preprocess/UFTheory.h"

#include "solver/preprocess/DistinctRewriter.h"
#include "terms/Logic.h"

namespace tallisk {

PTRef UFTheory::preprocessBeforeSubstitutions(PTRef formula, PreprocessingContext const& context) {
    if (context.perPartition) return formula;
    PTRef const learnt = logic.learnEqTransitivity(formula);
    return logic.mkAnd(vec<PTRef>{formula, learnt});
}

PTRef UFTheory::preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const& context) {
    // The base frame is never popped, so its top-level distinct terms can go
    // to the equality solver as they are.
    PTRef result =
        context.frameIndex != 0 ? rewriteDistincts(logic, formula) : rewriteDistinctsKeepTopLevel(logic, formula);
    if (context.perPartition) result = logic.mkAnd(vec<PTRef>{result, logic.learnEqTransitivity(result)});
    markBoolArgumentsOfUFs(logic, result);
    return result;
}

} // namespace tallisk
