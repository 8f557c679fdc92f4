// InterpolatingExplainer: an Explainer that also records the explanation it
// gives as a congruence graph, for EUF interpolation.
//
// Every explanation starts a fresh graph whose conf1 and conf2 are the two
// explained terms; every forest edge explained becomes one graph edge, also
// when its literal was already taken. The graph describes the most recent
// explanation only, until the theory handler takes it over.
#pragma once

#include "euf/CGraph.h"
#include "euf/Explainer.h"

#include <memory>

namespace tallisk {

class InterpolatingExplainer : public Explainer {
    std::unique_ptr<CGraph> cgraph; // of the last explanation; null before the first and once taken

public:
    explicit InterpolatingExplainer(EnodeStore& s) : Explainer(s) {}

    // Replace the graph by an empty one for x = y, then explain.
    vec<PtAsgn> explain(std::pair<ERef, ERef> eq) override;
    vec<PtAsgn> explain(ERef x, ERef y) override { return explain(std::make_pair(x, y)); }
    // The plain edge explanation, recorded as the graph edge n -> p.
    PtAsgn explainEdge(ERef n, ERef p, vec<std::pair<ERef, ERef>>& work, DupChecker& dc) override;

    // The recorded graph, or null.
    CGraph* getCGraph() const { return cgraph.get(); }
    // Hands the recorded graph over; the explainer then holds none.
    std::unique_ptr<CGraph> takeCGraph() { return std::move(cgraph); }
};

} // namespace tallisk
