// The simplifying constructors of connectives, equalities, distinctness and
// if-then-else terms, the generic rebuild and name resolution.
#include "terms/Logic.h"

#include "foundation/Exceptions.h"
#include "foundation/Sort.h"
#include "terms/pterms/PtAsgn.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace tallisk {

namespace {

// PTRef::Undef counts as a sort error (the result is PTRef::Undef); a handle
// past the end of the store is refused.
bool isBoolTerm(Logic const& logic, PTRef t, const char* where) {
    if (t == PTRef::Undef) return false;
    logic.checkTerm(t, where);
    return logic.hasSortBool(t);
}

// The common body of mkAnd (isAnd) and mkOr: the absorbing constant ends the
// scan, the neutral one and duplicates are dropped, a complementary pair
// absorbs.
PTRef mkJunction(Logic& logic, vec<PTRef>&& args, bool isAnd) {
    PTRef const absorbing = isAnd ? logic.getTerm_false() : logic.getTerm_true();
    PTRef const neutral = isAnd ? logic.getTerm_true() : logic.getTerm_false();
    if (args.size() == 0) return neutral;

    // Short lists (the usual case) are sorted on the stack. Each literal
    // keeps the argument it came from, so a negation need not be looked up
    // again when the list is rebuilt.
    struct Lit {
        PtAsgn l;
        PTRef arg;
    };
    struct LessLit {
        bool operator()(Lit const& a, Lit const& b) const { return LessThan_PtAsgn()(a.l, b.l); }
    };
    int const n = args.size();
    Lit shortList[8];
    vec<Lit> longList;
    if (n > 8) longList.growTo(n);
    Lit* const lits = n > 8 ? longList.begin() : shortList;
    for (int i = 0; i < n; i++) {
        PTRef const a = args[i];
        if (!isBoolTerm(logic, a, isAnd ? "mkAnd" : "mkOr")) return PTRef::Undef;
        if (logic.isNot(a))
            lits[i] = Lit{PtAsgn(logic.getPterm(a)[0], l_False), a};
        else
            lits[i] = Lit{PtAsgn(a, l_True), a};
    }
    // Literals of one atom tie; with both signs among them the result is the
    // absorbing constant whatever their order, so any sort will do.
    if (n <= 8)
        sort(lits, n, LessLit());
    else if (!std::is_sorted(lits, lits + n, LessLit())) // the pairs of a distinct mostly are
        std::sort(lits, lits + n, LessLit());

    int kept = 0;
    for (int i = 0; i < n; i++) {
        PtAsgn const l = lits[i].l;
        SymRef const f = logic.getSymRef(l.tr);
        if (logic.isTrue(f) || logic.isFalse(f)) {
            // The literal's own value: a negation built outside the
            // constructors may still sit on a constant.
            bool const value = logic.isTrue(f) == (l.sgn == l_True);
            if (value == isAnd) continue; // neutral
            return absorbing;
        }
        if (kept == 0 || lits[kept - 1].l.tr != l.tr) {
            lits[kept++] = lits[i];
        } else if (lits[kept - 1].l.sgn != l.sgn) {
            return absorbing; // x and not x
        }
    }
    // The literal as a term: a negative one is its argument, which is the
    // hash-consed not(x) unless x is itself a negation (mkNot then strips it).
    auto termOf = [&logic](Lit const& x) {
        if (x.l.sgn == l_True) return x.l.tr;
        return logic.isNot(x.l.tr) ? logic.mkNot(x.l.tr) : x.arg;
    };
    if (kept == 0) return neutral;
    if (kept == 1) return termOf(lits[0]);

    args.clear();
    for (int i = 0; i < kept; i++) args.push(termOf(lits[i]));
    return logic.mkFun(isAnd ? logic.getSym_and() : logic.getSym_or(), std::move(args));
}

} // namespace

PTRef Logic::mkNot(PTRef t) {
    if (t == PTRef::Undef) return PTRef::Undef;
    checkTerm(t, "mkNot");
    SymRef const f = getSymRef(t);
    if (!hasSortBool(f)) return PTRef::Undef;
    PTRef r;
    if (isNot(f))
        r = getPterm(t)[0];
    else if (isTrue(f))
        return falseTerm;
    else if (isFalse(f))
        return trueTerm;
    else
        r = mkFun(notSym, t);
    if (r == PTRef::Undef) std::printf("Error in mkNot");
    return r;
}

PTRef Logic::mkAnd(vec<PTRef>&& args) { return mkJunction(*this, std::move(args), true); }

PTRef Logic::mkOr(vec<PTRef>&& args) { return mkJunction(*this, std::move(args), false); }

PTRef Logic::mkXor(vec<PTRef>&& args) {
    if (args.size() == 0) return PTRef::Undef;
    for (PTRef a : args)
        if (!isBoolTerm(*this, a, "mkXor")) return PTRef::Undef;
    if (args.size() != 2) return PTRef::Undef;
    PTRef const a = args[0];
    PTRef const b = args[1];
    if (a == b) return falseTerm;
    if (a == mkNot(b)) return trueTerm;
    if (isTrue(a)) return mkNot(b);
    if (isTrue(b)) return mkNot(a);
    if (isFalse(a)) return b;
    if (isFalse(b)) return a;
    termSort(args);
    PTRef const r = mkFun(xorSym, std::move(args));
    if (r == PTRef::Undef) std::printf("Error in mkXor");
    return r;
}

PTRef Logic::mkImpl(vec<PTRef>&& args) {
    for (PTRef a : args)
        if (!isBoolTerm(*this, a, "mkImpl")) return PTRef::Undef;
    if (args.size() != 2) return PTRef::Undef;
    PTRef const a = args[0];
    PTRef const b = args[1];
    PTRef r;
    if (isFalse(a) || isTrue(b))
        r = trueTerm;
    else if (isTrue(a) && isFalse(b))
        r = falseTerm;
    else {
        args[0] = mkNot(a);
        r = mkOr(std::move(args));
    }
    if (r == PTRef::Undef) std::printf("Error in mkImpl");
    return r;
}

PTRef Logic::mkBinaryEq(PTRef a, PTRef b) {
    if (a == PTRef::Undef || b == PTRef::Undef) return PTRef::Undef;
    checkTerm(a, "mkEq");
    checkTerm(b, "mkEq");
    if (a == b) return trueTerm;
    SRef const s = getSortRef(a);
    if (s != getSortRef(b)) return PTRef::Undef;
    if (isConstant(a) && isConstant(b)) return falseTerm;
    if (s == boolSort) {
        if (a == mkNot(b)) return falseTerm;
        if (isTrue(a)) return b;
        if (isTrue(b)) return a;
        if (isFalse(a)) return mkNot(b);
        if (isFalse(b)) return mkNot(a);
        // mkFun keeps the Boolean operators' arguments as given, so order them
        // here to give (= a b) and (= b a) one term.
        vec<PTRef> args{a, b};
        termSort(args);
        return mkFun(eqSym, std::move(args));
    }
    if (!sortToEquality.has(s)) return PTRef::Undef;
    return mkFun(sortToEquality[s], a, b);
}

namespace {

// Refuses a handle past the end of the store before anything of a chain is
// built; PTRef::Undef passes, to answer PTRef::Undef as a sort error.
void checkDefinedTerms(Logic const& logic, vec<PTRef> const& args, const char* where) {
    for (PTRef a : args)
        if (a != PTRef::Undef) logic.checkTerm(a, where);
}

} // namespace

PTRef Logic::mkEq(vec<PTRef>&& args) {
    if (args.size() < 2) return PTRef::Undef;
    checkDefinedTerms(*this, args, "mkEq");
    if (args.size() == 2) return mkBinaryEq(args[0], args[1]);
    vec<PTRef> eqs;
    for (int i = 0; i + 1 < args.size(); i++) eqs.push(mkBinaryEq(args[i], args[i + 1]));
    return mkAnd(std::move(eqs));
}

PTRef Logic::mkDistinct(vec<PTRef>&& args) {
    vec<PTRef> sorted;
    bool expand = false;
    PTRef const r = distinctUnlessExpanded(std::move(args), sorted, expand);
    return expand ? distinctExpansion(sorted) : r;
}

PTRef Logic::distinctUnlessExpanded(vec<PTRef>&& args, vec<PTRef>& sorted, bool& expand) {
    expand = false;
    checkDefinedTerms(*this, args, "mkDistinct");
    int const n = args.size();
    if (n <= 1) return trueTerm;
    if (n == 2) return mkNot(mkEq(std::move(args)));

    for (PTRef a : args)
        if (a == PTRef::Undef) return PTRef::Undef;
    SRef const s = getSortRef(args[0]);
    for (PTRef a : args)
        if (getSortRef(a) != s) return PTRef::Undef;
    // Bool has two values, so three or more Bool terms cannot all differ.
    if (s == boolSort) return falseTerm;

    termSort(args);
    for (int i = 0; i + 1 < n; i++)
        if (args[i] == args[i + 1]) return falseTerm;
    bool allConstants = true;
    for (PTRef a : args) allConstants = allConstants && isConstant(a);
    if (allConstants) return trueTerm;

    if (!sortToDisequality.has(s)) return PTRef::Undef;
    SymRef const f = sortToDisequality[s];
    PTLKey key(f, std::move(args));
    PTRef found;
    if (termStore.findCplx(key, found)) return found;
    if (distinctTermCount < 32) {
        PTRef const t = termStore.newTerm(f, key.args);
        termStore.addToCplxMap(std::move(key), t);
        distinctTermCount++;
        return t;
    }
    // Past the limit new distinct terms are expanded into pairwise
    // disequalities.
    sorted = std::move(key.args);
    expand = true;
    return PTRef::Undef;
}

PTRef Logic::distinctExpansion(vec<PTRef> const& sorted) {
    // (distinct a b) is not (= a b); built directly, without a list per pair.
    int const n = sorted.size();
    vec<PTRef> pairs;
    int64_t const count = static_cast<int64_t>(n) * (n - 1) / 2;
    if (count <= INT32_MAX) pairs.capacity(static_cast<int>(count)); // else push reports the overflow
    // Equalities of uninterpreted sorts are built by this class alone (an
    // arithmetic logic builds its own over numbers).
    SRef const s = getSortRef(sorted[0]);
    SymRef const eq = isUFSort(s) && sortToEquality.has(s) ? sortToEquality[s] : SymRef::Undef;
    if (eq == SymRef::Undef || isBooleanOperator(eq) || !getSym(eq).commutes()) {
        for (int i = 0; i < n; i++)
            for (int j = i + 1; j < n; j++) pairs.push(mkNot(mkBinaryEq(sorted[i], sorted[j])));
    } else {
        expandDistinct(eq, sorted, pairs);
    }
    return mkAnd(std::move(pairs));
}

void Logic::expandDistinct(SymRef eq, vec<PTRef> const& args, vec<PTRef>& pairs) {
    // What mkNot(mkBinaryEq(a, b)) gives for each pair, without its tests:
    // the arguments are terms of one sort other than Bool, pairwise different
    // and in termSort order, so each pair is already in the order mkFun
    // gives it. Most pairs are new, and each new equality's probe of the
    // application table misses the cache: the slot of a pair some steps
    // ahead is loaded while the current one is built.
    int const n = args.size();
    constexpr int ahead = 8; // pairs between a slot's prefetch and its lookup
    uint32_t hashes[ahead];
    int ai = 0, aj = 1; // the pair whose slot is loaded next
    auto advance = [n](int& i, int& j) {
        if (++j == n) {
            ++i;
            j = i + 1;
        }
    };
    auto hashOfPair = [&](int i, int j) {
        PTRef const two[2] = {args[i], args[j]};
        return PtStore::keyHash(eq, two, 2);
    };
    int64_t const count = static_cast<int64_t>(n) * (n - 1) / 2;
    for (int64_t k = 0; k < ahead && k < count; k++) {
        hashes[k] = hashOfPair(ai, aj);
        termStore.prefetchCplx(hashes[k]);
        advance(ai, aj);
    }
    int64_t k = 0;
    for (int i = 0; i < n; i++) {
        bool const constI = isConstant(args[i]);
        for (int j = i + 1; j < n; j++, k++) {
            uint32_t const h = hashes[k % ahead];
            if (k + ahead < count) {
                hashes[k % ahead] = hashOfPair(ai, aj);
                termStore.prefetchCplx(hashes[k % ahead]);
                advance(ai, aj);
            }
            if (constI && isConstant(args[j])) {
                pairs.push(trueTerm); // (= a b) is false for different constants
                continue;
            }
            PTRef const two[2] = {args[i], args[j]};
            PTRef e;
            if (!termStore.findCplx(h, eq, two, 2, e)) {
                e = termStore.newTerm(eq, two, 2);
                termStore.addNewToCplxMap(e, h);
            }
            pairs.push(mkFun(notSym, e));
        }
    }
}

PTRef Logic::mkIte(vec<PTRef>&& args) {
    if (args.size() == 0) throw ApiException("ITE needs to have 3 arguments");
    PTRef const c = args[0];
    if (!isBoolTerm(*this, c, "mkIte")) return PTRef::Undef;
    if (args.size() != 3) throw ApiException("ITE needs to have 3 arguments");
    PTRef const t = args[1];
    PTRef const e = args[2];
    if (isTrue(c)) return t;
    if (isFalse(c)) return e;
    if (t == e) return t;
    if (t == PTRef::Undef || e == PTRef::Undef) return PTRef::Undef;
    checkTerm(t, "mkIte");
    checkTerm(e, "mkIte");
    SRef const s = getSortRef(t);
    if (s != getSortRef(e)) throw ApiException("ITE arguments need to have same return sorts");
    if (!sortToIte.has(s)) return PTRef::Undef;
    return mkFun(sortToIte[s], std::move(args));
}

PTRef Logic::insertTerm(SymRef f, vec<PTRef>&& args) {
    // A variable (the most frequent leaf) is none of the symbols tested below.
    if (args.size() == 0 && isVar(f)) return mkFun(f, std::move(args));
    if (f == andSym) return mkAnd(std::move(args));
    if (f == orSym) return mkOr(std::move(args));
    if (f == xorSym) return mkXor(std::move(args));
    if (f == notSym) return mkNot(std::move(args));
    if (isEquality(f)) return mkEq(std::move(args));
    if (isDisequality(f)) return mkDistinct(std::move(args));
    if (isIte(f)) return mkIte(std::move(args));
    if (f == impliesSym) return mkImpl(std::move(args));
    if (f == trueSym) return trueTerm;
    if (f == falseSym) return falseTerm;
    if (isVar(f)) return mkFun(f, std::move(args));
    if (isArrayStore(f)) return mkStore(std::move(args));
    if (isArraySelect(f)) return mkSelect(std::move(args));
    return mkUninterpFun(f, std::move(args));
}

PTRef Logic::mkUninterpFun(SymRef f, vec<PTRef>&& args) {
    if (f == SymRef::Undef) return PTRef::Undef;
    if (getSym(f).isInterpreted())
        throw ApiException("Error in Logic: mkUninterpFun called with interpreted symbol " + printSym(f));
    return mkFun(f, std::move(args));
}

PTRef Logic::mkConst(const char* name) { return resolveTerm(name, vec<PTRef>(), SRef::Undef, SymbolMatcher::Any); }

PTRef Logic::resolveTerm(const char* name, vec<PTRef>&& args, SRef sort, SymbolMatcher matcher) {
    // Scripts write "=>" (right associative) and "xor" (left associative)
    // with any number of Bool arguments; the constructors take two, so the
    // chain is built pairwise. Other sorts take the general path below and
    // its message.
    checkTerms(args, "resolveTerm");
    int const n = args.size();
    if (n > 2) {
        bool allBool = true;
        for (int i = 0; i < n && allBool; i++) allBool = hasSortBool(args[i]);
        SymRef const pair =
            allBool ? termStore.lookupSymbol(name, vec<PTRef>{args[0], args[1]}, matcher, sort) : SymRef::Undef;
        if (pair != SymRef::Undef && (pair == impliesSym || pair == xorSym)) {
            bool const right = pair == impliesSym;
            PTRef acc = right ? args[n - 1] : args[0];
            for (int k = 1; k < n && acc != PTRef::Undef; k++) {
                PTRef const next = right ? args[n - 1 - k] : args[k];
                acc = insertTerm(pair, right ? vec<PTRef>{next, acc} : vec<PTRef>{acc, next});
            }
            if (acc == PTRef::Undef) throw ApiException("Error in resolveTerm\n");
            return acc;
        }
    }
    SymRef const f = termStore.lookupSymbol(name, args, matcher, sort);
    if (f == SymRef::Undef) {
        std::string text = std::string("Unknown symbol `") + name + " ";
        for (int i = 0; i < args.size(); i++) {
            if (i > 0) text += " ";
            text += printSort(getSortRef(args[i]));
        }
        if (sort != SRef::Undef) text += "/ " + printSort(sort);
        text += "'";
        throw ApiException(text);
    }
    PTRef const t = insertTerm(f, std::move(args));
    if (t == PTRef::Undef) throw ApiException("Error in resolveTerm\n");
    return t;
}

} // namespace tallisk
