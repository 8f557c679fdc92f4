// SStore: the sort store of one logic.
//
// Keeps the sort symbols (sort constructors with their arity) and the sorts
// built from them. Every (sort symbol, argument sorts) pair has exactly one
// SRef: getOrCreateSort hash-conses through the sort table. Sort ids are 0, 1,
// 2, ... in creation order and the k-th entry of the list of sorts has id k.
// Nothing is ever removed.
#pragma once

#include "foundation/Vec.h"
#include "terms/sorts/SRef.h"
#include "terms/sorts/Sort.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace tallisk {

class SStore {
    SortAllocator sa;                                         // the Sort records and the next sort id
    SortSymbolAllocator ssa;                                  // the stored SortSymbol records
    std::unordered_map<SortKey, SRef, SortHash> sortTable;    // (symbol, args) -> sort
    std::unordered_map<std::string, SSymRef> sortSymbolTable; // name -> first sort symbol of that name
    vec<SRef> sorts;                                          // every sort in creation order
    vec<SSymRef> sortSymbols;                                 // every sort symbol in creation order

public:
    // An empty store; both arenas start at 512 words.
    SStore();
    SStore(SStore&&) = default;
    ~SStore();

    // Stores a copy of symbol under a new handle. The name table keeps the
    // first handle of each name; no uniqueness check is made (see peek).
    SSymRef newSortSymbol(SortSymbol symbol);
    // The first sort symbol stored under symbol.name (arity and flags are not
    // compared): writes it to out and answers true, or answers false.
    bool peek(SortSymbol const& symbol, SSymRef& out) const;
    // The sort sym(args) and whether this call created it. Takes over the
    // storage of args; the caller's vector is left empty. The argument count
    // is not compared with the symbol's arity.
    std::pair<SRef, bool> getOrCreateSort(SSymRef sym, vec<SRef>&& args);

    // The sort record of s.
    Sort const& operator[](SRef s) const { return sa[s]; }
    // The stored sort symbol of s.
    SortSymbol const& operator[](SSymRef s) const { return ssa[s]; }
    // Every sort, in creation order.
    vec<SRef> const& getSorts() const { return sorts; }
    // Every sort symbol, in creation order.
    vec<SSymRef> const& getSortSyms() const { return sortSymbols; }
    // The name of a sort's symbol.
    std::string const& getName(SRef s) const { return ssa[sa[s].getSymRef()].name; }

    // The SMT-LIB text of a sort: "Name" without arguments, otherwise
    // "(Name arg1 ... argn)" with the arguments printed the same way. Names
    // are not quoted.
    std::string printSort(SRef s) const;
};

} // namespace tallisk
