#include "solver/preprocess/Theory.h"

#include "terms/Logic.h"

namespace tallisk {

PTRef Theory::preprocessBeforeSubstitutions(PTRef formula, PreprocessingContext const&) { return formula; }

PTRef Theory::preprocessAfterSubstitutions(PTRef formula, PreprocessingContext const&) { return formula; }

void Theory::afterPreprocessing(span<PTRef const>) {}

void AppearsInUFVisitorConfig::visit(PTRef t) {
    if (!logic.isUF(t)) return;
    // Marking creates no term, so the record stays in place.
    Pterm const& term = logic.getPterm(t);
    for (PTRef a : term) {
        if (!logic.hasSortBool(a)) continue;
        logic.setAppearsInUF(logic.isNot(a) ? logic.getPterm(a)[0] : a);
    }
}

void markBoolArgumentsOfUFs(Logic& logic, PTRef formula) {
    AppearsInUFVisitorConfig config(logic);
    AppearsInUfVisitor(logic, config).visit(formula);
}

namespace {

class CollectStoresConfig : public DefaultVisitorConfig {
    Logic const& logic;
    vec<PTRef> stores; // in the order the walk finishes them

public:
    explicit CollectStoresConfig(Logic const& logic) : logic(logic) {}
    void visit(PTRef t) override {
        if (logic.isArrayStore(t)) stores.push(t);
    }
    vec<PTRef> extract() { return std::move(stores); }
};

} // namespace

vec<PTRef> collectStores(Logic const& logic, PTRef term) {
    CollectStoresConfig config(logic);
    TermVisitor<CollectStoresConfig>(logic, config).visit(term);
    return config.extract();
}

PTRef instantiateReadOverStore(Logic& logic, PTRef formula) {
    vec<PTRef> const stores = collectStores(logic, formula);
    vec<PTRef> conjuncts;
    conjuncts.capacity(stores.size() + 1);
    for (PTRef s : stores) {
        PTRef const array = logic.getPterm(s)[0];
        PTRef const index = logic.getPterm(s)[1];
        PTRef const element = logic.getPterm(s)[2];
        PTRef const read = logic.mkSelect(vec<PTRef>{s, index});
        conjuncts.push(logic.mkBinaryEq(read, element));
        if (logic.hasSortBool(element)) {
            // The weak-equivalence graph takes it that an array and a store into it
            // can always differ at the index. With two element values they cannot
            // when the array already holds the element there, and then the store
            // is the array itself; the read of the array lets the search decide it.
            PTRef const oldRead = logic.mkSelect(vec<PTRef>{array, index});
            PTRef const unchanged = logic.mkBinaryEq(array, s);
            conjuncts.push(logic.mkOr(vec<PTRef>{logic.mkNot(logic.mkBinaryEq(oldRead, element)), unchanged}));
        }
    }
    conjuncts.push(formula);
    return logic.mkAnd(std::move(conjuncts));
}

} // namespace tallisk
