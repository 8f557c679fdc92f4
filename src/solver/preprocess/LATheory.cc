/*
 * Runs three formula rewriting passes in a fixed order, each on the previous one's result, and
 * separately offers a search for div and mod terms.
 */
#include "solver/preprocess/LATheory.h"

#include "arith/ArithEqualityRewriter.h"
#include "arith/ArithLogic.h"
#include "solver/preprocess/DistinctRewriter.h"
#include "solver/preprocess/DivModRewriter.h"
#include "terms/TermVisitor.h"
#include "theory/IDLTHandler.h"
#include "theory/LATHandler.h"
#include "theory/RDLTHandler.h"

namespace tallisk {

namespace {

class DivModFinderConfig : public DefaultVisitorConfig {
    ArithLogic const& logic;

public:
    bool found = false;

    explicit DivModFinderConfig(ArithLogic const& logic) : logic(logic) {}
    // Once a hit is recorded, further terms are refused, which cuts the walk short.
    bool previsit(PTRef) override { return !found; }
    void visit(PTRef t) override {
        if (logic.isIntDiv(t) || logic.isMod(t)) found = true;
    }
};

} // namespace

bool containsDivMod(ArithLogic const& logic, PTRef formula) {
    DivModFinderConfig cfg(logic);
    TermVisitor<DivModFinderConfig>(logic, cfg).visit(formula);
    return cfg.found;
}

template <class L, class H>
PTRef LATheory<L, H>::preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const&) {
    PTRef result = rewriteDistincts(logic, formula);
    // Skipped without integers, since the rewriter's fresh variables are of sort Int.
    if (logic.hasIntegers()) result = rewriteDivMod(logic, result);
    // Must follow the div/mod pass, whose definitions add equalities such as x = 3*d + m that need
    // splitting too.
    return ArithmeticEqualityRewriter(logic).rewrite(result);
}

// The member template is defined only in this file, so each handler used elsewhere needs its
// instantiation here.
template class LATheory<ArithLogic, LATHandler>;
template class LATheory<ArithLogic, IDLTHandler>;
template class LATheory<ArithLogic, RDLTHandler>;

} // namespace tallisk
