// Construction of the Boolean core, the move constructor and the logic-table
// accessors.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"

#include <string>
#include <utility>

namespace tallisk {

// Runs once isTermHandle has already refused t, so a handle that is not PTRef::Undef can only be
// past the end. It does not test t again: called with a good handle it would still throw the
// second message.
void Logic::throwNotATerm(PTRef t, const char* where) const {
    if (t == PTRef::Undef) throw ApiException(std::string(where) + ": PTRef::Undef is not a term");
    throw ApiException(std::string(where) + ": term handle past the end of the term store");
}

// Statement order matters twice here. Stores number their records as they are created, so moving a
// declaration shifts the ids of those after it, and each step uses handles set by earlier ones:
// boolSort before the two constants, and the constants before their symbols are read back.
Logic::Logic(Logic_t type)
    : logicType(type), abstractValueCount(0), distinctTermCount(0), termStore(symStore), indexedSortSym(SSymRef::Undef),
      boolSort(SRef::Undef), trueTerm(PTRef::Undef), falseTerm(PTRef::Undef), trueSym(SymRef::Undef),
      falseSym(SymRef::Undef), andSym(SymRef::Undef), orSym(SymRef::Undef), xorSym(SymRef::Undef),
      notSym(SymRef::Undef), ufNotSym(SymRef::Undef), eqSym(SymRef::Undef), impliesSym(SymRef::Undef),
      distinctSym(SymRef::Undef), iteSym(SymRef::Undef), arraySortSym(SSymRef::Undef) {
    if (auto const r = QFLogicToProperties.find(type); r != QFLogicToProperties.end()) logicRow = &r->second;
    indexedSortSym = sortStore.newSortSymbol(SortSymbol(tk_indexed, 2, SortSymbol::INTERNAL));

    // Bool goes to the sort store directly: its per-sort symbols are the
    // connectives declared below, and it has no default constant.
    SSymRef const boolSym = sortStore.newSortSymbol(SortSymbol(s_sort_bool, 0, SortSymbol::INTERNAL));
    boolSort = sortStore.getOrCreateSort(boolSym, vec<SRef>()).first;

    // mkConst also flags the symbol as constant, which is why isVar answers false for true and
    // false although both are nullary.
    trueTerm = Logic::mkConst(boolSort, tk_true);
    falseTerm = Logic::mkConst(boolSort, tk_false);
    trueSym = getSymRef(trueTerm);
    falseSym = getSymRef(falseTerm);

    vec<SRef> const bb{boolSort, boolSort};
    vec<SRef> const b{boolSort};
    vec<SRef> const bbb{boolSort, boolSort, boolSort};
    // The two sorts in bb do not limit and/or to two arguments: with a, b and c, mkAnd can build
    // one three-argument term.
    andSym = declareFun(tk_and, boolSort, bb, SymConf::CommutativeNoScopingLeftAssoc);
    orSym = declareFun(tk_or, boolSort, bb, SymConf::CommutativeNoScopingLeftAssoc);
    xorSym = declareFun(tk_xor, boolSort, bb, SymConf::CommutativeNoScopingLeftAssoc);
    notSym = declareFun(tk_not, boolSort, b, SymConf::NoScoping);
    ufNotSym = declareFun(tk_uf_not, boolSort, b, SymConf::NoScoping);
    eqSym = declareFun(tk_equals, boolSort, bb, SymConf::CommutativeNoScopingChainable);
    // Not commutative, unlike its neighbours: mkFun reorders the arguments of commutative symbols,
    // which would merge (=> a b) with (=> b a).
    impliesSym = declareFun(tk_implies, boolSort, bb, SymConf::NoScoping);
    distinctSym = declareFun(tk_distinct, boolSort, bb, SymConf::CommutativeNoScopingPairwise);
    iteSym = declareFun(tk_ite, boolSort, bbb, SymConf::NoScoping);

    // Since Bool bypasses getSort, its symbols are entered by hand. Without these entries
    // isEquality, isDisequality and isIte would answer false for the Bool versions, and lookups by
    // sort would miss them.
    equalitySymbols.insert(eqSym, true);
    disequalitySymbols.insert(distinctSym, true);
    iteSymbols.insert(iteSym, true);
    sortToEquality.insert(boolSort, eqSym);
    sortToDisequality.insert(boolSort, distinctSym);
    sortToIte.insert(boolSort, iteSym);

    // Created whatever the logic type; a logic without arrays is refused later, in getArraySort.
    arraySortSym = sortStore.newSortSymbol(SortSymbol("Array", 2, SortSymbol::INTERNAL));
}

// Term, symbol and sort handles are copied as they are, because the stores they index move along
// with them. termStore is given this object's symStore, as it keeps a reference and would
// otherwise still refer to the source's. pairScratch holds only lookup scratch and starts empty.
Logic::Logic(Logic&& o)
    : termsInUF(std::move(o.termsInUF)), equalitySymbols(std::move(o.equalitySymbols)),
      disequalitySymbols(std::move(o.disequalitySymbols)), iteSymbols(std::move(o.iteSymbols)),
      selectSymbols(std::move(o.selectSymbols)), storeSymbols(std::move(o.storeSymbols)),
      sortToEquality(std::move(o.sortToEquality)), sortToDisequality(std::move(o.sortToDisequality)),
      sortToIte(std::move(o.sortToIte)), sortToSelect(std::move(o.sortToSelect)), sortToStore(std::move(o.sortToStore)),
      ufSorts(std::move(o.ufSorts)), defaultValueForSort(std::move(o.defaultValueForSort)), logicType(o.logicType),
      abstractValueCount(o.abstractValueCount), distinctTermCount(o.distinctTermCount),
      constants(std::move(o.constants)), logicRow(o.logicRow), sortStore(std::move(o.sortStore)),
      symStore(std::move(o.symStore)), termStore(std::move(o.termStore), symStore), visitedSet(std::move(o.visitedSet)),
      iteSeenSet(std::move(o.iteSeenSet)), indexedSortSym(o.indexedSortSym), boolSort(o.boolSort), trueTerm(o.trueTerm),
      falseTerm(o.falseTerm), trueSym(o.trueSym), falseSym(o.falseSym), andSym(o.andSym), orSym(o.orSym),
      xorSym(o.xorSym), notSym(o.notSym), ufNotSym(o.ufNotSym), eqSym(o.eqSym), impliesSym(o.impliesSym),
      distinctSym(o.distinctSym), iteSym(o.iteSym), arraySortSym(o.arraySortSym),
      ufAppearance(std::move(o.ufAppearance)) {
    // Not in the initializer list, so the map starts empty and is filled here; without this,
    // removeAuxVars would leave variables registered before the move in place.
    iteAuxVars = std::move(o.iteAuxVars);
}

Logic::~Logic() = default;

std::string Logic::getName() const { return row().name; }

bool Logic::hasIntegers() const { return row().hasIntegers; }

bool Logic::hasReals() const { return row().hasReals; }

} // namespace tallisk
