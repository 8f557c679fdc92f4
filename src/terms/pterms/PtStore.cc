/*
 * Builds term records and fills the tables through which an existing term is found again. newTerm
 * appends a record to the arena and its handle to idToPTRef; isRecordOf and isTerm then recognise
 * a real handle by following its id back through that list. A new term can be looked up only after
 * a separate call enters it in a table, and entering a key in bool_map also flags its arguments,
 * because lookups trust those flags. Symbol resolution is independent of this: it reads argument
 * sorts and the symbol store and changes nothing.
 */
#include "terms/pterms/PtStore.h"

#include "foundation/Exceptions.h"
#include "foundation/HugePages.h"

#include <stdexcept>
#include <string>

namespace tallisk {

namespace {

// vec::capacity that also asks for huge pages once the block is large: these
// lists are as long as the store has terms (or symbols), and are read at
// random. (Vec itself stays without the call: it is inlined everywhere.)
template <class T> void reserveAdvised(vec<T>& v, int n) {
    if (v.capacity() >= n) return;
    v.capacity(n);
    adviseHugePages(v.begin(), static_cast<std::size_t>(v.capacity()) * sizeof(T));
}

} // namespace

PtStore::PtStore(SymStore& symstore) : pta(1048576), symstore(symstore) {}

PtStore::PtStore(PtStore&& o, SymStore& symstore)
    : pta(std::move(o.pta)), symstore(symstore), idToPTRef(std::move(o.idToPTRef)), cterm_map(std::move(o.cterm_map)),
      cplx_map(std::move(o.cplx_map)), bool_map(std::move(o.bool_map)), unarySym(o.unarySym),
      unaryBool(std::move(o.unaryBool)), unaryInTable(o.unaryInTable) {
    // The allocator's move copies nextId without resetting it, so it is zeroed here to agree with
    // the list that was moved out. Clearing unarySym and unaryInTable likewise keeps them in step
    // with the moved Boolean tables.
    o.pta.nextId = 0;
    o.unarySym = SymRef::Undef;
    o.unaryInTable = 0;
}

PtStore::~PtStore() = default;

PTRef PtStore::newTerm(SymRef sym, vec<PTRef> const& args) {
    // The unsigned cast also rejects a negative count, which becomes a huge value.
    if (static_cast<uint32_t>(args.size()) > Pterm::maxArgs) throw ApiException("Term has too many arguments");
    reserveAdvised(idToPTRef, idToPTRef.size() + 1); // so that a failure below leaves the list as it was
    PTRef const r{pta.alloc(args.size() + 3)};
    // The reference is taken after alloc, since growing the arena may move every record.
    Pterm& t = pta[r];
    // The shift leaves both flag bits clear: two arguments give header 128, size() reads back 2,
    // and the record takes 5 words.
    t.header = static_cast<uint32_t>(args.size()) << 6;
    t.id = pta.nextId++;
    t.sym = sym;
    for (int i = 0; i < args.size(); i++) t.args()[i] = args[i];
    idToPTRef.push(r);
    return r;
}

PTRef PtStore::newTerm(SymRef sym, PTRef const* args, int n) {
    if (static_cast<uint32_t>(n) > Pterm::maxArgs) throw ApiException("Term has too many arguments");
    reserveAdvised(idToPTRef, idToPTRef.size() + 1); // so that a failure below leaves the list as it was
    PTRef const r{pta.alloc(static_cast<uint32_t>(n) + 3)};
    Pterm& t = pta[r];
    t.header = static_cast<uint32_t>(n) << 6;
    t.id = pta.nextId++;
    t.sym = sym;
    // args is read after alloc may have moved the arena, so it must not point into the argument
    // words of a stored term.
    for (int i = 0; i < n; i++) t.args()[i] = args[i];
    idToPTRef.push(r);
    return r;
}

void PtStore::addToCtermMap(SymRef const& s, PTRef t) {
    int const id = static_cast<int>(symstore[s].getId());
    // Symbol ids without a term are padded with Undef: for id 5 and a list of 2 entries, four are
    // pushed (2 to 5) before entry 5 is written. An existing entry is overwritten.
    if (id >= cterm_map.size()) {
        reserveAdvised(cterm_map, id + 1);
        while (cterm_map.size() <= id) cterm_map.push(PTRef::Undef);
    }
    cterm_map[id] = t;
}

bool PtStore::isRecordOf(PTRef t, PTLKey const& k) const {
    // The sum is made in 64 bits so that a handle near the top of the 32-bit range cannot wrap and
    // pass. Three words must exist before the header, id and symbol can be read.
    if (static_cast<uint64_t>(t.x) + 3 > pta.size()) return false;
    Pterm const& term = pta[t];
    uint32_t const id = term.getId();
    // A handle into the middle of a record may read any word as its id; only a list entry that
    // points back to t proves that a record starts there.
    if (id >= static_cast<uint32_t>(idToPTRef.size()) || idToPTRef[static_cast<int>(id)] != t) return false;
    if (term.symb() != k.sym || term.size() != k.args.size()) return false;
    for (int i = 0; i < k.args.size(); i++)
        if (term[i] != k.args[i]) return false;
    return true;
}

bool PtStore::enterUnary(SymRef sym, PTRef arg, PTRef value) {
    // The first unary symbol to arrive claims the list, even if the next test then sends its key
    // to bool_map because arg is no term.
    if (unarySym == SymRef::Undef) unarySym = sym;
    if (sym != unarySym || !isTerm(arg)) return false;
    int const id = static_cast<int>(pta[arg].getId());
    if (id >= unaryBool.size()) {
        // Grown ahead, as the ids of new arguments keep rising.
        reserveAdvised(unaryBool, id + 1);
        while (unaryBool.size() <= id) unaryBool.push(PTRef::Undef);
    }
    unaryBool[id] = value;
    return true;
}

void PtStore::addToBoolMap(PTLKey&& k, PTRef t) {
    if (k.args.size() == 1) {
        // A key kept in unaryBool needs no argument flag, since findBool reads that list before it
        // consults the flags.
        if (enterUnary(k.sym, k.args[0], t)) return;
        bool_map.set(pta, k, t, isRecordOf(t, k));
        markKeyArgs(k.args.begin(), 1);
        // findBool only tests this count for zero, to skip bool_map for unary keys, so counting a
        // replaced key again does no harm.
        unaryInTable++;
        return;
    }
    bool_map.set(pta, k, t, isRecordOf(t, k));
    // Without these flags findBool would take an argument as fresh and report the key just entered
    // as absent.
    markKeyArgs(k.args.begin(), k.args.size());
}

void PtStore::addNewToBoolMap(PTRef t) {
    Pterm const& term = pta[t];
    if (term.size() == 1) {
        if (enterUnary(term.symb(), term[0], t)) return;
        bool_map.insertOwn(pta, t);
        markKeyArgsOf(t);
        unaryInTable++;
        return;
    }
    bool_map.insertOwn(pta, t);
    markKeyArgsOf(t);
}

PTRef PtStore::getFromBoolMap(PTLKey const& k) const {
    PTRef out;
    // Going through findBool covers the keys in unaryBool too, which a search of bool_map alone
    // would miss.
    if (!findBool(k, out)) throw std::out_of_range("term table: no such key");
    return out;
}

PTRef PtStore::getFrom(AppTable const& table, PTLKey const& k) const {
    PTRef out;
    if (!table.find(pta, k, out)) throw std::out_of_range("term table: no such key");
    return out;
}

uint64_t PtStore::bytesUsed() const {
    return static_cast<uint64_t>(pta.getCap()) * sizeof(uint32_t) +
           static_cast<uint64_t>(idToPTRef.capacity()) * sizeof(PTRef) +
           static_cast<uint64_t>(cterm_map.capacity()) * sizeof(PTRef) +
           static_cast<uint64_t>(unaryBool.capacity()) * sizeof(PTRef) + cplx_map.bytes() + bool_map.bytes();
}

// The size matches the n + 3 words newTerm allocated. The id and its list entry stay, so isTerm
// still accepts t.
void PtStore::free(PTRef t) { pta.free(static_cast<uint32_t>(pta[t].size()) + 3); }

namespace {

// Chained is kept apart from Yes because lookupSymbol drops a chained candidate when an earlier
// one has the same return sort.
enum class Fit { No, Yes, Chained };

} // namespace

SymRef PtStore::lookupSymbol(const char* name, vec<PTRef> const& args, SymbolMatcher matcher, SRef sort) const {
    int count = 0;
    vec<SymRef> const* homonyms = nullptr;
    SymRef const first = symstore.findFirst(name, count, &homonyms);
    if (first == SymRef::Undef) return SymRef::Undef;
    auto sortOf = [this](PTRef t) { return symstore[pta[t].symb()].rsort(); };
    int const n = args.size();
    // Read from the first symbol only and applied to all homonyms of the name.
    bool const noScoping = symstore[first].noScoping();

    // Whether symbol s takes args: by its own arity, or (Chained) as a
    // left-associative symbol applied to more arguments.
    auto fit = [&](Symbol const& s) {
        if (!noScoping || s.nargs() == n) {
            if (s.nargs() != n) return Fit::No;
            for (int i = 0; i < n; i++)
                if (sortOf(args[i]) != s[i]) return Fit::No;
            return Fit::Yes;
        }
        if (s.left_assoc()) {
            // Without arguments (a bare operator name) there is nothing to chain.
            if (n == 0 || s.nargs() < 2) return Fit::No;
            // The first argument stands where the result of the previous step would, so it is
            // checked against the return sort and the rest against the second parameter. For a
            // binary symbol and three arguments, that is one check against rsort() and two against
            // s[1].
            if (sortOf(args[0]) != s.rsort()) return Fit::No;
            for (int i = 1; i < n; i++)
                if (sortOf(args[i]) != s[1]) return Fit::No;
            return Fit::Chained;
        }
        if (s.right_assoc()) throw InternalException(std::string("right assoc term not implemented yet:") + name);
        // Reached with more arguments than declared; all of them must have the sort of the first
        // parameter.
        if (s.nargs() < n && (s.chainable() || s.pairwise()) && s.nargs() > 0) {
            for (int i = 0; i < n; i++)
                if (sortOf(args[i]) != s[0]) return Fit::No;
            return Fit::Yes;
        }
        return Fit::No;
    };
    auto matches = [&](SymRef c) {
        bool const interpreted = symstore[c].isInterpreted();
        return matcher == SymbolMatcher::Any || (matcher == SymbolMatcher::Interpreted && interpreted) ||
               (matcher == SymbolMatcher::Uninterpreted && !interpreted);
    };

    if (count == 1) {
        // The usual case, a name with one symbol, decided without lists.
        SymRef const c = first;
        // fit runs before the matcher, so a right-associative symbol at another arity throws even
        // if the matcher would have refused it.
        if (fit(symstore[c]) == Fit::No || !matches(c)) return SymRef::Undef;
        if (sort != SRef::Undef && symstore[c].rsort() != sort) return SymRef::Undef;
        return c;
    }

    // Overloaded names (the operators of Int and Real) have a few symbols:
    // the candidates are filtered in place, in a buffer on the stack for
    // them, without a second lookup of the name.
    vec<SymRef> const& all = *homonyms;
    constexpr int inlineCap = 8;
    SymRef inlineBuf[inlineCap];
    vec<SymRef> heapBuf;
    SymRef* candidates = inlineBuf;
    // Each homonym adds at most one candidate, so a buffer of all.size() entries cannot overflow;
    // a ninth homonym moves the work to the heap.
    if (all.size() > inlineCap) {
        heapBuf.growTo(all.size());
        candidates = heapBuf.begin();
    }
    int ncand = 0;
    for (SymRef sr : all) {
        Symbol const& s = symstore[sr];
        Fit const f = fit(s);
        if (f == Fit::No) continue;
        if (f == Fit::Chained) {
            bool sameReturn = false;
            // Only candidates already listed are compared, so of two chained symbols with the same
            // return sort the earlier one stays.
            for (int i = 0; i < ncand; i++) sameReturn = sameReturn || symstore[candidates[i]].rsort() == s.rsort();
            if (sameReturn) continue;
        }
        candidates[ncand++] = sr;
    }

    // Filtering in place is sound because nkept never passes i, so no unread candidate is
    // overwritten.
    int nkept = 0; // the matching candidates, in order, to the front
    for (int i = 0; i < ncand; i++)
        if (matches(candidates[i])) candidates[nkept++] = candidates[i];

    if (nkept == 0) return SymRef::Undef;
    if (nkept == 1) {
        if (sort != SRef::Undef && symstore[candidates[0]].rsort() != sort) return SymRef::Undef;
        return candidates[0];
    }
    // Two or more candidates remain here, and only the requested return sort can separate them.
    if (sort == SRef::Undef) throw ApiException(std::string("Ambiguous symbol: `") + name + "'");
    int nsorted = 0;
    for (int i = 0; i < nkept; i++)
        if (symstore[candidates[i]].rsort() == sort) candidates[nsorted++] = candidates[i];
    if (nsorted == 0) return SymRef::Undef;
    if (nsorted == 1) return candidates[0];
    throw InternalException("System has " + std::to_string(nsorted) + " symbols with same argument and return sorts");
}

bool PtStore::isAmbiguousNullarySymbolName(std::string_view name) const {
    // The copy supplies the terminating null that c_str() needs and a string_view does not
    // promise.
    std::string const key(name);
    if (!symstore.contains(key.c_str())) return false;
    int nullary = 0;
    // A size() of 1 means no arguments. The counter advances only for such symbols, and the second
    // one ends the search.
    for (SymRef sr : symstore.nameToRef(key.c_str()))
        if (symstore[sr].size() == 1 && ++nullary >= 2) return true;
    return false;
}

vec<SymRef> PtStore::getHomonymousNullarySymbols(std::string_view name) const {
    vec<SymRef> out;
    std::string const key(name);
    if (!symstore.contains(key.c_str())) return out;
    for (SymRef sr : symstore.nameToRef(key.c_str()))
        if (symstore[sr].size() == 1) out.push(sr);
    return out;
}

} // namespace tallisk
