// The class model of the Egraph and its way into the model builder.
#include "euf/Egraph.h"

#include "foundation/Exceptions.h"

namespace tallisk {

// An existing model is kept, not recomputed. Enodes with roots r, s, r give r index 0 and s index
// 1.
void Egraph::computeModel() {
    if (model) return;
    auto m = std::make_unique<EgraphClassModel>();
    vec<ERef> const& enodes = enodeStore.getTermEnodes();
    for (int i = 0; i < enodes.size(); i++) {
        ERef const e = enodes[i];
        if (m->rootOf.has(e)) continue;
        ERef const r = enodeStore[e].getRoot();
        m->rootOf.insert(e, r);
        if (!m->classIndex.has(r)) m->classIndex.insert(r, m->nextClassIndex++);
    }
    model = std::move(m);
}

void Egraph::fillTheoryFunctions(ModelBuilder& mb) const {
    if (!model) throw InternalException("Egraph model requested before computeModel");
    // fill can be called only on an expiring builder, hence the temporary; its cached class values
    // end with this call.
    EgraphModelBuilder(logic, *model, enodeStore).fill(mb);
}

} // namespace tallisk
