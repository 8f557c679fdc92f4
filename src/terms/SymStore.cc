#include "terms/SymStore.h"

#include "foundation/Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tallisk {

SymStore::SymStore() : ta(1024) {}

SymStore::SymStore(SymStore&& o)
    : symbolTable(std::move(o.symbolTable)), symbols(std::move(o.symbols)), ta(std::move(o.ta)),
      idToName(std::move(o.idToName)), formals(std::move(o.formals)), formalById(std::move(o.formalById)) {}

SymStore::~SymStore() {
    // The table's keys are the copies below; they go exactly once, here.
    for (char* name : idToName) std::free(name);
}

SymRef SymStore::newSymb(const char* name, SRef rsort, vec<SRef> const& args, SymbolConfig const& config) {
    if (static_cast<uint32_t>(args.size()) > Symbol::maxArgs)
        throw ApiException(std::string("Symbol `") + name + "` has too many arguments");
    vec<SymRef>* homonyms = symbolTable.find(name);
    if (homonyms != nullptr) {
        for (SymRef sr : *homonyms) {
            Symbol const& s = ta[sr];
            // The chaining kind takes no part in identity.
            if (s.rsort() != rsort || s.size() != args.size() + 1 || s.commutes() != config.commutes ||
                s.noScoping() != config.noScoping || s.isInterpreted() != config.isInterpreted)
                continue;
            bool same = true;
            for (int i = 0; i < args.size() && same; i++) same = s[i] == args[i];
            if (same) return sr;
        }
        if (!config.isInterpreted) throw ApiException(std::string("Symbol `") + name + "` has conflicting definitions");
    }

    // Reserve every container first so that a failure leaves the store as it was.
    symbols.capacity(symbols.size() + 1);
    idToName.capacity(idToName.size() + 1);
    if (homonyms != nullptr) homonyms->capacity(homonyms->size() + 1);
    char* copy = strdup(name);
    if (copy == nullptr) throw OutOfMemoryException();
    SymRef r;
    try {
        r = SymRef{ta.alloc(args.size() + 3)};
        if (homonyms == nullptr) {
            vec<SymRef> one;
            one.push(r);
            symbolTable.insert(copy, one);
        }
    } catch (...) {
        std::free(copy);
        throw;
    }
    Symbol& s = ta[r];
    s.header = Symbol::makeHeader(config, static_cast<uint32_t>(args.size()));
    s.id = static_cast<uint32_t>(symbols.size());
    s.retSort = rsort;
    for (int i = 0; i < args.size(); i++) s.argSorts()[i] = args[i];
    symbols.push(r);
    idToName.push(copy);
    if (homonyms != nullptr) homonyms->push(r);
    return r;
}

SymRef SymStore::newFormalSymb(const char* name, SRef rsort) {
    auto const key = std::make_pair(std::string(name), rsort.x);
    auto it = formals.find(key);
    if (it != formals.end()) return it->second;
    symbols.capacity(symbols.size() + 1);
    idToName.capacity(idToName.size() + 1);
    formalById.capacity(symbols.size() + 1);
    char* copy = strdup(name);
    if (copy == nullptr) throw OutOfMemoryException();
    SymRef r;
    try {
        r = SymRef{ta.alloc(3)};
        formals.emplace(key, r);
    } catch (...) {
        std::free(copy);
        throw;
    }
    Symbol& s = ta[r];
    s.header = Symbol::makeHeader(SymConf::Default, 0);
    s.id = static_cast<uint32_t>(symbols.size());
    s.retSort = rsort;
    symbols.push(r);
    idToName.push(copy);
    formalById.growTo(symbols.size());
    formalById[static_cast<int>(s.id)] = true;
    return r;
}

SymRef SymStore::newUnlistedSymb(const char* name, SRef rsort, SymbolConfig const& config) {
    symbols.capacity(symbols.size() + 1);
    idToName.capacity(idToName.size() + 1);
    char* copy = strdup(name);
    if (copy == nullptr) throw OutOfMemoryException();
    SymRef r;
    try {
        r = SymRef{ta.alloc(3)};
    } catch (...) {
        std::free(copy);
        throw;
    }
    Symbol& s = ta[r];
    s.header = Symbol::makeHeader(config, 0);
    s.id = static_cast<uint32_t>(symbols.size());
    s.retSort = rsort;
    symbols.push(r);
    idToName.push(copy);
    return r;
}

bool SymStore::isFormal(SymRef s) const {
    int const id = static_cast<int>(ta[s].getId());
    return id < formalById.size() && formalById[id];
}

bool SymStore::contains(const char* name) const { return symbolTable.has(name); }

vec<SymRef> const& SymStore::nameToRef(const char* name) const { return symbolTable[name]; }

} // namespace tallisk
