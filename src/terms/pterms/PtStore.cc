#include "terms/pterms/PtStore.h"

#include "foundation/Exceptions.h"

#include <stdexcept>
#include <string>

namespace tallisk {

PtStore::PtStore(SymStore& symstore) : pta(1048576), symstore(symstore) {}

PtStore::PtStore(PtStore&& o, SymStore& symstore)
    : pta(std::move(o.pta)), symstore(symstore), idToPTRef(std::move(o.idToPTRef)), cterm_map(std::move(o.cterm_map)),
      cplx_map(std::move(o.cplx_map)), bool_map(std::move(o.bool_map)) {
    o.pta.nextId = 0;
}

PtStore::~PtStore() = default;

PTRef PtStore::newTerm(SymRef sym, vec<PTRef> const& args) {
    if (static_cast<uint32_t>(args.size()) > Pterm::maxArgs) throw ApiException("Term has too many arguments");
    idToPTRef.capacity(idToPTRef.size() + 1); // so that a failure below leaves the list as it was
    PTRef const r{pta.alloc(args.size() + 3)};
    Pterm& t = pta[r];
    t.header = static_cast<uint32_t>(args.size()) << 6;
    t.id = pta.nextId++;
    t.sym = sym;
    for (int i = 0; i < args.size(); i++) t.args()[i] = args[i];
    idToPTRef.push(r);
    return r;
}

PTRef PtStore::newTerm(SymRef sym, PTRef const* args, int n) {
    if (static_cast<uint32_t>(n) > Pterm::maxArgs) throw ApiException("Term has too many arguments");
    idToPTRef.capacity(idToPTRef.size() + 1); // so that a failure below leaves the list as it was
    PTRef const r{pta.alloc(static_cast<uint32_t>(n) + 3)};
    Pterm& t = pta[r];
    t.header = static_cast<uint32_t>(n) << 6;
    t.id = pta.nextId++;
    t.sym = sym;
    for (int i = 0; i < n; i++) t.args()[i] = args[i];
    idToPTRef.push(r);
    return r;
}

bool PtStore::isRecordOf(PTRef t, PTLKey const& k) const {
    if (static_cast<uint64_t>(t.x) + 3 > pta.size()) return false;
    Pterm const& term = pta[t];
    uint32_t const id = term.getId();
    if (id >= static_cast<uint32_t>(idToPTRef.size()) || idToPTRef[static_cast<int>(id)] != t) return false;
    if (term.symb() != k.sym || term.size() != k.args.size()) return false;
    for (int i = 0; i < k.args.size(); i++)
        if (term[i] != k.args[i]) return false;
    return true;
}

PTRef PtStore::getFrom(AppTable const& table, PTLKey const& k) const {
    PTRef out;
    if (!table.find(pta, k, out)) throw std::out_of_range("term table: no such key");
    return out;
}

uint64_t PtStore::bytesUsed() const {
    return static_cast<uint64_t>(pta.getCap()) * sizeof(uint32_t) +
           static_cast<uint64_t>(idToPTRef.capacity()) * sizeof(PTRef) +
           static_cast<uint64_t>(cterm_map.getCap()) * sizeof(vec<Map<SymRef, PTRef, SymRefHash>::Pair>) +
           static_cast<uint64_t>(cterm_map.getSize()) * sizeof(Map<SymRef, PTRef, SymRefHash>::Pair) +
           cplx_map.bytes() + bool_map.bytes();
}

void PtStore::free(PTRef t) { pta.free(static_cast<uint32_t>(pta[t].size()) + 3); }

SymRef PtStore::lookupSymbol(const char* name, vec<PTRef> const& args, SymbolMatcher matcher, SRef sort) const {
    vec<SymRef> const* const found = symstore.findName(name);
    if (found == nullptr) return SymRef::Undef;
    vec<SymRef> const& homonyms = *found;
    auto sortOf = [this](PTRef t) { return symstore[pta[t].symb()].rsort(); };
    int const n = args.size();

    vec<SymRef> candidates;
    if (symstore[homonyms[0]].noScoping()) {
        for (SymRef sr : homonyms) {
            Symbol const& s = symstore[sr];
            if (s.nargs() == n) {
                bool ok = true;
                for (int i = 0; i < n && ok; i++) ok = sortOf(args[i]) == s[i];
                if (ok) candidates.push(sr);
            } else if (s.left_assoc()) {
                // Without arguments (a bare operator name) there is nothing to chain.
                if (n == 0 || s.nargs() < 2) continue;
                bool ok = sortOf(args[0]) == s.rsort();
                for (int i = 1; i < n && ok; i++) ok = sortOf(args[i]) == s[1];
                if (!ok) continue;
                bool sameReturn = false;
                for (SymRef c : candidates) sameReturn = sameReturn || symstore[c].rsort() == s.rsort();
                if (!sameReturn) candidates.push(sr);
            } else if (s.right_assoc()) {
                throw InternalException(std::string("right assoc term not implemented yet:") + name);
            } else if (s.nargs() < n && (s.chainable() || s.pairwise())) {
                bool ok = s.nargs() > 0;
                for (int i = 0; i < n && ok; i++) ok = sortOf(args[i]) == s[0];
                if (ok) candidates.push(sr);
            }
        }
    } else {
        for (SymRef sr : homonyms) {
            Symbol const& s = symstore[sr];
            if (s.nargs() != n) continue;
            bool ok = true;
            for (int i = 0; i < n && ok; i++) ok = sortOf(args[i]) == s[i];
            if (ok) candidates.push(sr);
        }
    }

    vec<SymRef> kept;
    for (SymRef c : candidates) {
        bool const interpreted = symstore[c].isInterpreted();
        if (matcher == SymbolMatcher::Any || (matcher == SymbolMatcher::Interpreted && interpreted) ||
            (matcher == SymbolMatcher::Uninterpreted && !interpreted))
            kept.push(c);
    }

    if (kept.size() == 0) return SymRef::Undef;
    if (kept.size() == 1) {
        if (sort != SRef::Undef && symstore[kept[0]].rsort() != sort) return SymRef::Undef;
        return kept[0];
    }
    if (sort == SRef::Undef) throw ApiException(std::string("Ambiguous symbol: `") + name + "'");
    vec<SymRef> sorted;
    for (SymRef c : kept)
        if (symstore[c].rsort() == sort) sorted.push(c);
    if (sorted.size() == 0) return SymRef::Undef;
    if (sorted.size() == 1) return sorted[0];
    throw InternalException("System has " + std::to_string(sorted.size()) +
                            " symbols with same argument and return sorts");
}

bool PtStore::isAmbiguousNullarySymbolName(std::string_view name) const {
    std::string const key(name);
    if (!symstore.contains(key.c_str())) return false;
    int nullary = 0;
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
