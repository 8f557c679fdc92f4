#include "solver/preprocess/ArrayTheory.h"

#include "solver/preprocess/DistinctRewriter.h"
#include "terms/Logic.h"

#include "terms/TermVisitor.h"

namespace tallisk {

namespace {

// Marks the Bool arguments of uninterpreted functions and of selects and
// stores (which the logic counts as interpreted), one negation stripped.
class ArrayBoolArgumentsConfig : public DefaultVisitorConfig {
    Logic& logic;

public:
    explicit ArrayBoolArgumentsConfig(Logic& l) : logic(l) {}
    void visit(PTRef t) override {
        if (!logic.isUF(t) && !logic.isArraySelect(t) && !logic.isArrayStore(t)) return;
        vec<PTRef> args;
        for (PTRef a : logic.getPterm(t)) args.push(a);
        for (PTRef a : args) {
            if (!logic.hasSortBool(a)) continue;
            logic.setAppearsInUF(logic.isNot(a) ? logic.getPterm(a)[0] : a);
        }
    }
};

void markBoolArguments(Logic& logic, PTRef formula) {
    ArrayBoolArgumentsConfig config(logic);
    TermVisitor<ArrayBoolArgumentsConfig>(logic, config).visit(formula);
}

} // namespace

PTRef ArrayTheory::preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const&) {
    PTRef const result = instantiateReadOverStore(logic, rewriteDistincts(logic, formula));
    // Without the mark a Bool index or element (store(a, i, p), a[p]) gets
    // no node in the equality solver, and the store or select around it
    // becomes opaque: its congruences and array axioms would be lost.
    markBoolArguments(logic, result);
    return result;
}

} // namespace tallisk
