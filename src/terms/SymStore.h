// SymStore: the function-symbol store of one logic.
//
// Creates Symbol records with dense ids and keeps each symbol's name. Every
// name maps to its symbols in declaration order. Interpreted symbols may be
// overloaded (same name, other sorts or flags); an uninterpreted symbol is
// created only under a name that has no symbol yet, and repeating a
// declaration exactly gives the existing symbol back.
// Formal arguments of definitions and numerals are symbols without an entry
// in the name table (see newFormalSymb, newUnlistedSymb).
// The name table is open addressing over a power-of-two array of slots, at
// most half full; a slot holds the name's hash, its first eight bytes, the
// position of its symbol list, its first symbol and the list's length, so a
// lookup of a name with one symbol reads one slot and, only for a name of
// eight characters or more, the rest of the name.
// Names are copied into blocks of the store, freed together with it (a
// script can make a symbol per numeral, and one allocation each would cost
// more than the copy). A symbol made by newUnnamedSymb (a numeral) has no
// name until one is asked for: its owner's SymbolNamer writes it then, so
// numerals that nothing prints never cost the text of their value.
// Invariants: symbols[k] names the record whose id word is k and idToName[k]
// is its name, or null for an unnamed symbol whose name was not asked for
// yet; listNames[l] is the idToName copy of the first symbol of list l.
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
#include <vector>

namespace tallisk {

// Writes the name of a symbol made without one, on the first request for it;
// the symbol is given by its id.
class SymbolNamer {
public:
    virtual std::string nameOf(uint32_t id) const = 0;

protected:
    ~SymbolNamer() = default;
};

class SymStore {
    // The hash and the first bytes of a name, computed in one pass.
    struct NameKey {
        uint64_t head; // the first eight bytes, zero padded
        uint32_t hash;
        uint32_t length;
    };
    struct NameSlot {
        uint64_t head;
        uint32_t hash;
        uint32_t list;  // index in homonyms, or noList for an empty slot
        SymRef first;   // the first symbol of the name
        uint32_t count; // the number of symbols of the name
    };
    static constexpr uint32_t noList = 0xffffffffu;
    static NameKey keyOf(const char* name);

    std::vector<NameSlot> nameSlots;    // the name table
    std::vector<vec<SymRef>> homonyms;  // by list: one name's symbols
    std::vector<const char*> listNames; // by list: its name
    vec<SymRef> symbols;                // by symbol id
    SymbolAllocator ta;                 // the Symbol records
    // Written by getName too, for the unnamed symbols.
    mutable vec<char*> idToName;                                // copy of each name, by id
    mutable std::vector<char*> nameBlocks;                      // the blocks the copies are in
    mutable char* nameSpace = nullptr;                          // free part of the last block
    mutable std::size_t nameRoom = 0;                           // its size in bytes
    SymbolNamer const* namer = nullptr;                         // names the unnamed symbols
    std::map<std::pair<std::string, uint32_t>, SymRef> formals; // (name, sort) -> its formal symbol
    vec<bool> formalById;                                       // by id: made by newFormalSymb

    // The slot of name: its own, or the empty one where it would go.
    uint32_t slotOf(NameKey const& key, const char* name) const;
    // Adds a list for name (which has none) holding r; name stays owned by
    // idToName.
    void addList(NameKey const& key, const char* name, SymRef r);
    // A copy of name in the name blocks. Throws OutOfMemoryException.
    char* copyName(const char* name) const;
    // A new unlisted symbol; a null name is written by the namer on request.
    SymRef pushSymb(const char* name, SRef rsort, SymbolConfig const& config);
    // Writes and keeps the name of the unnamed symbol s.
    const char* nameOnDemand(SymRef s) const;

public:
    // An empty store with a 1024-word arena.
    SymStore();
    // The source's unnamed symbols are named first (the new store has no
    // namer: its owner sets one again).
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
    // newUnlistedSymb without a name yet: the namer writes it when it is
    // first asked for. A namer must be set before any such name is read.
    SymRef newUnnamedSymb(SRef rsort, SymbolConfig const& config);
    // The namer of the unnamed symbols; it must outlive its use here.
    void setNamer(SymbolNamer const* n) { namer = n; }
    // Whether s was made by newFormalSymb.
    bool isFormal(SymRef s) const;
    // The record of s; valid until the next declaration.
    Symbol& operator[](SymRef s) { return ta[s]; }
    Symbol const& operator[](SymRef s) const { return ta[s]; }

    // The name of s, owned by the store. Throws OutOfMemoryException when an
    // unnamed symbol's name cannot be kept.
    const char* getName(SymRef s) const {
        const char* const name = idToName[static_cast<int>(ta[s].getId())];
        return name != nullptr ? name : nameOnDemand(s);
    }
    // Whether some symbol is declared under name.
    bool contains(const char* name) const;
    // The symbols of name in declaration order; name must be contained.
    vec<SymRef> const& nameToRef(const char* name) const;
    // The symbols of that name, or nullptr when there is none (one lookup
    // where contains and nameToRef take two).
    vec<SymRef> const* findName(const char* name) const;
    // The first symbol of name and, in count, how many it has; SymRef::Undef
    // (count 0) when there is none; list, when given, gets the symbols of
    // the name (nullptr when there is none).
    SymRef findFirst(const char* name, int& count, vec<SymRef> const** list = nullptr) const;
    // Every symbol in creation order (position k has id k).
    vec<SymRef> const& getSymbols() const { return symbols; }
};

} // namespace tallisk
