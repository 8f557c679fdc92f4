// Models of the difference-logic solver: the values of the shortest-path
// model, made into numerals.
#include "difflogic/Converter.h"
#include "difflogic/STPSolver.h"
#include "foundation/Delta.h"
#include "foundation/SafeInt.h"
#include "solver/model/ModelBuilder.h"

namespace tallisk {

template <class T> void STPSolver<T>::computeModel() {
    modelValues.clear();
    if (isInconsistent()) {
        model.reset();
        return;
    }
    model = std::make_unique<STPModel<T>>(store, graphMgr.graph);
    model->createModel();
    modelValues = model->getAllValues();
}

template void STPSolver<SafeInt>::computeModel();
template void STPSolver<Delta>::computeModel();

template <> void STPSolver<SafeInt>::fillTheoryFunctions(ModelBuilder& mb) const {
    for (auto const& [v, x] : modelValues) {
        PTRef const term = mapper.getVertTerm(v);
        if (term == PTRef::Undef) continue;
        mb.addVarValue(term, logic.mkIntConst(WideValue<SafeInt>::rational(x)));
    }
}

template <> void STPSolver<Delta>::fillTheoryFunctions(ModelBuilder& mb) const {
    if (!model) return;
    // The largest δ the active edges allow, halved: below every candidate
    // (c - Dr) / (Dd - k) of an edge whose constraint does not already hold
    // through the real parts alone.
    bool haveBound = false;
    FastRational bound;
    for (EdgeRef f : model->getGraph().addedEdges) {
        Edge<Delta> const& F = store.getEdge(f);
        auto const from = modelValues.find(F.from);
        auto const to = modelValues.find(F.to);
        if (from == modelValues.end() || to == modelValues.end()) continue;
        FastRational const dr = from->second.R() - to->second.R();
        FastRational const dd = from->second.D() - to->second.D();
        if (dr < F.cost.R() && dd > F.cost.D()) {
            FastRational candidate = (F.cost.R() - dr) / (dd - F.cost.D());
            if (!haveBound || candidate < bound) {
                bound = std::move(candidate);
                haveBound = true;
            }
        }
    }
    FastRational const delta = !haveBound || bound > 1 ? FastRational(1) : bound / 2;
    for (auto const& [v, x] : modelValues) {
        PTRef const term = mapper.getVertTerm(v);
        if (term == PTRef::Undef) continue;
        mb.addVarValue(term, logic.mkRealConst(x.R() + x.D() * delta));
    }
}

} // namespace tallisk
