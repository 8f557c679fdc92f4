#include "arith/ArithEqualityRewriter.h"

#include "arith/ArithLogic.h"

namespace tallisk {

bool EqualityRewriterConfig::previsit(PTRef t) { return logic.hasSortBool(t) && !logic.isIte(t); }

PTRef EqualityRewriterConfig::rewrite(PTRef t) {
    if (!logic.isEquality(t)) return t;
    Pterm const& eq = logic.getPterm(t);
    PTRef const a = eq[0];
    PTRef const b = eq[1];
    if (!logic.yieldsSortNum(a)) return t;
    PTRef const ab = logic.mkBinaryLeq(a, b);
    PTRef const ba = logic.mkBinaryLeq(b, a);
    return logic.mkAnd(ab, ba);
}

// The base only binds a reference to config here; config is constructed
// right after it, before any rewrite can run.
ArithmeticEqualityRewriter::ArithmeticEqualityRewriter(ArithLogic& logic)
    : Rewriter<EqualityRewriterConfig>(logic, config), config(logic) {}

} // namespace tallisk
