/*
 * Records a congruence graph beside the base explanation: explain installs an empty graph first,
 * because the base walk calls the overridden explainEdge, which writes to it.
 */
#include "euf/InterpolatingExplainer.h"

namespace tallisk {

vec<PtAsgn> InterpolatingExplainer::explain(std::pair<ERef, ERef> eq) {
    cgraph = std::make_unique<CGraph>();
    cgraph->conf1 = store[eq.first].getTerm();
    cgraph->conf2 = store[eq.second].getTerm();
    return Explainer::explain(eq);
}

PtAsgn InterpolatingExplainer::explainEdge(ERef n, ERef p, vec<std::pair<ERef, ERef>>& work, DupChecker& dc) {
    // Read here because the base result is PtAsgn_Undef for a repeated literal too.
    PTRef const reason = store[n].getExpReason().tr;
    PtAsgn const r = Explainer::explainEdge(n, p, work, dc);
    PTRef const tn = store[n].getTerm();
    PTRef const tp = store[p].getTerm();
    cgraph->addCNode(tn);
    cgraph->addCNode(tp);
    cgraph->addCEdge(tn, tp, reason);
    return r;
}

} // namespace tallisk
