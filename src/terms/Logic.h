// Logic: the term-building core of one problem logic.
//
// A Logic owns the sort, symbol and term stores of its logic; every term of
// the system is created through it, so it is the one place where terms are
// hash-consed (mkFun) and eagerly simplified (the Boolean constructors).
// Besides the stores it keeps, per sort, the interpreted "=", "distinct" and
// "ite" symbols (and "select"/"store" for array sorts), the default constant
// of every non-internal sort, the constant flags by symbol id, the marks of
// terms that occur as arguments of uninterpreted functions and the registry
// of the auxiliary variables that stand for if-then-else terms.
//
// A fresh logic numbers its records in creation order: sort symbols "_",
// "Bool", "Array"; the sort Bool (id 0); the terms true (id 0) and false
// (id 1); the symbols true, false, and, or, xor, not, .uf-not, =, =>,
// distinct, ite (ids 0 to 10).
// Invariants: every sort created through getSort has its "=", "distinct" and
// "ite" symbols registered in the per-sort maps; one (symbol, arguments) pair
// has exactly one PTRef; the arguments of every and/or term built by the
// simplifying constructors are at least two, ordered by their atoms' handles,
// with no constant, no repeated atom and no complementary pair.
//
// The Boolean constructors answer PTRef::Undef for a sort error instead of
// throwing (an argument PTRef::Undef counts as one); mkIte throws for a wrong
// count or branches of different sorts. Every constructor, printer, dump and
// transformation refuses a handle past the end of the term store, and all but
// the Boolean constructors PTRef::Undef too, with ApiException (checkTerm).
// A subclass (the arithmetic logic) replaces the virtual operations; it must
// bring hidden overloads back with using-declarations where it needs them.
#pragma once

#include "foundation/BitMarks.h"
#include "foundation/Map.h"
#include "foundation/NatSet.h"
#include "foundation/Vec.h"
#include "terms/Lbool.h"
#include "terms/LogicTypes.h"
#include "terms/Logics.h"
#include "terms/SymRef.h"
#include "terms/SymStore.h"
#include "terms/Symbol.h"
#include "terms/TemplateFunction.h"
#include "terms/pterms/PTRef.h"
#include "terms/pterms/PtAsgn.h"
#include "terms/pterms/PtStore.h"
#include "terms/pterms/Pterm.h"
#include "terms/sorts/SRef.h"
#include "terms/sorts/SStore.h"
#include "terms/sorts/Sort.h"

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace tallisk {

// The result of Logic::retrieveSubstitutions.
struct SubstitutionOutcome {
    lbool status;                                       // l_False: the literals contradict each other; else l_Undef
    MapWithKeys<PTRef, PTRef, PTRefHash> substitutions; // cycle-free: no key reaches itself through the images
};

class Logic {
public:
    // Appearance of a term as an argument of an uninterpreted function.
    enum class UFAppearanceStatus : uint32_t {
        unseen = 0,  // no mark yet
        cleared = 1, // the mark was removed
        inUF = 2     // the term occurs as an argument of an uninterpreted function
    };

    static constexpr const char* s_abstract_value_prefix = "@";
    static constexpr const char* s_framev_prefix = ".frame";
    static constexpr const char* s_sort_bool = "Bool";
    static constexpr const char* tk_indexed = "_";
    static constexpr const char* tk_ite = "ite";
    static constexpr const char* tk_distinct = "distinct";
    static constexpr const char* tk_xor = "xor";
    static constexpr const char* tk_or = "or";
    static constexpr const char* tk_and = "and";
    static constexpr const char* tk_implies = "=>";
    static constexpr const char* tk_equals = "=";
    static constexpr const char* tk_uf_not = ".uf-not";
    static constexpr const char* tk_not = "not";
    static constexpr const char* tk_false = "false";
    static constexpr const char* tk_true = "true";
    static constexpr const char* tk_val_bool_default = "true";
    static constexpr const char* tk_val_uf_default = "UFDefault";
    static constexpr const char* e_bad_constant = "incorrect constant for logic";
    static constexpr const char* e_argnum_mismatch = "incorrect number of arguments";

protected:
    vec<PTRef> termsInUF;                             // terms marked by setAppearsInUF, in marking order
    Map<SymRef, bool, SymRefHash> equalitySymbols;    // "=" of every sort
    Map<SymRef, bool, SymRefHash> disequalitySymbols; // "distinct" of every sort
    Map<SymRef, bool, SymRefHash> iteSymbols;         // "ite" of every sort
    Map<SymRef, bool, SymRefHash> selectSymbols;      // "select" of every array sort
    Map<SymRef, bool, SymRefHash> storeSymbols;       // "store" of every array sort
    Map<SRef, SymRef, SRefHash> sortToEquality;       // sort -> its "="
    Map<SRef, SymRef, SRefHash> sortToDisequality;    // sort -> its "distinct"
    Map<SRef, SymRef, SRefHash> sortToIte;            // branch sort -> its "ite"
    Map<SRef, SymRef, SRefHash> sortToSelect;         // array sort -> its "select"
    Map<SRef, SymRef, SRefHash> sortToStore;          // array sort -> its "store"
    Map<SRef, bool, SRefHash> ufSorts;                // sorts that received a default constant
    Map<SRef, PTRef, SRefHash> defaultValueForSort;   // the default constant of each such sort
    Logic_t logicType;                                // fixed at construction
    uint64_t abstractValueCount;                      // abstract values made so far
    int32_t distinctTermCount;                        // n-ary distinct terms created so far
    vec<bool> constants;                              // constant flag by symbol id
    // The logic's row of the logic table (a constant table: the row stays),
    // found once instead of at every equality and numeral; null for a code
    // without a row, which then fails at its first use.
    LogicProperty const* logicRow = nullptr;
    LogicProperty const& row() const { return logicRow != nullptr ? *logicRow : QFLogicToProperties.at(logicType); }
    SStore sortStore;
    SymStore symStore;
    PtStore termStore;  // refers to symStore
    nat_set visitedSet; // visited marks of the term walks, by term id
    // Marks of the if-then-else elimination, by term id: kept from formula to
    // formula so each walk costs its own terms, not the whole store (a bit
    // per id: the set spans the store, a walk marks one formula).
    mutable BitMarks iteSeenSet;
    vec<PTRef> pairScratch; // the two arguments mkFun orders for a lookup
    SSymRef indexedSortSym;
    SRef boolSort;
    PTRef trueTerm;
    PTRef falseTerm;
    SymRef trueSym;
    SymRef falseSym;
    SymRef andSym;
    SymRef orSym;
    SymRef xorSym;
    SymRef notSym;
    SymRef ufNotSym;
    SymRef eqSym; // "=" over Bool
    SymRef impliesSym;
    SymRef distinctSym; // "distinct" over Bool
    SymRef iteSym;      // "ite" over Bool
    SSymRef arraySortSym;
    vec<UFAppearanceStatus> ufAppearance;    // by term id
    Map<PTRef, PTRef, PTRefHash> iteAuxVars; // auxiliary variable of the ite elimination -> the ite it stands for

public:
    // The Boolean core of a logic for type.
    explicit Logic(Logic_t type);
    // Takes over every member; the source is left empty and must not be used.
    Logic(Logic&& o);
    Logic(Logic const&) = delete;
    Logic& operator=(Logic const&) = delete;
    Logic& operator=(Logic&&) = delete;

    // ---- virtual operations, in slot order ----

    virtual ~Logic();
    // The logic's name from the logic table.
    virtual std::string getName() const;
    // "true" for a Bool term, "UFDefault" for any other.
    virtual const char* getDefaultValue(PTRef t) const;
    // true for Bool, else the sort's default constant. Throws ApiException for
    // a sort without one (array sorts, other internal sorts).
    virtual PTRef getDefaultValuePTRef(SRef s) const;
    // The nullary term of that name (name resolution with no arguments).
    // Throws ApiException for an unknown or ambiguous name.
    virtual PTRef mkConst(const char* name);
    // A constant of sort s named name: an uninterpreted nullary symbol marked
    // constant. Throws ApiException for a conflicting declaration.
    virtual PTRef mkConst(SRef s, const char* name);
    // An equality whose arguments are not Bool.
    virtual bool isUFEquality(PTRef t) const;
    virtual bool isTheoryEquality(PTRef t) const;
    // The sort is Bool.
    virtual bool isBuiltinSort(SRef s) const;
    // The sort symbol is that of Bool.
    virtual bool isBuiltinSortSym(SSymRef ssr) const;
    // The symbol is the constant true or false.
    virtual bool isBuiltinConstant(SymRef f) const;
    // The symbol belongs to the built-in vocabulary (true, false, the Bool
    // connectives and the "=" and "distinct" of every sort).
    virtual bool isBuiltinFunction(SymRef f) const;
    // The Boolean arguments of the non-Boolean operators below root (the
    // terms the clausifier must define), in the order found, once per
    // application they are an argument of.
    virtual vec<PTRef> getNestedBoolRoots(PTRef root) const;
    // A Bool atom for the SAT engine: Bool variables and constants, non-Bool
    // equalities, distincts and uninterpreted predicate applications.
    virtual bool isAtom(PTRef t) const;
    // An uninterpreted predicate application.
    virtual bool isUP(PTRef t) const;
    virtual bool isUF(PTRef t) const;
    // Uninterpreted with at least one argument.
    virtual bool isUF(SymRef f) const;
    virtual bool isIF(PTRef t) const;
    // Interpreted with at least one argument.
    virtual bool isIF(SymRef f) const;
    // Rebuilds f(args) through the matching simplifying constructor; takes
    // over args. May answer a simpler term, or PTRef::Undef on a sort error.
    virtual PTRef insertTerm(SymRef f, vec<PTRef>&& args);
    // Substitutions derived from asserted literals: a true equality between a
    // nullary term and a term not containing it, and a Bool variable with its
    // value; the first literal for a key wins, constants end up as images,
    // and loops are broken. Status l_False (empty map) when a Bool variable
    // is asserted both ways, else l_Undef.
    virtual SubstitutionOutcome retrieveSubstitutions(vec<PtAsgn> const& facts);
    // term with every registered auxiliary variable of the if-then-else
    // elimination (registerIteAuxVar) replaced by its ite term, once.
    virtual PTRef removeAuxVars(PTRef term);
    // The SMT-LIB text of t; with ext every subterm carries " <handle>".
    // The walk is iterative (any depth); a subclass gives subterms a notation
    // of its own through printTermSpecial, not by overriding this.
    virtual std::string printTerm_(PTRef t, bool ext, bool safe) const;
    // Orders the arguments of a commutative application (base: by handle).
    virtual void termSort(vec<PTRef>& args) const;
    // The simplified equality of a and b; PTRef::Undef when their sorts differ.
    virtual PTRef mkBinaryEq(PTRef a, PTRef b);
    // The per-subterm hook of printTerm_, asked for the root and every
    // subterm before its arguments: an override that writes t in its own
    // notation (numerals, say) appends the whole text of t to out (with any
    // " <handle>" it wants under ext) and answers true; false leaves t to the
    // generic printer. The base answers false.
    virtual bool printTermSpecial(PTRef t, bool ext, bool safe, std::string& out) const;

    // ---- accessors ----

    Symbol const& getSym(SymRef s) const { return symStore[s]; }
    SymRef getSymRef(PTRef t) const { return termStore[t].symb(); }
    const char* getSymName(SymRef s) const { return symStore.getName(s); }
    Pterm& getPterm(PTRef t) { return termStore[t]; }
    Pterm const& getPterm(PTRef t) const { return termStore[t]; }
    Sort const& getSortDefinition(SRef s) const { return sortStore[s]; }
    SortSymbol const& getSortSymbol(SSymRef s) const { return sortStore[s]; }
    SRef getSort_bool() const { return boolSort; }
    PTRef getTerm_true() const { return trueTerm; }
    PTRef getTerm_false() const { return falseTerm; }
    SymRef getSym_true() const { return trueSym; }
    SymRef getSym_false() const { return falseSym; }
    SymRef getSym_and() const { return andSym; }
    SymRef getSym_or() const { return orSym; }
    SymRef getSym_xor() const { return xorSym; }
    SymRef getSym_not() const { return notSym; }
    SymRef getSym_eq() const { return eqSym; }
    SymRef getSym_ite() const { return iteSym; }
    SymRef getSym_implies() const { return impliesSym; }
    SymRef getSym_distinct() const { return distinctSym; }
    // The integer and real flags of the logic's row in the logic table.
    bool hasIntegers() const;
    bool hasReals() const;
    // The logic code this object stands for.
    Logic_t getLogic() const { return logicType; }
    // The return sort of a symbol.
    SRef getSortRef(SymRef f) const { return symStore[f].rsort(); }
    // The sort of a term.
    SRef getSortRef(PTRef t) const { return getSortRef(getSymRef(t)); }
    // Every term marked by setAppearsInUF, in marking order.
    vec<PTRef> const& getTermsInUF() const { return termsInUF; }
    // The scratch set of term ids shared by the term walks.
    nat_set& getVisitedSet() { return visitedSet; }
    // The scratch set reserved for the if-then-else elimination (see
    // IteHandler); no other walk touches it, so the constructors it calls
    // may use the shared set freely.
    BitMarks& getIteSeenSet() const { return iteSeenSet; }
    int getNumberOfTerms() const { return termStore.getNumberOfTerms(); }
    PtermIter getPtermIter() const { return termStore.getPtermIter(); }
    SStore const& getSortStore() const { return sortStore; }
    SymStore const& getSymStore() const { return symStore; }
    PtStore const& getTermStore() const { return termStore; }

    // ---- term handles at the entry points ----
    // The constructors, printers, dumps and transformations check their term
    // arguments with these; the inline accessors, the classification
    // predicates and the stores' operator[] take a handle on trust.

    // Whether t may name a term of this logic: not PTRef::Undef and not past
    // the end of the term store.
    bool isTermHandle(PTRef t) const { return termStore.inRange(t); }
    // Throws ApiException "<where>: PTRef::Undef is not a term" or "<where>:
    // term handle past the end of the term store" unless isTermHandle(t).
    void checkTerm(PTRef t, const char* where) const {
        if (!isTermHandle(t)) throwNotATerm(t, where);
    }
    void checkTerms(vec<PTRef> const& ts, const char* where) const {
        for (PTRef t : ts) checkTerm(t, where);
    }
    [[noreturn]] void throwNotATerm(PTRef t, const char* where) const;

    // ---- declarations of sorts and functions ----

    // The sort symbol of that name, stored first when the name is new (an
    // existing name gives its first symbol whatever the arity).
    SSymRef declareSortSymbol(SortSymbol symbol);
    bool hasSortSymbol(SortSymbol const& symbol) const;
    // As hasSortSymbol, and writes the handle when found.
    bool peekSortSymbol(SortSymbol const& symbol, SSymRef& out) const;
    // The sort sym(args), created on first use with its "=", "distinct" and
    // "ite" (and for arrays "select" and "store") and, when sym is not
    // internal, its default constant. Takes over args. Throws ApiException
    // for a sort on "Array" without exactly two argument sorts.
    SRef getSort(SSymRef sym, vec<SRef>&& args);
    // A nullary, non-internal sort of that name.
    SRef declareUninterpretedSort(std::string const& name);
    // (Array index element). Throws ApiException "Selected logic does not
    // support arrays" in a logic without arrays.
    SRef getArraySort(SRef index, SRef element);
    bool isArraySort(SRef s) const;
    // A fresh nullary variable of sort s named "@" + counter; numbers whose
    // name is already taken are skipped.
    PTRef mkUniqueAbstractValue(SRef s);
    // The sort's symbol carries the internal flag.
    bool isInternalSort(SRef s) const;
    // The common sort of all arguments of f; SRef::Undef for a nullary f.
    // Throws ApiException "getUniqueArgSort called for a symbol with
    // non-uniform arguments".
    SRef getUniqueArgSort(SymRef f) const;

    // ---- term construction and hash-consing ----

    // The unique term f(args); takes over args. Checks the argument count of
    // fixed-arity symbols only, never the sorts, and never simplifies. Throws
    // ApiException "incorrect number of arguments".
    PTRef mkFun(SymRef f, vec<PTRef>&& args);
    // mkFun of one or two arguments; an existing term is found without an
    // argument list being built.
    PTRef mkFun(SymRef f, PTRef a);
    PTRef mkFun(SymRef f, PTRef a, PTRef b);
    // mkFun of the n arguments at args, already in the order mkFun gives
    // them (n at least 1).
    PTRef mkSmallFun(SymRef f, PTRef const* args, int n);
    // mkSmallFun for a symbol that is neither nullary nor a Boolean operator,
    // when every argument outside added[0 .. m) is an argument of some
    // application made already (the arguments of one, in practice): only the
    // added ones are read to tell whether the key can be present.
    PTRef mkSmallFunAdding(SymRef f, PTRef const* args, int n, PTRef const* added, int m);
    // mkFun for a symbol that is neither nullary nor a Boolean operator, with
    // args already in termSort order when f commutes (the caller's promise;
    // the sort is skipped). Throws ApiException "incorrect number of
    // arguments".
    PTRef mkFunSorted(SymRef f, vec<PTRef>&& args);
    // A function symbol; an identical declaration gives the existing symbol.
    // Throws ApiException for a conflicting uninterpreted declaration.
    SymRef declareFun(std::string const& name, SRef rsort, vec<SRef> const& args, SymbolConfig const& config);
    SymRef declareFun(std::string const& name, SRef rsort, vec<SRef> const& args) {
        return declareFun(name, rsort, args, SymConf::Default);
    }
    // The term of a nullary symbol of sort s and that name. Throws
    // ApiException for a conflicting declaration.
    PTRef mkVar(SRef s, const char* name, bool isInterpreted = false);
    // The variable standing for a formal argument of a definition (the
    // function tables of a model): named name, of sort s, but outside the
    // names that scripts and callers declare or look up, so it never
    // conflicts with a later declaration. The same name and sort give the
    // same term.
    PTRef mkFormalArg(SRef s, std::string const& name);
    // Whether t is such a formal argument.
    bool isFormalArg(PTRef t) const { return symStore.isFormal(getSymRef(t)); }
    // An uninterpreted Bool variable.
    PTRef mkBoolVar(const char* name);
    // store(a, i, e) and select(a, i); the first argument must have an array
    // sort of this logic, else ApiException. Takes over args.
    PTRef mkStore(vec<PTRef>&& args);
    PTRef mkSelect(vec<PTRef>&& args);
    // Sets the constant flag of a symbol id, or of a term's symbol.
    void markConstant(unsigned symbolId);
    void markConstant(PTRef t);
    // The existing equality over args (reordered in place by termSort), or
    // PTRef::Undef; creates nothing. Equalities over Bool are never found.
    PTRef hasEquality(vec<PTRef>& args);
    // Whether args fit f by count and sorts; on failure writes the reason.
    bool typeCheck(SymRef f, vec<PTRef> const& args, std::string& reason) const;

    // ---- classification ----

    bool isAnd(SymRef f) const { return f == andSym; }
    bool isAnd(PTRef t) const { return isAnd(getSymRef(t)); }
    bool isOr(SymRef f) const { return f == orSym; }
    bool isOr(PTRef t) const { return isOr(getSymRef(t)); }
    bool isNot(SymRef f) const { return f == notSym; }
    bool isNot(PTRef t) const { return isNot(getSymRef(t)); }
    bool isXor(SymRef f) const { return f == xorSym; }
    bool isXor(PTRef t) const { return isXor(getSymRef(t)); }
    bool isImplies(SymRef f) const { return f == impliesSym; }
    bool isImplies(PTRef t) const { return isImplies(getSymRef(t)); }
    bool isTrue(SymRef f) const { return f == trueSym; }
    bool isTrue(PTRef t) const { return isTrue(getSymRef(t)); }
    bool isFalse(SymRef f) const { return f == falseSym; }
    bool isFalse(PTRef t) const { return isFalse(getSymRef(t)); }
    // The "=" over Bool.
    bool isIff(SymRef f) const { return f == eqSym; }
    bool isIff(PTRef t) const { return isIff(getSymRef(t)); }
    // The "=" of any sort.
    bool isEquality(SymRef f) const { return equalitySymbols.has(f); }
    bool isEquality(PTRef t) const { return isEquality(getSymRef(t)); }
    // The "distinct" of any sort.
    bool isDisequality(SymRef f) const { return disequalitySymbols.has(f); }
    bool isDisequality(PTRef t) const { return isDisequality(getSymRef(t)); }
    // The "ite" of any sort.
    bool isIte(SymRef f) const { return iteSymbols.has(f); }
    bool isIte(PTRef t) const { return isIte(getSymRef(t)); }
    bool isArraySelect(SymRef f) const { return selectSymbols.has(f); }
    bool isArraySelect(PTRef t) const { return isArraySelect(getSymRef(t)); }
    bool isArrayStore(SymRef f) const { return storeSymbols.has(f); }
    bool isArrayStore(PTRef t) const { return isArrayStore(getSymRef(t)); }
    // and, or, not, xor, => and the Bool "=", "distinct" and "ite".
    bool isBooleanOperator(SymRef f) const;
    bool isBooleanOperator(PTRef t) const { return isBooleanOperator(getSymRef(t)); }
    // False for nullary Bool symbols, else true for every non-Boolean-operator.
    bool isTheorySymbol(SymRef f) const;
    // Inline: every arithmetic constructor asks it of each argument.
    bool isConstant(SymRef f) const {
        int const id = static_cast<int>(getSym(f).getId());
        return id < constants.size() && constants[id];
    }
    // The term's own flag, kept in step with its symbol's: the symbol's
    // record is then not read, and most arguments asked about are no
    // numerals.
    bool isConstant(PTRef t) const {
        assert(termStore[t].isConstant() == isConstant(getSymRef(t)));
        return termStore[t].isConstant();
    }
    // Nullary and not a constant.
    bool isVar(SymRef f) const { return getSym(f).nargs() == 0 && !isConstant(f); }
    bool isVar(PTRef t) const { return isVar(getSymRef(t)); }
    bool isBuiltinConstant(PTRef t) const { return isBuiltinConstant(getSymRef(t)); }
    // A Bool variable.
    bool isBoolAtom(PTRef t) const { return hasSortBool(t) && isVar(t); }
    // Whether a theory solver must see t (see appearsInUF).
    bool isTheoryTerm(PTRef t) const;
    bool hasSortBool(SymRef f) const { return getSortRef(f) == boolSort; }
    bool hasSortBool(PTRef t) const { return hasSortBool(getSymRef(t)); }
    // The sort received a default constant.
    bool isUFSort(SRef s) const { return ufSorts.has(s); }
    bool yieldsSortUninterpreted(PTRef t) const { return isUFSort(getSortRef(t)); }

    // Marks t itself as an argument of an uninterpreted function; the first
    // marking appends t to the list of marked terms.
    void setAppearsInUF(PTRef t);
    // Removes the mark of t (of its argument when t is a negation); a term
    // that was never marked is left alone.
    void unsetAppearsInUF(PTRef t);
    // Whether t (its argument when t is a negation) is marked.
    bool appearsInUF(PTRef t) const;
    // Strips every negation: out is t without them, sign is l_False exactly
    // when their number is odd.
    void purify(PTRef t, PTRef& out, lbool& sign) const;

    // ---- simplifying constructors and rebuild ----
    // The list forms consume their vector. Non-Bool (or undefined) arguments
    // give PTRef::Undef.

    // Negation; not(not x) is x.
    PTRef mkNot(PTRef t);
    // Negation of the only element; PTRef::Undef for an empty list.
    PTRef mkNot(vec<PTRef>&& args) { return args.size() == 0 ? PTRef::Undef : mkNot(args[0]); }
    PTRef mkAnd(vec<PTRef>&& args);
    PTRef mkAnd(PTRef a, PTRef b) { return mkAnd(vec<PTRef>{a, b}); }
    PTRef mkOr(vec<PTRef>&& args);
    PTRef mkOr(PTRef a, PTRef b) { return mkOr(vec<PTRef>{a, b}); }
    // Exclusive or of exactly two terms, else PTRef::Undef.
    PTRef mkXor(vec<PTRef>&& args);
    PTRef mkXor(PTRef a, PTRef b) { return mkXor(vec<PTRef>{a, b}); }
    // Implication (premise, conclusion); other list lengths give PTRef::Undef.
    PTRef mkImpl(vec<PTRef>&& args);
    PTRef mkImpl(PTRef a, PTRef b) { return mkImpl(vec<PTRef>{a, b}); }
    // Equality of all arguments: a chain of binary equalities; fewer than two
    // arguments give PTRef::Undef.
    PTRef mkEq(vec<PTRef>&& args);
    PTRef mkEq(PTRef a, PTRef b) { return mkBinaryEq(a, b); }
    // Pairwise distinctness; arguments of different sorts give PTRef::Undef.
    PTRef mkDistinct(vec<PTRef>&& args);
    // If-then-else (condition, then, else). PTRef::Undef for a non-Bool
    // condition; throws ApiException "ITE needs to have 3 arguments" and
    // "ITE arguments need to have same return sorts".
    PTRef mkIte(vec<PTRef>&& args);
    PTRef mkIte(PTRef c, PTRef t, PTRef e) { return mkIte(vec<PTRef>{c, t, e}); }
    // The application of the symbol of that name that fits args (and the
    // return sort unless SRef::Undef), rebuilt through insertTerm. Throws
    // ApiException "Unknown symbol `...'" and "Error in resolveTerm\n".
    PTRef resolveTerm(const char* name, vec<PTRef>&& args, SRef sort = SRef::Undef,
                      SymbolMatcher matcher = SymbolMatcher::Any);
    // f(args) for an uninterpreted f; PTRef::Undef for SymRef::Undef. Throws
    // ApiException for an interpreted f.
    PTRef mkUninterpFun(SymRef f, vec<PTRef>&& args);

    // ---- printing ----

    // name, in vertical bars when SMT-LIB needs them (unless isInternal).
    std::string protectName(std::string const& name, bool isInternal) const;
    std::string protectName(SymRef s) const;
    // The name holds a character outside letters, digits and
    // ~!@$%^&*_-+=<>.?/ (a name in bars on both ends counts as quoted).
    bool hasQuotableChars(std::string const& name) const;
    bool isReservedWord(std::string const& name) const;
    // name, or "(as name sort)" for an uninterpreted nullary symbol whose name
    // begins with "@" or is shared by several nullary symbols.
    std::string disambiguateName(std::string const& name, SRef sort, bool isNullary, bool isInterpreted) const;
    // The symbol as it must appear in SMT-LIB text.
    std::string printSym(SymRef s) const;
    // The sort in SMT-LIB notation.
    std::string printSort(SRef s) const;
    // The term, printed by the non-virtual rules only.
    std::string pp(PTRef t) const;

    // ---- substitutions and facts ----

    // Adds to facts the literals that root asserts at top level (through
    // and, negated or, negation): true equalities and predicates, Bool
    // variables with their value, xor as an equality. Answers false when a
    // term is met with both values; entries made before stay.
    bool getNewFacts(PTRef root, MapWithKeys<PTRef, lbool, PTRefHash>& facts);
    // Rewrites the values of substs with substs itself until none changes.
    // A map with a cycle is mended, not followed: each key whose value
    // would lead back to it loses its substitution (its value becomes the
    // key itself), so the call always ends.
    void substitutionsTransitiveClosure(MapWithKeys<PTRef, PTRef, PTRefHash>& substs);
    // The conjunction of (=> e (= Y Z)) for every or-term e of two and-terms
    // whose first two equalities each form a path from Y to Z; true if none.
    PTRef learnEqTransitivity(PTRef formula);
    // Whether target is term or occurs in it.
    bool contains(PTRef term, PTRef target) const;
    // The body of tf with its formals replaced by args at once. Throws
    // ApiException "Function instantiation argument count mismatch" and
    // "Function instantiation source and target sort mismatch".
    PTRef instantiateFunctionTemplate(TemplateFunction const& tf, vec<PTRef> const& args);

    // ---- auxiliary variables of the if-then-else elimination ----
    // The elimination registers each variable it makes; removeAuxVars (and
    // the lookup of an aux variable's ite) use only this registry, so a
    // caller's variable that merely has such a name is never decoded.

    // Records that the variable var stands for the if-then-else term ite
    // (a later registration of var replaces the earlier). Throws
    // ApiException when var is not a variable, ite not an ite term, or their
    // sorts differ.
    void registerIteAuxVar(PTRef var, PTRef ite);
    // The ite term var stands for, or PTRef::Undef when var is not registered.
    PTRef getIteForAuxVar(PTRef var) const;

    // ---- SMT-LIB dumps ----

    // Writes f with one let binding per Boolean connective and equality (and
    // the root); binding names never coincide with a symbol of the logic.
    void dumpWithLets(std::ostream& out, PTRef f) const;
    std::string dumpWithLets(PTRef f) const;
    // dumpWithLets, wrapped in (not ...) when negate and (assert ...) when toassert.
    void dumpFormulaToFile(std::ostream& out, PTRef f, bool negate, bool toassert) const;
    // set-logic and the declarations of the caller's sorts and symbols.
    void dumpHeaderToFile(std::ostream& out) const;
    // (check-sat) and (exit).
    void dumpChecksatToFile(std::ostream& out) const;
    // A define-fun command for f.
    void dumpFunction(std::ostream& out, TemplateFunction const& f);
    // Counts, in the DAG below f, Boolean operators, uninterpreted
    // equalities, uninterpreted applications and interpreted applications.
    void collectStats(PTRef f, int& nBoolOps, int& nUFEqualities, int& nUFApplications, int& nIFApplications);
    // The conjunction of the formulas asserted by an SMT-LIB text that holds
    // only declarations, define-fun and assert commands; what it declares
    // stays in this logic. Throws ApiException "Failed to parse input
    // formula" when the text does not parse, and the interpreter's error
    // response for a failing or disallowed command.
    PTRef parseFormula(std::string text);

protected:
    // mkDistinct up to its expansion into pairs: the answer, or PTRef::Undef
    // with expand set when the arguments, left in sorted (pairwise different
    // and in termSort order), are to be expanded.
    PTRef distinctUnlessExpanded(vec<PTRef>&& args, vec<PTRef>& sorted, bool& expand);
    // The conjunction of (not (= a b)) over every pair of sorted, in order.
    PTRef distinctExpansion(vec<PTRef> const& sorted);

private:
    void instantiateFunctions(SRef s);
    void instantiateArrayFunctions(SRef s);
    void newUninterpretedSortHandler(SRef s);
    // Pushes (not (= a b)) for every pair of args in order, with eq the
    // equality of their uninterpreted sort; args are pairwise different and
    // in termSort order.
    void expandDistinct(SymRef eq, vec<PTRef> const& args, vec<PTRef>& pairs);

    friend struct LogicTestAccess;
};

} // namespace tallisk
