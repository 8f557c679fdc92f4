// ArithLogic: the logic of linear integer and real arithmetic.
//
// On top of the Boolean and uninterpreted machinery of Logic it owns the
// sorts Int and Real, the numerals of both sorts with their exact values, and
// the arithmetic function and predicate symbols. Every arithmetic term is
// built here, folded and brought into one canonical linear shape, so equal
// linear expressions are one hash-consed PTRef:
//   - a numeral;
//   - a variable-like term (numeric sort, neither "+" nor "*" nor a numeral);
//   - (* c v): a numeral c other than 0 and 1 and a variable-like v;
//   - (+ s1 ... sn), n >= 2: variable-like terms, such products and at most
//     one numeral other than 0, no two with the same variable part, ordered
//     by termSort (by variable part).
// Comparisons are stored only as (<= c t) with a numeral c; equalities of
// the pure arithmetic logics as (= c t).
//
// Data layout: numeral values live in a table indexed by the numeral's
// symbol id (null for every other symbol); the sorts, the terms 0, 1, -1 and
// the operator symbols of both sorts are fixed handles set once by the
// constructor (Real group first, then Int), which also fixes their PTRef
// order. Int numerals are named by their canonical text, so one value and
// sort give one term.
//
// The arithmetic constructors, comparisons, getNumConst and the printer
// refuse PTRef::Undef and handles past the end of the term store with
// ApiException, as the base logic's constructors do.
#pragma once

#include "arith/ArithExceptions.h"
#include "foundation/FastRational.h"
#include "foundation/Map.h"
#include "foundation/Vec.h"
#include "terms/Lbool.h"
#include "terms/Logic.h"
#include "terms/Logics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

class ArithLogic;

// The operands of one div/mod pair: a dividend and a numeral divisor.
struct DivModOperands {
    PTRef dividend;
    PTRef divisor;
    bool operator==(DivModOperands const& o) const { return dividend == o.dividend && divisor == o.divisor; }
};

// Hash of the operand pair: the exclusive or of the two handles.
struct DivModOperandsHash {
    uint32_t operator()(DivModOperands const& k) const { return k.dividend.x ^ k.divisor.x; }
};

// The auxiliary Int variables that stand for (div x y) and (mod x y).
struct DivModAuxVars {
    PTRef divVar; // PTRef::Undef when none is registered
    PTRef modVar;
};

// What one auxiliary variable stands for.
struct DivModAuxVar {
    DivModOperands operands;
    bool isDiv; // the div variable of the pair (else the mod variable)
};

// The canonical text of a decimal ("-3.50", ".5", "5.") or fractional
// ("-10/4") numeral: lowest terms, positive denominator, "n" or "n/d", "0"
// for zero. Throws strConvException "Error converting string to rational.
// %s is not a legal rational" for any other text, and for a fraction with
// an empty side or a zero denominator.
std::string normalizeNumeral(const char* text);

// The argument order of sums and products: by the variable part of a product
// (the term itself otherwise), as unsigned 32-bit values; ties by the term's
// own handle so that the order is total.
struct LessThan_deepPTRef {
    ArithLogic const& l;
    explicit LessThan_deepPTRef(ArithLogic const& logic) : l(logic) {}
    bool operator()(PTRef a, PTRef b) const;
    // The variable part of the product t.
    PTRef getVarIdFromProduct(PTRef t) const;
};

class ArithLogic : public Logic {
public:
    static const std::string tk_int_zero;  // "0"
    static const std::string tk_int_one;   // "1"
    static const std::string tk_int_neg;   // "-"
    static const std::string tk_int_minus; // "-"
    static const std::string tk_int_plus;  // "+"
    static const std::string tk_int_times; // "*"
    static const std::string tk_int_div;   // "div"
    static const std::string tk_int_mod;   // "mod"
    static const std::string tk_int_lt;    // "<"
    static const std::string tk_int_leq;   // "<="
    static const std::string tk_int_gt;    // ">"
    static const std::string tk_int_geq;   // ">="
    static const std::string tk_real_zero; // "0.0"
    static const std::string tk_real_one;  // "1.0"
    static const std::string tk_real_neg;  // "-"
    static const std::string tk_real_minus;
    static const std::string tk_real_plus;
    static const std::string tk_real_times;
    static const std::string tk_real_div; // "/"
    static const std::string tk_real_lt;
    static const std::string tk_real_leq;
    static const std::string tk_real_gt;
    static const std::string tk_real_geq;
    static const std::string s_sort_int;          // "Int"
    static const std::string s_sort_real;         // "Real"
    static const std::string tk_val_int_default;  // "0"
    static const std::string tk_val_real_default; // "0.0"
    static const std::string e_nonlinear_term;    // "Logic does not support nonlinear terms"

protected:
    // Numeral values by symbol id, in blocks of valueBlockSize that never
    // move (getNumConst hands out references), so a value is one indexed
    // read and costs no allocation of its own; hasValue marks the ids of
    // numerals.
    static constexpr uint32_t valueBlockBits = 12;
    static constexpr uint32_t valueBlockSize = 1u << valueBlockBits;
    std::vector<std::unique_ptr<FastRational[]>> valueBlocks;
    std::vector<char> hasValue;

    // Real group
    SRef sort_REAL;
    PTRef term_Real_ZERO;
    PTRef term_Real_ONE;
    PTRef term_Real_MINUSONE;
    SymRef sym_Real_ZERO;
    SymRef sym_Real_ONE;
    SymRef sym_Real_NEG;   // one-argument "-"
    SymRef sym_Real_MINUS; // two-argument "-"
    SymRef sym_Real_PLUS;
    SymRef sym_Real_TIMES;
    SymRef sym_Real_DIV;
    SymRef sym_Real_EQ;
    SymRef sym_Real_LEQ;
    SymRef sym_Real_LT;
    SymRef sym_Real_GEQ;
    SymRef sym_Real_GT;
    SymRef sym_Real_ITE;
    SymRef sym_Real_DISTINCT;

    // Int group
    SRef sort_INT;
    PTRef term_Int_ZERO;
    PTRef term_Int_ONE;
    PTRef term_Int_MINUSONE;
    SymRef sym_Int_ZERO;
    SymRef sym_Int_ONE;
    SymRef sym_Int_NEG;
    SymRef sym_Int_MINUS;
    SymRef sym_Int_PLUS;
    SymRef sym_Int_TIMES;
    SymRef sym_Int_DIV;
    SymRef sym_Int_MOD;
    SymRef sym_Int_EQ;
    SymRef sym_Int_LEQ;
    SymRef sym_Int_LT;
    SymRef sym_Int_GEQ;
    SymRef sym_Int_GT;
    SymRef sym_Int_ITE;
    SymRef sym_Int_DISTINCT;

public:
    // Both sorts with all their symbols exist whatever the code; whether the
    // logic admits integers or reals is read from the logic table later.
    explicit ArithLogic(Logic_t type);
    // Takes over the base, the numeral table and the handles.
    ArithLogic(ArithLogic&& o);
    ~ArithLogic() override;

    // ---- overridden virtual operations of Logic ----

    // "0" for an Int term, "0.0" for a Real term, else the base answer.
    const char* getDefaultValue(PTRef t) const override;
    // The zero of Int or Real, else the base answer.
    PTRef getDefaultValuePTRef(SRef s) const override;
    // A numeral whose sort is inferred from the text and the logic. Throws
    // ApiException "Expected integral constant" / "Expected real constant",
    // strConvException for a real-like text that is no legal rational.
    PTRef mkConst(const char* text) override;
    // The numeral of sort s (Int or Real) named by text; other sorts go to
    // Logic::mkConst. Throws ApiException "Not parseable as an integer" for
    // an Int text that is not an optional "-" and digits, strConvException
    // for a bad Real text.
    PTRef mkConst(SRef s, const char* text) override;
    // False for an equality over Int or Real, else the base answer.
    bool isUFEquality(PTRef t) const override;
    bool isBuiltinSort(SRef s) const override;
    bool isBuiltinSortSym(SSymRef ssr) const override;
    // Numerals count as built-in constants.
    bool isBuiltinConstant(SymRef f) const override;
    // Every interpreted symbol counts as built in.
    bool isBuiltinFunction(SymRef f) const override;
    // Always empty.
    vec<PTRef> getNestedBoolRoots(PTRef root) const override;
    // Equalities over Int or Real and every <, >, <=, >= term; else the base.
    bool isAtom(PTRef t) const override;
    // Rebuilds f(args) through the folding constructor of f (arithmetic
    // operators and comparisons), else through Logic::insertTerm.
    PTRef insertTerm(SymRef f, vec<PTRef>&& args) override;
    // The base substitutions, then those of linear equalities over Int and
    // Real among the true facts.
    SubstitutionOutcome retrieveSubstitutions(vec<PtAsgn> const& facts) override;
    // The term with the auxiliary div/mod variables replaced by the div and
    // mod terms they stand for, then Logic::removeAuxVars.
    PTRef removeAuxVars(PTRef term) override;
    // Numerals print as SMT-LIB terms: 5, (- 5), (/ 1 2), (/ (- 3) 4).
    std::string printTerm_(PTRef t, bool ext, bool safe) const override;
    // Sorts in place with LessThan_deepPTRef.
    void termSort(vec<PTRef>& args) const override;
    // The canonical equality of a and b; PTRef::Undef when either is
    // PTRef::Undef, as in the base. Throws ApiException "Equality over
    // non-equal sorts".
    PTRef mkBinaryEq(PTRef a, PTRef b) override;
    // Writes a numeral in SMT-LIB form (used for subterms by printTerm_).
    bool printTermSpecial(PTRef t, bool ext, bool safe, std::string& out) const override;

    using Logic::isBuiltinConstant;

    // ---- numerals ----

    // The numeral of sort s with value v (name: the canonical text of v). No
    // check of s or of the integrality of v.
    PTRef mkConst(SRef s, FastRational const& v);
    // mkConst with the Int / Real sort. Throws ApiException "Create Int
    // constant in non-integral logic" / "Create Real constant in non-real
    // logic".
    PTRef mkIntConst(FastRational const& v);
    PTRef mkRealConst(FastRational const& v);
    // A variable of sort Int / Real. Throws ApiException "Create Int var in
    // non-integral logic" / "Create Real var in non-real logic".
    PTRef mkIntVar(const char* name);
    PTRef mkRealVar(const char* name);
    // The value of the numeral t (t must be a numeral of this logic).
    FastRational const& getNumConst(PTRef t) const;
    // The numeral of sort s and value v when one was made, else
    // PTRef::Undef; makes nothing.
    PTRef hasNumeral(SRef s, FastRational const& v) const { return findNumeral(s, v); }

    // ---- sorts, fixed terms and symbols ----
    // A "ForSort" accessor answers the Int item for Int, the Real item for
    // every other sort.

    SRef getSort_int() const { return sort_INT; }
    SRef getSort_real() const { return sort_REAL; }
    PTRef getTerm_IntZero() const { return term_Int_ZERO; }
    PTRef getTerm_RealZero() const { return term_Real_ZERO; }
    PTRef getTerm_IntOne() const { return term_Int_ONE; }
    PTRef getTerm_RealOne() const { return term_Real_ONE; }
    PTRef getTerm_IntMinusOne() const { return term_Int_MINUSONE; }
    PTRef getTerm_RealMinusOne() const { return term_Real_MINUSONE; }
    SymRef getPlusForSort(SRef s) const { return s == sort_INT ? sym_Int_PLUS : sym_Real_PLUS; }
    SymRef getTimesForSort(SRef s) const { return s == sort_INT ? sym_Int_TIMES : sym_Real_TIMES; }
    SymRef getMinusForSort(SRef s) const { return s == sort_INT ? sym_Int_MINUS : sym_Real_MINUS; }
    PTRef getZeroForSort(SRef s) const { return s == sort_INT ? term_Int_ZERO : term_Real_ZERO; }
    PTRef getOneForSort(SRef s) const { return s == sort_INT ? term_Int_ONE : term_Real_ONE; }
    PTRef getMinusOneForSort(SRef s) const { return s == sort_INT ? term_Int_MINUSONE : term_Real_MINUSONE; }
    // The "<=" of the sort (Int for Int, Real for every other sort).
    SymRef getLeqForSort(SRef s) const { return s == sort_INT ? sym_Int_LEQ : sym_Real_LEQ; }

    // ---- classification (handle comparisons) ----

    bool isSortInt(SRef s) const { return s == sort_INT; }
    bool isSortReal(SRef s) const { return s == sort_REAL; }
    bool isSortNum(SRef s) const { return s == sort_INT || s == sort_REAL; }
    bool yieldsSortInt(SymRef f) const { return getSortRef(f) == sort_INT; }
    bool yieldsSortInt(PTRef t) const { return yieldsSortInt(getSymRef(t)); }
    bool yieldsSortReal(SymRef f) const { return getSortRef(f) == sort_REAL; }
    bool yieldsSortReal(PTRef t) const { return yieldsSortReal(getSymRef(t)); }
    bool yieldsSortNum(SymRef f) const { return isSortNum(getSortRef(f)); }
    bool yieldsSortNum(PTRef t) const { return yieldsSortNum(getSymRef(t)); }
    // A numeral: marked constant and of sort Int or Real.
    bool isNumConst(SymRef f) const { return isConstant(f) && yieldsSortNum(f); }
    bool isNumConst(PTRef t) const { return isConstant(t) && yieldsSortNum(getSymRef(t)); }
    bool isIntConst(SymRef f) const { return isNumConst(f) && yieldsSortInt(f); }
    bool isIntConst(PTRef t) const { return isIntConst(getSymRef(t)); }
    bool isRealConst(SymRef f) const { return isNumConst(f) && yieldsSortReal(f); }
    bool isRealConst(PTRef t) const { return isRealConst(getSymRef(t)); }

    bool isIntPlus(SymRef f) const { return f == sym_Int_PLUS; }
    bool isRealPlus(SymRef f) const { return f == sym_Real_PLUS; }
    bool isPlus(SymRef f) const { return isIntPlus(f) || isRealPlus(f); }
    bool isPlus(PTRef t) const { return isPlus(getSymRef(t)); }
    bool isIntMinus(SymRef f) const { return f == sym_Int_MINUS; }
    bool isRealMinus(SymRef f) const { return f == sym_Real_MINUS; }
    bool isMinus(SymRef f) const { return isIntMinus(f) || isRealMinus(f); }
    bool isMinus(PTRef t) const { return isMinus(getSymRef(t)); }
    bool isIntNeg(SymRef f) const { return f == sym_Int_NEG; }
    bool isRealNeg(SymRef f) const { return f == sym_Real_NEG; }
    bool isNeg(SymRef f) const { return isIntNeg(f) || isRealNeg(f); }
    bool isNeg(PTRef t) const { return isNeg(getSymRef(t)); }
    bool isIntTimes(SymRef f) const { return f == sym_Int_TIMES; }
    bool isRealTimes(SymRef f) const { return f == sym_Real_TIMES; }
    bool isTimes(SymRef f) const { return isIntTimes(f) || isRealTimes(f); }
    bool isTimes(PTRef t) const { return isTimes(getSymRef(t)); }
    bool isIntLeq(SymRef f) const { return f == sym_Int_LEQ; }
    bool isRealLeq(SymRef f) const { return f == sym_Real_LEQ; }
    bool isLeq(SymRef f) const { return isIntLeq(f) || isRealLeq(f); }
    bool isLeq(PTRef t) const { return isLeq(getSymRef(t)); }
    bool isIntLt(SymRef f) const { return f == sym_Int_LT; }
    bool isRealLt(SymRef f) const { return f == sym_Real_LT; }
    bool isLt(SymRef f) const { return isIntLt(f) || isRealLt(f); }
    bool isLt(PTRef t) const { return isLt(getSymRef(t)); }
    bool isIntGeq(SymRef f) const { return f == sym_Int_GEQ; }
    bool isRealGeq(SymRef f) const { return f == sym_Real_GEQ; }
    bool isGeq(SymRef f) const { return isIntGeq(f) || isRealGeq(f); }
    bool isGeq(PTRef t) const { return isGeq(getSymRef(t)); }
    bool isIntGt(SymRef f) const { return f == sym_Int_GT; }
    bool isRealGt(SymRef f) const { return f == sym_Real_GT; }
    bool isGt(SymRef f) const { return isIntGt(f) || isRealGt(f); }
    bool isGt(PTRef t) const { return isGt(getSymRef(t)); }
    bool isRealDiv(SymRef f) const { return f == sym_Real_DIV; }
    bool isRealDiv(PTRef t) const { return isRealDiv(getSymRef(t)); }
    bool isIntDiv(SymRef f) const { return f == sym_Int_DIV; }
    SymRef getSym_IntDiv() const { return sym_Int_DIV; }
    bool isIntDiv(PTRef t) const { return isIntDiv(getSymRef(t)); }
    bool isMod(SymRef f) const { return f == sym_Int_MOD; }
    bool isMod(PTRef t) const { return isMod(getSymRef(t)); }
    // An equality over Int or Real.
    bool isNumEq(SymRef f) const { return f == sym_Int_EQ || f == sym_Real_EQ; }
    bool isNumEq(PTRef t) const { return isNumEq(getSymRef(t)); }
    // The numeral 0 of Int or of Real (by symbol).
    bool isZero(SymRef f) const { return f == sym_Int_ZERO || f == sym_Real_ZERO; }
    bool isZero(PTRef t) const { return isZero(getSymRef(t)); }
    // The term 1 / -1 of Int or of Real (by handle).
    bool isOne(PTRef t) const { return t == term_Int_ONE || t == term_Real_ONE; }
    bool isMinusOne(PTRef t) const { return t == term_Int_MINUSONE || t == term_Real_MINUSONE; }

    // Numeric sort, neither "+" nor "*", not a numeral.
    bool isNumVarLike(SymRef f) const;
    bool isNumVarLike(PTRef t) const { return isNumVarLike(getSymRef(t)); }
    // A numeral, a variable-like term, or a product of two arguments, one a
    // numeral and the other variable-like.
    bool isLinearFactor(PTRef t) const;
    // A linear factor, or a sum of linear factors.
    bool isLinearTerm(PTRef t) const;

    // ---- term shape ----

    // (variable part, coefficient): (v, c) for a product of c and v, (t, 1)
    // for a variable-like t, (PTRef::Undef, t) for anything else.
    std::pair<PTRef, PTRef> splitTermToVarAndConst(PTRef t) const;
    // The value of the (last) numeral argument of t, 0 when there is none,
    // and the other arguments in termSort order.
    std::pair<FastRational, vec<PTRef>> getConstantAndFactors(PTRef t) const;

    // ---- constructors with constant folding ----
    // The vector forms consume their vector; the pair forms call them.

    // The folded canonical sum. Throws ApiException "Argument sorts disagree".
    PTRef mkPlus(vec<PTRef>&& args);
    PTRef mkPlus(PTRef a, PTRef b) { return mkPlus(vec<PTRef>{a, b}); }
    // a1 - a2 - ...; one argument is its negation.
    PTRef mkMinus(vec<PTRef>&& args);
    PTRef mkMinus(PTRef a, PTRef b) { return mkMinus(vec<PTRef>{a, b}); }
    // The negation of a numeric term. Throws InternalException "Failed
    // attempt to negate a term" for a term of another sort.
    PTRef mkNeg(PTRef t);
    // The folded canonical product. Throws ApiException "Argument sorts
    // disagree", LANonLinearException for a non-linear product.
    PTRef mkTimes(vec<PTRef>&& args);
    PTRef mkTimes(PTRef a, PTRef b) { return mkTimes(vec<PTRef>{a, b}); }
    // A linear factor with its coefficient reduced to its sign.
    PTRef normalizeMul(PTRef t);
    // (/ a b) over Real with a numeral b, as the product of 1/b and a.
    // Throws ApiException (argument count, "Expected real sort", "Create
    // Real constant in non-real logic"), ArithDivisionByZeroException,
    // LANonLinearException for a non-constant divisor.
    PTRef mkRealDiv(vec<PTRef>&& args);
    PTRef mkRealDiv(PTRef a, PTRef b) { return mkRealDiv(vec<PTRef>{a, b}); }
    // Euclidean (div a b) with a numeral b; folds numerals. Throws
    // ApiException ("Expected integral sort", argument count, "Create Int
    // constant in non-integral logic"), ArithDivisionByZeroException,
    // LANonLinearException for a non-constant divisor.
    PTRef mkIntDiv(vec<PTRef>&& args);
    PTRef mkIntDiv(PTRef a, PTRef b) { return mkIntDiv(vec<PTRef>{a, b}); }
    // Euclidean (mod a b) with a numeral b; folds numerals. Throws
    // ApiException ("Modulo needs exactly two arguments", "Expected
    // integral sort", "Divisor must be constant in linear logic", "Create
    // Int constant in non-integral logic"), ArithDivisionByZeroException.
    PTRef mkMod(vec<PTRef>&& args);
    PTRef mkMod(PTRef a, PTRef b) { return mkMod(vec<PTRef>{a, b}); }

    // ---- comparisons and equalities in normal form ----

    // The canonical form of a <= b: (<= c t), or true, or false. Throws
    // ApiException "Argument sorts disagree".
    PTRef mkBinaryLeq(PTRef a, PTRef b);
    // mkBinaryLeq(b, a).
    PTRef mkBinaryGeq(PTRef a, PTRef b);
    // not(b <= a).
    PTRef mkBinaryLt(PTRef a, PTRef b);
    // not(a <= b).
    PTRef mkBinaryGt(PTRef a, PTRef b);
    PTRef mkLeq(PTRef a, PTRef b) { return mkBinaryLeq(a, b); }
    PTRef mkGeq(PTRef a, PTRef b) { return mkBinaryGeq(a, b); }
    PTRef mkLt(PTRef a, PTRef b) { return mkBinaryLt(a, b); }
    PTRef mkGt(PTRef a, PTRef b) { return mkBinaryGt(a, b); }
    // Chains over two or more terms: the conjunction of the comparisons of
    // consecutive terms. Throws ApiException "Too few arguments passed to
    // LALogic::mkNumLeq" (Geq, Lt, Gt likewise).
    PTRef mkLeq(vec<PTRef> const& args);
    PTRef mkGeq(vec<PTRef> const& args);
    PTRef mkLt(vec<PTRef> const& args);
    PTRef mkGt(vec<PTRef> const& args);

    // (c, t) with sum >= 0 iff c <= t and sum = 0 iff c = t; sum is a sum
    // with at least one non-numeral summand.
    std::pair<FastRational, PTRef> sumToNormalizedPair(PTRef sum);
    std::pair<FastRational, PTRef> sumToNormalizedIntPair(PTRef sum);
    std::pair<FastRational, PTRef> sumToNormalizedRealPair(PTRef sum);
    // The canonical inequality 0 <= sum.
    PTRef sumToNormalizedInequality(PTRef sum);
    // The canonical equality 0 = sum, or false.
    PTRef sumToNormalizedEquality(PTRef sum);
    // The first / second argument of a "<=" term. Throws ApiException
    // "LALogic::getConstantFromLeq called on a term that is not
    // less-or-equal inequality".
    PTRef getConstantFromLeq(PTRef t) const;
    PTRef getTermFromLeq(PTRef t) const;
    // Both arguments of a "<=" term, unchecked.
    std::pair<PTRef, PTRef> leqToConstantAndTerm(PTRef t) const;
    // A product with a negative coefficient, or a sum led by one.
    bool hasNegativeLeadingVariable(PTRef t) const;
    // A variable-like term, a product of a variable-like term and a
    // constant, a numeric variable or a constant.
    bool isNumTerm(PTRef t) const;

    // ---- arithmetic equality elimination ----

    // Adds to substitutions what the equalities (all asserted true) define;
    // answers l_Undef.
    lbool arithmeticElimination(vec<PTRef> const& equalities, MapWithKeys<PTRef, PTRef, PTRefHash>& substitutions);

    // ---- auxiliary variables of the div/mod rewriting ----
    // The rewriting registers each pair of variables it makes; removeAuxVars
    // decodes only registered variables, so a caller's variable that merely
    // has such a name is never taken for one.

    // Records that divVar and modVar stand for (div dividend divisor) and
    // (mod dividend divisor); a later registration of the same operands
    // replaces the earlier pair. Throws ApiException when the variables are
    // not two distinct Int variables made after the dividend, the dividend
    // is not an Int term, the divisor not a non-zero integral numeral, or a
    // variable already stands for other operands.
    void registerDivModAuxVars(PTRef dividend, PTRef divisor, PTRef divVar, PTRef modVar);
    // The pair registered for the operands, or two PTRef::Undef.
    DivModAuxVars getDivModAuxVarsFor(PTRef dividend, PTRef divisor) const;
    // What var stands for, or nothing when var is not registered.
    std::optional<DivModAuxVar> getDivModForAuxVar(PTRef var) const;
    // The div or mod term var stands for (built through mkIntDiv / mkMod),
    // or PTRef::Undef when var is not registered.
    PTRef getDivModTermForAuxVar(PTRef var);

private:
    // Stores the value read from the numeral symbol's name.
    void setNumeralValue(SymRef s, FastRational const& v, bool replace);
    // The text of a numeral in SMT-LIB form.
    std::string printNumeral(PTRef t, bool ext) const;
    // The numeral of sort s and value v made before, or PTRef::Undef.
    PTRef findNumeral(SRef s, FastRational const& v) const;
    // Enters the numeral t into the table findNumeral reads.
    void rememberNumeral(PTRef t);
    // Names numeral symbols, which are made unnamed, by the canonical text
    // of their value when a name is first asked for.
    struct NumeralNamer final : SymbolNamer {
        ArithLogic const* logic;
        explicit NumeralNamer(ArithLogic const* l) : logic(l) {}
        std::string nameOf(uint32_t id) const override;
    } numeralNamer{this};
    static uint32_t numeralHash(SRef s, FastRational const& v);

    Map<PTRef, DivModAuxVar, PTRefHash> divModAuxVars;                     // aux variable -> its operands
    Map<DivModOperands, DivModAuxVars, DivModOperandsHash> divModAuxPairs; // operands -> their aux variables
    mutable std::vector<std::pair<uint64_t, PTRef>> sortScratch;           // termSort's keyed arguments
    mutable std::vector<std::pair<uint64_t, PTRef>> sortMerged;            // termSort's merge buffer

    // One summand of mkPlus.
    struct PlusEntry {
        PTRef var;          // variable part; PTRef::Undef for the numeral
        PTRef coefficient;  // the coefficient term of the first occurrence
        FastRational value; // the summed coefficient, when merged
        bool merged;        // the variable part occurred more than once
        bool plain;         // the summand is its own variable part (no product)
    };
    // The working lists of mkPlus, kept from call to call (mkPlus never runs
    // inside itself).
    struct PlusScratch {
        vec<PTRef> flat;                              // the summands being folded
        std::vector<PlusEntry> entries;               // one per summand
        std::vector<std::pair<uint32_t, int>> byVar;  // (variable part, position)
        std::vector<char> dropped;                    // merged into an earlier entry
        std::vector<std::pair<uint32_t, int>> merged; // sortByKey's buffer
    } plusScratch;
    // The working lists of mkSortedSum.
    struct SumScratch {
        std::vector<std::pair<uint64_t, PTRef>> keyed;  // summands by key
        std::vector<std::pair<uint64_t, PTRef>> merged; // sortByKey's buffer
        vec<PTRef> args;                                // the sorted summands
    } sumScratch;
    // Recently negated sums, by the low bits of the sum's handle.
    struct NegatedSum {
        PTRef sum;      // PTRef::Undef in an unused slot
        PTRef negation; // mkNeg of sum
    };
    std::vector<NegatedSum> negatedSums = std::vector<NegatedSum>(4096, NegatedSum{PTRef::Undef, PTRef::Undef});
    // Recently negated numerals, variable-like terms and products, by a hash
    // of the handle: the summands of one sum are negated again and again (a
    // distinct's pairs each negate a difference with the same summands), and
    // each negation would otherwise be a numeral lookup and a table probe.
    std::vector<NegatedSum> negatedTerms = std::vector<NegatedSum>(1 << 14, NegatedSum{PTRef::Undef, PTRef::Undef});
    NegatedSum& negatedTermSlot(PTRef t) { return negatedTerms[(t.x * 0x9E3779B1u) >> 18]; }
    // mkNeg of a term that is not a sum.
    PTRef mkNegOfFactor(PTRef t);

    // Sums that mkPlus made of linear factors alone (variable-like terms,
    // products of a numeral other than 0 and 1 and a variable-like term, at
    // most one numeral other than 0), by the low bits of a hash of the sum:
    // a sum that extends one of them by one summand (each level of a nested
    // sum, (+ c (+ x ...))) is made from it without splitting every summand
    // again.
    struct KnownSum {
        PTRef sum;         // PTRef::Undef in an unused slot
        int32_t numeralAt; // the position of the numeral summand, -1 without one
    };
    std::vector<KnownSum> knownSums = std::vector<KnownSum>(256, KnownSum{PTRef::Undef, -1});
    static constexpr int knownSumMinSize = 8; // smaller sums are cheap to redo
    KnownSum& knownSlot(PTRef sum) { return knownSums[(sum.x * 0x9E3779B1u) >> 24]; }
    // Records the sum when it has knownSumMinSize summands, all linear factors.
    void rememberSum(PTRef sum);
    // a numeral, a variable-like term, or a product of a numeral other than 0
    // and 1 and a variable-like term.
    bool isPlainLinearFactor(PTRef a) const;
    // mkPlus of the known sum s and a term whose summands are pieces (in
    // either order: the result and the terms made on the way are the same):
    // the summands of s with the pieces merged in.
    PTRef mkPlusExtending(SymRef plus, SRef sort, vec<PTRef> const& pieces, PTRef s, int numeralAt);
    // The summands of a (a itself when it is no sum) into out when they are
    // plain linear factors with pairwise different variable parts and at
    // most one numeral other than 0, few enough to be searched one by one.
    bool plainSummands(PTRef a, vec<PTRef>& out) const;
    // One change mkPlusExtending makes to the summands of the known sum: at
    // a position, put a summand in, or replace (term PTRef::Undef: drop) the
    // summand there.
    struct ExtendEdit {
        int at;
        bool replaces;
        PTRef term;
    };
    std::vector<ExtendEdit> extendEdits;
    std::vector<PTRef> extendAdded; // the terms the edits put in
    // mkDistinct of the interpreter's applications: the pairs of an expanded
    // distinct over numbers negate their first element once, not once per
    // pair.
    PTRef mkNumDistinct(vec<PTRef>&& args);
    // mkBinaryEq(a, b) past its checks and its tests of Int fractions, for
    // numbers in a logic without functions and arrays. negA is mkNeg(a) when
    // defined, and is set when it is made; two is a scratch list.
    PTRef mkNumEq(PTRef a, PTRef b, PTRef& negA, vec<PTRef>& two);
    // The equality of an Int fraction and an Int variable-like term, which
    // never holds.
    bool isIntFractionEq(SRef s, PTRef a, PTRef b) const {
        auto isFraction = [this](PTRef t) { return isNumConst(t) && !getNumConst(t).isInteger(); };
        return isSortInt(s) && ((isFraction(a) && isNumVarLike(b)) || (isFraction(b) && isNumVarLike(a)));
    }
    // mkPlus of two linear factors (isPlainLinearFactor) x and y.
    PTRef mkPlusOfTwo(SymRef plus, SRef sort, PTRef x, PTRef y);
    vec<PTRef> extendScratch; // mkPlusExtending's summands
    vec<PTRef> pieceScratch;  // the summands of the other argument
    // The sum of summands that have pairwise different termSort keys, made
    // in termSort order without sorting in mkFun.
    PTRef mkSortedSum(SymRef plus, vec<PTRef> const& summands);
    // The sum of the summands in sumScratch.keyed (pairwise different
    // keys), sorted there by key.
    PTRef mkSumOfKeyed(SymRef plus);
    // mkTimes(sum, c) for a numeral c, by the summands directly.
    PTRef mkScaledSum(PTRef sum, PTRef c);
    vec<PTRef> scaleScratch; // mkScaledSum's copy of the summands
    // What getConstantAndFactors and mkFun of the factors give for a sum:
    // the sum without its numeral summand (the numeral's value goes to k),
    // made of the summands in the order they stand. The summands other than
    // the numeral are left in normScratch.
    PTRef sumWithoutNumeral(PTRef sum, FastRational& k);
    vec<PTRef> normScratch;
    // The variable part of a summand: the product's variable for a product,
    // else the summand itself.
    PTRef sumVarPart(PTRef summand) const { return isTimes(summand) ? splitTermToVarAndConst(summand).first : summand; }
    // The termSort key of a summand (variable part, then handle).
    uint64_t sumKey(PTRef summand) const { return (static_cast<uint64_t>(sumVarPart(summand).x) << 32) | summand.x; }
    // A product of two arguments, neither of them a product, in ascending
    // handle order: mkFun of its parts gives the product itself.
    bool isOrderedProduct(PTRef t) const;
    // A slot keeps the value's word form, so that a lookup reads no term:
    // for one value, equal hashes mean one sort (the sort is mixed into the
    // hash invertibly).
    struct NumeralSlot {
        uint32_t hash; // numeralHash of the numeral's sort and value
        PTRef term;    // PTRef::Undef in an empty slot
        int32_t num;   // the value's word form; den is 0 for a value without one
        uint32_t den;
    };
    // Puts slot into numeralSlots, which has room; nothing if its term is there.
    void insertNumeralSlot(NumeralSlot const& slot);
    std::vector<NumeralSlot> numeralSlots; // numerals by sort and value, open addressing
    uint32_t numeralCount = 0;             // numerals in numeralSlots
    // The numerals of small integral value (most numerals a script writes),
    // also by sort and value, in an array small enough to stay in cache: a
    // slot of the large table is a cache miss. PTRef::Undef: not made yet.
    static constexpr int32_t smallIntegerBias = 2048; // values -bias .. bias - 1
    std::vector<PTRef> smallIntegers = std::vector<PTRef>(4 * smallIntegerBias, PTRef::Undef);
    // The position of v's numeral of sort s in smallIntegers, or -1 when v
    // is not such a value or s neither Int nor Real.
    int smallIntegerIndex(SRef s, FastRational const& v) const;
    bool ufOrArrays() const { return row().hasUF || row().hasArrays; }
};

} // namespace tallisk
