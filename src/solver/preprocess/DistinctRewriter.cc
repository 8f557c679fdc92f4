/*
 * Turns distinct terms into conjunctions of pairwise disequalities, with a config deciding for
 * each term whether to expand it; the variant sparing top-level conjuncts collects them in a
 * separate walk first.
 */
#include "solver/preprocess/DistinctRewriter.h"

#include "terms/TermVisitor.h"

namespace tallisk {

PTRef DistinctRewriteConfig::rewrite(PTRef t) {
    if (!logic.isDisequality(t) || !doRewriteDistinct(t)) return t;
    vec<PTRef> args;
    for (PTRef a : logic.getPterm(t)) args.push(a);
    vec<PTRef> diseqs;
    // Each unordered pair is taken once, so n arguments give n(n-1)/2 disequalities: a, b, c yield
    // (a,b), (a,c), (b,c).
    for (int i = 0; i + 1 < args.size(); i++)
        for (int j = i + 1; j < args.size(); j++) diseqs.push(logic.mkNot(logic.mkBinaryEq(args[i], args[j])));
    return logic.mkAnd(std::move(diseqs));
}

PTRef rewriteDistincts(Logic& logic, PTRef formula) {
    DistinctRewriteConfig config(logic);
    return DistinctRewriter(logic, config).rewrite(formula);
}

PTRef rewriteDistinctsKeepTopLevel(Logic& logic, PTRef formula) {
    vec<PTRef> conjuncts;
    TopLevelConjunctsConfig collect(logic, conjuncts);
    TermVisitor<TopLevelConjunctsConfig>(logic, collect).visit(formula);
    // Filled before rewriting starts, because the config looks terms up by handle.
    std::unordered_set<PTRef, PTRefHash> keep;
    for (PTRef c : conjuncts)
        if (logic.isDisequality(c)) keep.insert(c);
    KeepTopLevelDistinctRewriteConfig config(logic, std::move(keep));
    return KeepTopLevelDistinctRewriter(logic, config).rewrite(formula);
}

} // namespace tallisk
