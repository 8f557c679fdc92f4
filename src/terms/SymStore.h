// SymStore: the function-symbol store of one logic.
//
// Creates Symbol records with dense ids and keeps each symbol's name. Every
// name maps to its symbols in declaration order. Interpreted symbols may be
// overloaded (same name, other sorts or flags); an uninterpreted symbol is
// created only under a name that has no symbol yet, and repeating a
// declaration exactly gives the existing symbol back.
// Formal arguments of definitions and numerals are symbols without an entry
// in the name table (see newFormalSymb, newUnlistedSymb).
// Invariants: symbols[k] names the record whose id word is k and names[k] is
// its name; each name-table key is the names-list copy of the first symbol of
// that name, freed once through the names list.
#pragma once

#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/SymRef.h"
#include "terms/Symbol.h"
#include "terms/sorts/SRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace tallisk {

class SymStore {
    VecMap<const char*, SymRef, StringHash, Equal<const char*>> symbolTable; // name -> its symbols
    vec<SymRef> symbols;                                                     // by symbol id
    SymbolAllocator ta;                                                      // the Symbol records
    vec<char*> idToName;                                                     // heap copy of each name, by id
    std::map<std::pair<std::string, uint32_t>, SymRef> formals;              // (name, sort) -> its formal symbol
    vec<bool> formalById;                                                    // by id: made by newFormalSymb

public:
    // An empty store with a 1024-word arena.
    SymStore();
    SymStore(SymStore&& o);
    SymStore(SymStore const&) = delete;
    SymStore& operator=(SymStore const&) = delete;
    ~SymStore();

    // Declares a symbol, or returns an identical existing one (same return
    // sort, same argument sorts, same commutes/no-scoping/interpreted flags;
    // the kind is not compared). Throws ApiException "Symbol `name` has
    // conflicting definitions" for a new uninterpreted declaration under a
    // name already in use; the store is then unchanged. Throws ApiException
    // when args has more sorts than a symbol header can count.
    SymRef newSymb(const char* name, SRef rsort, vec<SRef> const& args, SymbolConfig const& config);

    // The symbol of a formal argument of a function definition (a model's,
    // say): a nullary uninterpreted symbol of sort rsort named name that
    // stays out of the name table, so that no lookup by name finds it and
    // no later declaration of the name, of any sort, meets it. The same
    // name and sort give the same symbol.
    SymRef newFormalSymb(const char* name, SRef rsort);
    // A nullary symbol of sort rsort named name that stays out of the name
    // table, for symbols that are found by other means (numerals, by their
    // value): it costs no name lookup, and a script's own symbol of the same
    // name is another symbol. Each call makes a new symbol.
    SymRef newUnlistedSymb(const char* name, SRef rsort, SymbolConfig const& config);
    // Whether s was made by newFormalSymb.
    bool isFormal(SymRef s) const;
    // The record of s; valid until the next declaration.
    Symbol& operator[](SymRef s) { return ta[s]; }
    Symbol const& operator[](SymRef s) const { return ta[s]; }

    // The name of s, owned by the store.
    const char* getName(SymRef s) const { return idToName[static_cast<int>(ta[s].getId())]; }
    // Whether some symbol is declared under name.
    bool contains(const char* name) const;
    // The symbols of name in declaration order; name must be contained.
    vec<SymRef> const& nameToRef(const char* name) const;
    // The symbols of that name, or nullptr when there is none (one lookup
    // where contains and nameToRef take two).
    vec<SymRef> const* findName(const char* name) const { return symbolTable.find(name); }
    // Every symbol in creation order (position k has id k).
    vec<SymRef> const& getSymbols() const { return symbols; }
};

} // namespace tallisk
