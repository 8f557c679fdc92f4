// Read access to the protected tables of a Logic, for the tests only.
#pragma once

#include "terms/Logic.h"

namespace tallisk {

// Every member is static and takes the Logic by const reference, so a test can compare table sizes
// before and after a call without changing the Logic. Reaching protected members from an unrelated
// struct needs a friend declaration in Logic, so the name and namespace here must match that
// declaration.
struct LogicTestAccess {
    static int sortToEqualitySize(Logic const& l) { return l.sortToEquality.getSize(); }
    static int sortToDisequalitySize(Logic const& l) { return l.sortToDisequality.getSize(); }
    static int sortToIteSize(Logic const& l) { return l.sortToIte.getSize(); }
    static int sortToSelectSize(Logic const& l) { return l.sortToSelect.getSize(); }
    static int sortToStoreSize(Logic const& l) { return l.sortToStore.getSize(); }
    static int ufSortsSize(Logic const& l) { return l.ufSorts.getSize(); }
    static int defaultValuesSize(Logic const& l) { return l.defaultValueForSort.getSize(); }
    static bool hasEqualityFor(Logic const& l, SRef s) { return l.sortToEquality.has(s); }
    // The lookups from here to storeOf index their table without a presence test; hasEqualityFor
    // answers that question for the equality table alone.
    static SymRef equalityOf(Logic const& l, SRef s) { return l.sortToEquality[s]; }
    static SymRef disequalityOf(Logic const& l, SRef s) { return l.sortToDisequality[s]; }
    static SymRef iteOf(Logic const& l, SRef s) { return l.sortToIte[s]; }
    static SymRef selectOf(Logic const& l, SRef s) { return l.sortToSelect[s]; }
    static SymRef storeOf(Logic const& l, SRef s) { return l.sortToStore[s]; }
    static SSymRef arraySortSym(Logic const& l) { return l.arraySortSym; }
    static SSymRef indexedSortSym(Logic const& l) { return l.indexedSortSym; }
    static int distinctTermCount(Logic const& l) { return l.distinctTermCount; }
};

} // namespace tallisk
