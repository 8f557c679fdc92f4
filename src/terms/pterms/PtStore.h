// PtStore: the term store of one logic.
//
// Creates Pterm records with dense ids and holds the three hash-consing
// tables through which the logic's term constructor keeps every term unique:
// the constant table (nullary symbols), the application table and the Boolean
// table (keyed by symbol and argument list; see AppTable: a key that is its
// term's own record is not stored a second time). newTerm itself consults no
// table. The store also resolves a name applied to arguments to a symbol of
// the symbol store (lookupSymbol).
// The Boolean table keeps the keys of one unary symbol (the first one
// entered: the negation, in practice) apart, as a list indexed by the id of
// the argument. Every atom gets its negation looked up, mostly right after
// the atom is made, and that list entry is then in cache while a slot of a
// large table would not be.
// A term that is an argument of some key in the application or Boolean table
// carries a flag in its record. A lookup over an argument without the flag
// (a term just made, in practice: most new terms are built over new terms)
// answers "absent" without a probe, which for a large table is a cache miss.
// Invariants: every argument of a key in cplx_map or bool_map that is a term
// of this store is flagged; the k-th entry of the id-to-term list is the term with id k, and
// the next term id equals the length of that list.
#pragma once

#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/SymRef.h"
#include "terms/SymStore.h"
#include "terms/Symbol.h"
#include "terms/pterms/AppTable.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/Pterm.h"
#include "terms/sorts/SRef.h"

#include <cassert>
#include <string_view>

namespace tallisk {

// A forward cursor over every term of a store in id order; PTRef::Undef once
// past the end. Valid while the store lives.
class PtermIter {
    int i;                       // the current id
    vec<PTRef> const& idToPTRef; // the store's id-to-term list

public:
    explicit PtermIter(vec<PTRef> const& ids) : i(0), idToPTRef(ids) {}
    PTRef operator*() const { return i < idToPTRef.size() ? idToPTRef[i] : PTRef::Undef; }
    PtermIter& operator++() {
        ++i;
        return *this;
    }
};

class PtStore {
    PtermAllocator pta;              // the term records and the next term id
    SymStore& symstore;              // the symbol store of the same logic
    vec<PTRef> idToPTRef;            // term of each id
    vec<PTRef> cterm_map;            // symbol id -> the term of that nullary symbol, or Undef
    AppTable cplx_map;               // applications of other symbols
    AppTable bool_map;               // applications of the Boolean operators
    SymRef unarySym = SymRef::Undef; // the unary Boolean symbol whose keys are in unaryBool
    vec<PTRef> unaryBool;            // argument id -> value of (unarySym, argument), or Undef
    uint32_t unaryInTable = 0;       // unary keys of other symbols in bool_map

    // Whether t is a term of this store whose record is exactly k.
    bool isRecordOf(PTRef t, PTLKey const& k) const;
    PTRef getFrom(AppTable const& table, PTLKey const& k) const;
    // Whether t starts a term record of this store.
    bool isTerm(PTRef t) const {
        if (static_cast<uint64_t>(t.x) + 3 > pta.size()) return false;
        uint32_t const id = pta[t].getId();
        return id < static_cast<uint32_t>(idToPTRef.size()) && idToPTRef[static_cast<int>(id)] == t;
    }
    // Whether some argument is a term that is an argument of no key in the
    // tables, so that no key over args is present.
    bool hasFreshArg(PTRef const* args, int n) const {
        for (int i = 0; i < n; i++) {
            PTRef const a = args[i];
            if (static_cast<uint64_t>(a.x) + 3 <= pta.size() && !pta[a].isKeyArg() && isTerm(a)) return true;
        }
        return false;
    }
    // Flags the arguments that are terms, for a key about to be entered.
    void markKeyArgs(PTRef const* args, int n) {
        // Most arguments are flagged already: their header answers without
        // the read of the id table that isTerm makes.
        for (int i = 0; i < n; i++) {
            PTRef const a = args[i];
            if (static_cast<uint64_t>(a.x) + 3 <= pta.size() && !pta[a].isKeyArg() && isTerm(a)) pta[a].markKeyArg();
        }
    }
    // markKeyArgs of the arguments of the term t.
    void markKeyArgsOf(PTRef t) {
        Pterm const& term = pta[t];
        markKeyArgs(term.begin(), term.size());
    }
    // Enters value for the unary key (sym, arg) in unaryBool when sym is
    // (or now becomes) unarySym and arg a term; false when the key belongs
    // to bool_map.
    bool enterUnary(SymRef sym, PTRef arg, PTRef value);

public:
    // An empty store bound to the symbol store of the owning logic; the arena
    // starts at 1048576 words.
    explicit PtStore(SymStore& symstore);
    // Takes over the arena, the list and the tables; the new store refers to
    // symstore, the symbol store of the logic that receives it.
    PtStore(PtStore&& o, SymStore& symstore);
    PtStore(PtStore const&) = delete;
    PtStore& operator=(PtStore const&) = delete;
    ~PtStore();

    // A new term sym(args) with the next id; no table is consulted or
    // changed. Throws ApiException when args has more terms than a header
    // can count, OutOfMemoryException when the arena cannot grow.
    PTRef newTerm(SymRef sym, vec<PTRef> const& args);
    PTRef newTerm(SymRef sym, PTRef const* args, int n);

    // Undoes the newTerm that made t, the last term made, which no table
    // holds and no other term reads: its id and words go to the next term.
    void dropLastTerm(PTRef t) {
        assert(idToPTRef.size() > 0 && idToPTRef.last() == t);
        idToPTRef.pop();
        pta.nextId--;
        pta.truncate(t.x);
    }

    // The record of t; valid until the next newTerm.
    Pterm& operator[](PTRef t) { return pta[t]; }
    Pterm const& operator[](PTRef t) const { return pta[t]; }

    // Counts t's words as wasted; the record stays and no table changes.
    void free(PTRef t);

    // A cursor on id 0.
    PtermIter getPtermIter() const { return PtermIter(idToPTRef); }
    // The number of terms created.
    int getNumberOfTerms() const { return idToPTRef.size(); }
    // Whether t lies inside the arena's used words (never PTRef::Undef). A
    // handle that passes need not start a record: only misuse that costs one
    // comparison to see is caught.
    bool inRange(PTRef t) const { return t.x < pta.size() && t != PTRef::Undef; }
    // The term with id i; i must be below getNumberOfTerms().
    PTRef getTermFromId(uint32_t i) const { return idToPTRef[static_cast<int>(i)]; }

    // Constant table: the term of each nullary symbol, indexed by the
    // symbol's id (a lookup is one load: every constant of a script is
    // looked up each time it is read).
    bool hasCtermKey(SymRef const& s) const { return findCterm(s) != PTRef::Undef; }
    // s must be present (test with hasCtermKey).
    PTRef getFromCtermMap(SymRef const& s) const { return findCterm(s); }
    // The term of s, or PTRef::Undef when there is none.
    PTRef findCterm(SymRef s) const {
        // An empty table answers without the symbol store, which a store
        // moved from need not have any more.
        if (cterm_map.size() == 0) return PTRef::Undef;
        int const id = static_cast<int>(symstore[s].getId());
        return id < cterm_map.size() ? cterm_map[id] : PTRef::Undef;
    }
    // Enters t as the term of s.
    void addToCtermMap(SymRef const& s, PTRef t);
    // Sets the constant flag of the term t.
    void markConstant(PTRef t) { pta[t].markConstant(); }
    // Sets the constant flag of the term of the nullary symbol with id
    // symbolId, when it has one.
    void markConstantOfSymbol(uint32_t symbolId) {
        int const id = static_cast<int>(symbolId);
        if (id < cterm_map.size() && cterm_map[id] != PTRef::Undef) pta[cterm_map[id]].markConstant();
    }

    // Application table.
    bool hasCplxKey(PTLKey const& k) const {
        PTRef unused;
        return findCplx(k, unused);
    }
    // k must be present; a missing key throws std::out_of_range.
    PTRef getFromCplxMap(PTLKey const& k) const { return getFrom(cplx_map, k); }
    // hasCplxKey and getFromCplxMap in one lookup: whether k is present, its
    // value in out when it is.
    bool findCplx(PTLKey const& k, PTRef& out) const { return findCplx(k.sym, k.args.begin(), k.args.size(), out); }
    // findCplx of the key (sym, args[0 .. n)).
    bool findCplx(SymRef sym, PTRef const* args, int n, PTRef& out) const {
        return !hasFreshArg(args, n) && cplx_map.find(pta, sym, args, n, out);
    }
    // findCplx of a key whose hash h (keyHash) is known.
    bool findCplx(uint32_t h, SymRef sym, PTRef const* args, int n, PTRef& out) const {
        return !hasFreshArg(args, n) && cplx_map.find(pta, h, sym, args, n, out);
    }
    // findCplx of a key of hash h that also tells whether some argument is
    // fresh; when none is, every argument is flagged already and the key's
    // insertion (addNewToCplxMap with flagArgs false) reads none of them.
    bool findCplx(uint32_t h, SymRef sym, PTRef const* args, int n, PTRef& out, bool& fresh) const {
        fresh = hasFreshArg(args, n);
        return !fresh && cplx_map.find(pta, h, sym, args, n, out);
    }
    // Whether some of the n terms at args is an argument of no key in the
    // tables.
    bool hasFresh(PTRef const* args, int n) const { return hasFreshArg(args, n); }
    // findCplx of a key of hash h when the caller knows whether an argument
    // is fresh (hasFresh).
    bool findCplxGiven(uint32_t h, SymRef sym, PTRef const* args, int n, bool fresh, PTRef& out) const {
        return !fresh && cplx_map.find(pta, h, sym, args, n, out);
    }
    // The hash of the key (sym, args[0 .. n)) in either table.
    static uint32_t keyHash(SymRef sym, PTRef const* args, int n) { return AppTable::hashOf(sym, args, n); }
    // Loads the slot where the application table starts looking for a key
    // of hash h, for a lookup some steps later.
    void prefetchCplx(uint32_t h) const { cplx_map.prefetch(h); }
    // Sets the value of k, inserting it when absent. Throws
    // OutOfMemoryException (nothing changed) when the table cannot grow.
    void addToCplxMap(PTLKey&& k, PTRef t) {
        cplx_map.set(pta, k, t, isRecordOf(t, k));
        markKeyArgs(k.args.begin(), k.args.size());
    }
    // Enters a new term whose own record is a key not present yet.
    void addNewToCplxMap(PTRef t) {
        cplx_map.insertOwn(pta, t);
        markKeyArgsOf(t);
    }
    // The same when the hash h of the key is known.
    void addNewToCplxMap(PTRef t, uint32_t h) {
        cplx_map.insertOwn(t, h);
        markKeyArgsOf(t);
    }
    // The same when findCplx has told whether an argument is fresh.
    void addNewToCplxMap(PTRef t, uint32_t h, bool fresh) {
        cplx_map.insertOwn(t, h);
        if (fresh) markKeyArgsOf(t);
    }

    // The same when every argument of t outside added[0 .. m) is flagged.
    void addNewToCplxMapMarking(PTRef t, uint32_t h, PTRef const* added, int m) {
        cplx_map.insertOwn(t, h);
        markKeyArgs(added, m);
    }

    // Boolean table, used the same way for the Boolean operators.
    bool hasBoolKey(PTLKey const& k) const {
        PTRef unused;
        return findBool(k, unused);
    }
    // k must be present; a missing key throws std::out_of_range.
    PTRef getFromBoolMap(PTLKey const& k) const;
    bool findBool(PTLKey const& k, PTRef& out) const { return findBool(k.sym, k.args.begin(), k.args.size(), out); }
    bool findBool(SymRef sym, PTRef const* args, int n, PTRef& out) const {
        if (n == 1 && sym == unarySym && isTerm(args[0])) {
            // Keys over handles that are no terms are all in bool_map.
            uint32_t const id = pta[args[0]].getId();
            if (id >= static_cast<uint32_t>(unaryBool.size())) return false;
            out = unaryBool[static_cast<int>(id)];
            return out != PTRef::Undef;
        }
        if (n == 1 && unaryInTable == 0) return false;
        return !hasFreshArg(args, n) && bool_map.find(pta, sym, args, n, out);
    }
    void addToBoolMap(PTLKey&& k, PTRef t);
    void addNewToBoolMap(PTRef t);

    // Bytes held by the term records, the id-to-term list and the three
    // tables (capacity included).
    uint64_t bytesUsed() const;

    // The one symbol of name that fits the argument sorts, the matcher and,
    // unless sort is SRef::Undef, the return sort; SymRef::Undef when none.
    // Built-in (no-scoping) names also match by chaining: left-associative,
    // chainable and pairwise symbols accept more arguments (a left-associative
    // symbol needs at least one argument to match this way).
    // Throws ApiException "Ambiguous symbol: `name'" when several fit and no
    // sort is given; InternalException for a right-associative symbol applied
    // to another number of arguments, and when several symbols share both
    // argument and return sorts.
    SymRef lookupSymbol(const char* name, vec<PTRef> const& args, SymbolMatcher matcher, SRef sort) const;

    // Whether at least two symbols of exactly this name take no arguments.
    bool isAmbiguousNullarySymbolName(std::string_view name) const;
    // The symbols of exactly this name without arguments, in declaration order.
    vec<SymRef> getHomonymousNullarySymbols(std::string_view name) const;
};

} // namespace tallisk
