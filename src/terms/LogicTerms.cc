// The hash-consing constructor, symbol declaration, variables and constants,
// and the explicit type check.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"
#include "foundation/Sort.h"

#include <cassert>
#include <string>
#include <utility>

namespace tallisk {

PTRef Logic::mkFun(SymRef f, vec<PTRef>&& args) {
    checkTerms(args, "mkFun");
    Symbol const& sym = getSym(f);
    if (args.size() == 0) {
        // Only nullary symbols may be applied to nothing; anything else would
        // make a record whose arguments are read past its end.
        if (sym.nargs() != 0) throw ApiException(e_argnum_mismatch);
        PTRef const known = termStore.findCterm(f);
        if (known != PTRef::Undef) return known;
        PTRef const t = termStore.newTerm(f, args);
        termStore.addToCtermMap(f, t);
        if (isConstant(f)) termStore.markConstant(t);
        return t;
    }
    if (isBooleanOperator(f)) {
        // The simplifying constructors have shaped and ordered the arguments.
        PTLKey key(f, std::move(args));
        PTRef found;
        if (termStore.findBool(key, found)) return found;
        PTRef const t = termStore.newTerm(f, key.args);
        termStore.addNewToBoolMap(t);
        return t;
    }
    if (sym.commutes()) termSort(args);
    return mkFunSorted(f, std::move(args));
}

PTRef Logic::mkFun(SymRef f, PTRef a) { return mkSmallFun(f, &a, 1); }

PTRef Logic::mkFun(SymRef f, PTRef a, PTRef b) {
    PTRef args[2] = {a, b};
    if (!isBooleanOperator(f) && getSym(f).commutes()) {
        // The order mkFun gives the pair.
        vec<PTRef>& pair = pairScratch;
        pair.clear();
        pair.push(a);
        pair.push(b);
        termSort(pair);
        args[0] = pair[0];
        args[1] = pair[1];
    }
    return mkSmallFun(f, args, 2);
}

PTRef Logic::mkSmallFun(SymRef f, PTRef const* args, int n) {
    // What mkFun does with the ordered arguments, without an argument list.
    for (int i = 0; i < n; i++) checkTerm(args[i], "mkFun");
    PTRef found;
    if (isBooleanOperator(f)) {
        if (termStore.findBool(f, args, n, found)) return found;
        PTRef const t = termStore.newTerm(f, args, n);
        termStore.addNewToBoolMap(t);
        return t;
    }
    // The key is hashed once, for the lookup and for the insertion. Its slot
    // is loaded while the arguments' records are read: the lookup reads it
    // unless an argument is fresh, and the insertion of a new key does.
    uint32_t const h = PtStore::keyHash(f, args, n);
    termStore.prefetchCplx(h);
    bool fresh;
    if (termStore.findCplx(h, f, args, n, found, fresh)) return found;
    Symbol const& sym = getSym(f);
    if (sym.kind() == ArgumentChaining::None && sym.nargs() != n) throw ApiException(e_argnum_mismatch);
    PTRef const t = termStore.newTerm(f, args, n);
    termStore.addNewToCplxMap(t, h, fresh);
    return t;
}

PTRef Logic::mkSmallFunAdding(SymRef f, PTRef const* args, int n, PTRef const* added, int m) {
    for (int i = 0; i < n; i++) checkTerm(args[i], "mkFun");
    assert(!isBooleanOperator(f) && n > 0);
    // A long argument list is mostly old arguments: reading each one's
    // record for its flag would be a cache miss per argument.
    uint32_t const h = PtStore::keyHash(f, args, n);
    termStore.prefetchCplx(h);
    bool const fresh = termStore.hasFresh(added, m);
    assert(fresh || !termStore.hasFresh(args, n));
    Symbol const& sym = getSym(f);
    bool const arityFits = sym.kind() != ArgumentChaining::None || sym.nargs() == n;
    PTRef t = PTRef::Undef;
    if (!fresh) {
        // Nearly every such key is new, and its slot is a cache miss: the
        // record is written while the slot loads, and taken back when the
        // key is found after all. Without room for it, the key is looked
        // up first as usual.
        if (arityFits) {
            try {
                t = termStore.newTerm(f, args, n);
            } catch (OutOfMemoryException const&) {
            }
        }
        PTRef found;
        if (termStore.findCplxGiven(h, f, args, n, false, found)) {
            if (t != PTRef::Undef) termStore.dropLastTerm(t);
            return found;
        }
    }
    if (!arityFits) throw ApiException(e_argnum_mismatch);
    if (t == PTRef::Undef) t = termStore.newTerm(f, args, n);
    termStore.addNewToCplxMapMarking(t, h, added, m);
    return t;
}

PTRef Logic::mkFunSorted(SymRef f, vec<PTRef>&& args) {
    checkTerms(args, "mkFun");
    Symbol const& sym = getSym(f);
    if (sym.kind() == ArgumentChaining::None && sym.nargs() != args.size()) throw ApiException(e_argnum_mismatch);
    uint32_t const h = PtStore::keyHash(f, args.begin(), args.size());
    termStore.prefetchCplx(h); // as in mkSmallFun
    PTRef found;
    bool fresh;
    if (termStore.findCplx(h, f, args.begin(), args.size(), found, fresh)) return found;
    PTRef const t = termStore.newTerm(f, args);
    termStore.addNewToCplxMap(t, h, fresh);
    return t;
}

void Logic::termSort(vec<PTRef>& args) const { sort(args); }

SymRef Logic::declareFun(std::string const& name, SRef rsort, vec<SRef> const& args, SymbolConfig const& config) {
    return symStore.newSymb(name.c_str(), rsort, args, config);
}

PTRef Logic::mkVar(SRef s, const char* name, bool isInterpreted) {
    SymRef const f = symStore.newSymb(name, s, vec<SRef>(), isInterpreted ? SymConf::Interpreted : SymConf::Default);
    return mkFun(f, vec<PTRef>());
}

PTRef Logic::mkFormalArg(SRef s, std::string const& name) {
    return mkFun(symStore.newFormalSymb(name.c_str(), s), vec<PTRef>());
}

PTRef Logic::mkConst(SRef s, const char* name) {
    PTRef const t = mkVar(s, name, false);
    markConstant(t);
    return t;
}

PTRef Logic::mkBoolVar(const char* name) {
    SymRef const f = declareFun(name, boolSort, vec<SRef>(), SymConf::Default);
    return mkFun(f, vec<PTRef>());
}

PTRef Logic::mkStore(vec<PTRef>&& args) {
    checkTerms(args, "mkStore");
    if (args.size() == 0 || !sortToStore.has(getSortRef(args[0])))
        throw ApiException("store needs an array as its first argument");
    SymRef const f = sortToStore[getSortRef(args[0])];
    return mkFun(f, std::move(args));
}

PTRef Logic::mkSelect(vec<PTRef>&& args) {
    checkTerms(args, "mkSelect");
    if (args.size() == 0 || !sortToSelect.has(getSortRef(args[0])))
        throw ApiException("select needs an array as its first argument");
    SymRef const f = sortToSelect[getSortRef(args[0])];
    return mkFun(f, std::move(args));
}

void Logic::markConstant(unsigned symbolId) {
    int const id = static_cast<int>(symbolId);
    constants.growTo(id + 1);
    constants[id] = true;
    termStore.markConstantOfSymbol(symbolId);
}

void Logic::markConstant(PTRef t) { markConstant(getSym(getSymRef(t)).getId()); }

PTRef Logic::hasEquality(vec<PTRef>& args) {
    checkTerms(args, "hasEquality");
    SymRef const f = termStore.lookupSymbol(tk_equals, args, SymbolMatcher::Any, SRef::Undef);
    termSort(args);
    vec<PTRef> copy;
    args.copyTo(copy);
    PTLKey const key(f, std::move(copy));
    PTRef found;
    return termStore.findCplx(key, found) ? found : PTRef::Undef;
}

namespace {

std::string countMessage(const char* name, int expected, int provided) {
    return std::string("Symbol `") + name + "` expects " + std::to_string(expected) + " arguments but " +
           std::to_string(provided) + " arguments were provided. ";
}

} // namespace

bool Logic::typeCheck(SymRef f, vec<PTRef> const& args, std::string& reason) const {
    checkTerms(args, "typeCheck");
    Symbol const& sym = getSym(f);
    const char* const name = getSymName(f);
    int const n = args.size();
    ArgumentChaining const kind = sym.kind();

    auto sortMessage = [&](std::string const& expected) {
        std::string text = std::string("Symbol ") + name + expected + " instantiated with arguments of sort ";
        for (int i = 0; i < n; i++) text += printSort(getSortRef(args[i])) + " ";
        return text;
    };
    auto repeated = [&](SRef s, int times) {
        std::string text;
        for (int i = 0; i < times; i++) text += " " + printSort(s);
        return text;
    };

    if (kind == ArgumentChaining::None) {
        if (n != sym.nargs()) {
            reason = countMessage(name, sym.nargs(), n);
            return false;
        }
        for (int i = 0; i < n; i++) {
            if (getSortRef(args[i]) != sym[i]) {
                reason = sortMessage("");
                return false;
            }
        }
        return true;
    }
    if (n < 2) {
        reason = countMessage(name, 2, n);
        return false;
    }
    SRef const p1 = sym[0];
    SRef const p2 = sym.nargs() > 1 ? sym[1] : sym[0];
    bool fits = true;
    std::string expected;
    switch (kind) {
    case ArgumentChaining::LeftAssoc:
        for (int i = 0; i < n && fits; i++) fits = getSortRef(args[i]) == (i == 0 ? p1 : p2);
        expected = repeated(p1, 1) + repeated(p2, n - 1);
        break;
    case ArgumentChaining::RightAssoc:
        for (int i = 0; i < n && fits; i++) fits = getSortRef(args[i]) == (i == n - 1 ? p2 : p1);
        expected = repeated(p1, n - 1) + repeated(p2, 1);
        break;
    default: // chainable, pairwise
        for (int i = 0; i < n && fits; i++) fits = getSortRef(args[i]) == p1;
        expected = repeated(p1, n);
        break;
    }
    if (!fits) reason = sortMessage(expected);
    return fits;
}

} // namespace tallisk
