// Declarations of sort symbols, sorts (with their per-sort symbols and
// default constants) and abstract values.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"

#include <string>

namespace tallisk {

SSymRef Logic::declareSortSymbol(SortSymbol symbol) {
    SSymRef ssr;
    if (sortStore.peek(symbol, ssr)) return ssr;
    return sortStore.newSortSymbol(std::move(symbol));
}

bool Logic::hasSortSymbol(SortSymbol const& symbol) const {
    SSymRef unused;
    return sortStore.peek(symbol, unused);
}

bool Logic::peekSortSymbol(SortSymbol const& symbol, SSymRef& out) const { return sortStore.peek(symbol, out); }

SRef Logic::getSort(SSymRef sym, vec<SRef>&& args) {
    // The array functions read the index and element sort from the record, so
    // a sort on "Array" must have exactly two arguments.
    if (sym == arraySortSym && args.size() != 2)
        throw ApiException("Sort Array needs exactly 2 argument sorts, got " + std::to_string(args.size()));
    auto const [s, created] = sortStore.getOrCreateSort(sym, std::move(args));
    if (!created) return s;
    instantiateFunctions(s);
    if (!isInternalSort(s))
        newUninterpretedSortHandler(s);
    else if (sortStore[s].getSymRef() == arraySortSym)
        instantiateArrayFunctions(s);
    return s;
}

void Logic::instantiateFunctions(SRef s) {
    vec<SRef> const ss{s, s};
    SymRef const eq = declareFun(tk_equals, boolSort, ss, SymConf::CommutativeNoScopingChainable);
    equalitySymbols.insert(eq, true);
    sortToEquality.insert(s, eq);

    SymRef const dist = declareFun(tk_distinct, boolSort, ss, SymConf::CommutativeNoScopingPairwise);
    disequalitySymbols.insert(dist, true);
    sortToDisequality.insert(s, dist);

    vec<SRef> const bss{boolSort, s, s};
    SymRef const ite = declareFun(tk_ite, s, bss, SymConf::NoScoping);
    iteSymbols.insert(ite, true);
    sortToIte.insert(s, ite);
}

void Logic::instantiateArrayFunctions(SRef a) {
    SRef const index = sortStore[a][0];
    SRef const element = sortStore[a][1];

    vec<SRef> const ai{a, index};
    SymRef const sel = declareFun("select", element, ai, SymConf::NoScoping);
    selectSymbols.insert(sel, true);
    sortToSelect.insert(a, sel);

    vec<SRef> const aie{a, index, element};
    SymRef const st = declareFun("store", a, aie, SymConf::NoScoping);
    storeSymbols.insert(st, true);
    sortToStore.insert(a, st);
}

void Logic::newUninterpretedSortHandler(SRef s) {
    std::string const base = std::string(s_abstract_value_prefix) + "d" + std::to_string(sortStore.getSorts().size());
    // A name the caller already uses would be refused as a conflicting
    // declaration (or taken over), so a free variant of the name is chosen.
    std::string name = base;
    for (int k = 1; symStore.contains(name.c_str()); k++) name = base + "_" + std::to_string(k);
    PTRef const c = mkConst(s, name.c_str());
    defaultValueForSort.insert(s, c);
    ufSorts.insert(s, true);
}

SRef Logic::declareUninterpretedSort(std::string const& name) {
    SSymRef const ssr = declareSortSymbol(SortSymbol(name, 0, 0));
    return getSort(ssr, vec<SRef>());
}

SRef Logic::getArraySort(SRef index, SRef element) {
    if (!QFLogicToProperties.at(logicType).hasArrays) throw ApiException("Selected logic does not support arrays");
    return getSort(arraySortSym, vec<SRef>{index, element});
}

bool Logic::isArraySort(SRef s) const { return sortStore[s].getSymRef() == arraySortSym; }

PTRef Logic::mkUniqueAbstractValue(SRef s) {
    // A number whose name is already declared is skipped: the value must be a
    // fresh term, never a caller's symbol of the same name.
    std::string name;
    do {
        uint64_t const n = abstractValueCount++;
        name = std::string(s_abstract_value_prefix) + std::to_string(n);
    } while (symStore.contains(name.c_str()));
    return mkVar(s, name.c_str(), false);
}

const char* Logic::getDefaultValue(PTRef t) const {
    checkTerm(t, "getDefaultValue");
    return hasSortBool(t) ? tk_val_bool_default : tk_val_uf_default;
}

PTRef Logic::getDefaultValuePTRef(SRef s) const {
    if (s == boolSort) return trueTerm;
    if (!defaultValueForSort.has(s)) throw ApiException("No default value for sort " + printSort(s));
    return defaultValueForSort[s];
}

bool Logic::isBuiltinSort(SRef s) const { return s == boolSort; }

bool Logic::isBuiltinSortSym(SSymRef ssr) const { return ssr == sortStore[boolSort].getSymRef(); }

bool Logic::isInternalSort(SRef s) const { return sortStore[sortStore[s].getSymRef()].isInternal(); }

SRef Logic::getUniqueArgSort(SymRef f) const {
    Symbol const& sym = getSym(f);
    if (sym.nargs() == 0) return SRef::Undef;
    SRef candidate = sym[0];
    for (int i = 1; i < sym.nargs(); i++) {
        if (candidate != SRef::Undef && candidate != sym[i])
            throw ApiException("getUniqueArgSort called for a symbol with non-uniform arguments");
        candidate = sym[i];
    }
    return candidate;
}

} // namespace tallisk
