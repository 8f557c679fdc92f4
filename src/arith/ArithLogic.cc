// Construction of the arithmetic logic, numerals with their values, the
// classification and term shape operations, and the overridden queries of
// Logic.
#include "arith/ArithLogic.h"

#include "foundation/Exceptions.h"
#include "foundation/HugePages.h"
#include "foundation/Sort.h"
#include "terms/Rewriter.h"

#include <gmpxx.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

// Builds Int and Real terms on top of Logic and keeps one term per sort and value. A numeral text
// is turned into a FastRational, looked up by value, and given a new symbol only when the lookup
// finds nothing. The value is stored under the symbol's id, and the hash table and the
// small-integer table are indexes over those values, so the value has to be stored before the term
// is indexed. The shape queries and termSort work on finished terms. The div/mod tables map
// auxiliary variables to their operands, so that removeAuxVars can put the original terms back.
const std::string ArithLogic::tk_int_zero = "0";
const std::string ArithLogic::tk_int_one = "1";
const std::string ArithLogic::tk_int_neg = "-";
const std::string ArithLogic::tk_int_minus = "-";
const std::string ArithLogic::tk_int_plus = "+";
const std::string ArithLogic::tk_int_times = "*";
const std::string ArithLogic::tk_int_div = "div";
const std::string ArithLogic::tk_int_mod = "mod";
const std::string ArithLogic::tk_int_lt = "<";
const std::string ArithLogic::tk_int_leq = "<=";
const std::string ArithLogic::tk_int_gt = ">";
const std::string ArithLogic::tk_int_geq = ">=";
const std::string ArithLogic::tk_real_zero = "0.0";
const std::string ArithLogic::tk_real_one = "1.0";
const std::string ArithLogic::tk_real_neg = "-";
const std::string ArithLogic::tk_real_minus = "-";
const std::string ArithLogic::tk_real_plus = "+";
const std::string ArithLogic::tk_real_times = "*";
const std::string ArithLogic::tk_real_div = "/";
const std::string ArithLogic::tk_real_lt = "<";
const std::string ArithLogic::tk_real_leq = "<=";
const std::string ArithLogic::tk_real_gt = ">";
const std::string ArithLogic::tk_real_geq = ">=";
const std::string ArithLogic::s_sort_int = "Int";
const std::string ArithLogic::s_sort_real = "Real";
const std::string ArithLogic::tk_val_int_default = "0";
const std::string ArithLogic::tk_val_real_default = "0.0";
const std::string ArithLogic::e_nonlinear_term = "Logic does not support nonlinear terms";

// ---- exceptions ----

namespace {

// A null text becomes the empty string, so reason is never null and what() can return it as it
// stands. The copy comes from strdup and is released with std::free, not delete.
char* copyText(const char* s) {
    char* c = strdup(s == nullptr ? "" : s);
    if (c == nullptr) throw OutOfMemoryException();
    return c;
}

} // namespace

strConvException::strConvException(const char* msg) : reason(copyText(msg)) {}

strConvException::strConvException(strConvException const& o) : std::exception(), reason(copyText(o.reason)) {}

strConvException& strConvException::operator=(strConvException const& o) {
    if (this != &o) {
        // The copy is made before the old text is freed: if copyText throws, this object still
        // holds its previous message.
        char* c = copyText(o.reason);
        std::free(reason);
        reason = c;
    }
    return *this;
}

strConvException::~strConvException() { std::free(reason); }

const char* strConvException::what() const noexcept { return reason; }

// ---- numeral texts ----

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The body passed in has already lost its leading "-", so the message for "-1x" names "1x".
[[noreturn]] void illegalRational(const char* body) {
    throw strConvException(
        (std::string("Error converting string to rational.  ") + body + " is not a legal rational").c_str());
}

// The digits of an integer as GMP reads them; an empty run is zero.
mpz_class digitsValue(std::string const& digits) {
    // The empty run occurs for texts such as "." or ".5", which have no integer digits. The base
    // is given as 10 because GMP's automatic base detection would read a leading zero as octal,
    // making "010" eight instead of ten.
    if (digits.empty()) return mpz_class(0);
    return mpz_class(digits, 10);
}

// Canonical text of an Int numeral: an optional "-" and at least one digit,
// leading zeros dropped, no sign on zero. Empty when the text is malformed.
std::string canonicalIntText(const char* text) {
    // Examples: "-007" gives "-7", "-000" gives "0", while "-", "" and "1.0" give the empty
    // string. The text must not be null; the caller mkConst checks that first.
    const char* p = text;
    bool const negative = *p == '-';
    if (negative) p++;
    if (*p == '\0') return std::string();
    for (const char* q = p; *q != '\0'; q++)
        if (!isDigit(*q)) return std::string();
    while (*p == '0' && p[1] != '\0') p++;
    // One zero is left by the loop above only when all digits were zeros, so this is the value
    // zero and the sign is dropped.
    if (*p == '0') return "0";
    return negative ? std::string("-") + p : std::string(p);
}

} // namespace

// Returns the reduced value of a decimal or fraction text: "1.50" gives "3/2", "-6/4" gives "-3/2"
// and "007" gives "7". Null, "" and "-" all count as zero. Malformed texts raise strConvException.
std::string normalizeNumeral(const char* text) {
    if (text == nullptr) text = "";
    bool negative = false;
    const char* body = text;
    if (*body == '-') {
        negative = true;
        body++;
    }
    if (*body == '\0') return "0";

    enum class State { Lead, Integer, LeadFraction, Fraction, Denominator };
    State st = State::Lead;
    std::string intPart, fracPart, denPart;
    bool slash = false;
    bool significant = false; // a digit 1..9 was seen
    for (const char* p = body; *p != '\0'; p++) {
        char const c = *p;
        // The Lead states last while only zeros have been read. A "/" is accepted only while the
        // integer part is being read, and a "." only once, so "1/2/3", "1.5/2" and "1.2.3" are all
        // refused.
        switch (st) {
        case State::Lead:
        case State::Integer:
            if (isDigit(c)) {
                intPart += c;
                if (c != '0') {
                    st = State::Integer;
                    significant = true;
                }
            } else if (c == '.') {
                st = st == State::Lead ? State::LeadFraction : State::Fraction;
            } else if (c == '/') {
                st = State::Denominator;
                slash = true;
            } else {
                illegalRational(body);
            }
            break;
        case State::LeadFraction:
        case State::Fraction:
            if (!isDigit(c)) illegalRational(body);
            fracPart += c;
            if (c != '0') {
                st = State::Fraction;
                significant = true;
            }
            break;
        case State::Denominator:
            if (!isDigit(c)) illegalRational(body);
            denPart += c;
            break;
        }
    }

    mpq_class value;
    // The zero denominator is refused before the quotient is built, because canonicalizing a GMP
    // rational with denominator zero is a division by zero.
    if (slash) {
        // A fraction needs digits on both sides and a denominator other
        // than zero; anything else has no value.
        if (intPart.empty() || denPart.empty()) illegalRational(body);
        mpz_class const d = digitsValue(denPart);
        if (d == 0) illegalRational(body);
        value = mpq_class(digitsValue(intPart), d);
    } else {
        // With only zeros read, as in "-0.00", the result is a plain "0" and no power of ten is
        // computed.
        if (!significant) return "0";
        mpz_class den = 1;
        // The point is removed by scaling: "12.5" has the digits "125" and one fraction digit, so
        // the value is 125/10, which is reduced to 25/2 below.
        mpz_ui_pow_ui(den.get_mpz_t(), 10, fracPart.size());
        value = mpq_class(digitsValue(intPart + fracPart), den);
    }
    // mpq_class does not reduce a numerator and denominator pair by itself, and GMP expects
    // canonical operands. Without this step 6/4 would print as "6/4" and differ in text from 3/2.
    value.canonicalize();
    if (negative) value = -value;
    return value.get_str(10);
}

// ---- construction ----

ArithLogic::ArithLogic(Logic_t type)
    : Logic(type), sort_REAL(SRef::Undef), term_Real_ZERO(PTRef::Undef), term_Real_ONE(PTRef::Undef),
      term_Real_MINUSONE(PTRef::Undef), sym_Real_ZERO(SymRef::Undef), sym_Real_ONE(SymRef::Undef),
      sym_Real_NEG(SymRef::Undef), sym_Real_MINUS(SymRef::Undef), sym_Real_PLUS(SymRef::Undef),
      sym_Real_TIMES(SymRef::Undef), sym_Real_DIV(SymRef::Undef), sym_Real_EQ(SymRef::Undef),
      sym_Real_LEQ(SymRef::Undef), sym_Real_LT(SymRef::Undef), sym_Real_GEQ(SymRef::Undef), sym_Real_GT(SymRef::Undef),
      sym_Real_ITE(SymRef::Undef), sym_Real_DISTINCT(SymRef::Undef), sort_INT(SRef::Undef), term_Int_ZERO(PTRef::Undef),
      term_Int_ONE(PTRef::Undef), term_Int_MINUSONE(PTRef::Undef), sym_Int_ZERO(SymRef::Undef),
      sym_Int_ONE(SymRef::Undef), sym_Int_NEG(SymRef::Undef), sym_Int_MINUS(SymRef::Undef), sym_Int_PLUS(SymRef::Undef),
      sym_Int_TIMES(SymRef::Undef), sym_Int_DIV(SymRef::Undef), sym_Int_MOD(SymRef::Undef), sym_Int_EQ(SymRef::Undef),
      sym_Int_LEQ(SymRef::Undef), sym_Int_LT(SymRef::Undef), sym_Int_GEQ(SymRef::Undef), sym_Int_GT(SymRef::Undef),
      sym_Int_ITE(SymRef::Undef), sym_Int_DISTINCT(SymRef::Undef) {
    // Numeral symbols are created without a name and their text is produced by this object from
    // the stored value, so the namer is installed before the first numeral is made.
    symStore.setNamer(&numeralNamer);
    // The order below fixes the handles, and with them the term order.
    {
        SSymRef const ssym = sortStore.newSortSymbol(SortSymbol(s_sort_real, 0, SortSymbol::INTERNAL));
        sort_REAL = getSort(ssym, vec<SRef>());
        // The text only supplies a value. Zero of sort Real and zero of sort Int are different
        // terms, because the numeral lookup takes the sort into account.
        term_Real_ZERO = mkConst(sort_REAL, tk_real_zero.c_str());
        sym_Real_ZERO = getSymRef(term_Real_ZERO);
        term_Real_ONE = mkConst(sort_REAL, tk_real_one.c_str());
        sym_Real_ONE = getSymRef(term_Real_ONE);
        term_Real_MINUSONE = mkConst(sort_REAL, (tk_real_minus + tk_real_one).c_str());

        vec<SRef> const s1{sort_REAL};
        vec<SRef> const s2{sort_REAL, sort_REAL};
        // Negation and subtraction share the text "-" and are told apart by their argument sorts:
        // one argument here, two in the next declaration.
        sym_Real_NEG = declareFun(tk_real_neg, sort_REAL, s1, SymConf::NoScoping);
        sym_Real_MINUS = declareFun(tk_real_minus, sort_REAL, s2, SymConf::NoScopingLeftAssoc);
        sym_Real_PLUS = declareFun(tk_real_plus, sort_REAL, s2, SymConf::CommutativeNoScopingLeftAssoc);
        sym_Real_TIMES = declareFun(tk_real_times, sort_REAL, s2, SymConf::CommutativeNoScopingLeftAssoc);
        sym_Real_DIV = declareFun(tk_real_div, sort_REAL, s2, SymConf::NoScopingLeftAssoc);
        // Equality, and below it if-then-else and distinct, are taken from the per-sort tables
        // instead of being declared, so these members name the same symbols that Logic uses for
        // the sort. The sort has to be created first.
        sym_Real_EQ = sortToEquality[sort_REAL];
        sym_Real_LEQ = declareFun(tk_real_leq, boolSort, s2, SymConf::NoScopingChainable);
        sym_Real_LT = declareFun(tk_real_lt, boolSort, s2, SymConf::NoScopingChainable);
        sym_Real_GEQ = declareFun(tk_real_geq, boolSort, s2, SymConf::NoScopingChainable);
        sym_Real_GT = declareFun(tk_real_gt, boolSort, s2, SymConf::NoScopingChainable);
        sym_Real_ITE = sortToIte[sort_REAL];
        sym_Real_DISTINCT = sortToDisequality[sort_REAL];
    }
    {
        SSymRef const ssym = sortStore.newSortSymbol(SortSymbol(s_sort_int, 0, SortSymbol::INTERNAL));
        sort_INT = getSort(ssym, vec<SRef>());
        term_Int_ZERO = mkConst(sort_INT, tk_int_zero.c_str());
        sym_Int_ZERO = getSymRef(term_Int_ZERO);
        term_Int_ONE = mkConst(sort_INT, tk_int_one.c_str());
        sym_Int_ONE = getSymRef(term_Int_ONE);
        term_Int_MINUSONE = mkConst(sort_INT, (tk_int_minus + tk_int_one).c_str());

        vec<SRef> const s1{sort_INT};
        vec<SRef> const s2{sort_INT, sort_INT};
        sym_Int_NEG = declareFun(tk_int_neg, sort_INT, s1, SymConf::NoScoping);
        sym_Int_MINUS = declareFun(tk_int_minus, sort_INT, s2, SymConf::NoScopingLeftAssoc);
        sym_Int_PLUS = declareFun(tk_int_plus, sort_INT, s2, SymConf::CommutativeNoScopingLeftAssoc);
        sym_Int_TIMES = declareFun(tk_int_times, sort_INT, s2, SymConf::CommutativeNoScopingLeftAssoc);
        sym_Int_DIV = declareFun(tk_int_div, sort_INT, s2, SymConf::NoScopingLeftAssoc);
        // Unlike div above, mod is not declared left-associative.
        sym_Int_MOD = declareFun(tk_int_mod, sort_INT, s2, SymConf::NoScoping);
        sym_Int_EQ = sortToEquality[sort_INT];
        sym_Int_LEQ = declareFun(tk_int_leq, boolSort, s2, SymConf::NoScopingChainable);
        sym_Int_LT = declareFun(tk_int_lt, boolSort, s2, SymConf::NoScopingChainable);
        sym_Int_GEQ = declareFun(tk_int_geq, boolSort, s2, SymConf::NoScopingChainable);
        sym_Int_GT = declareFun(tk_int_gt, boolSort, s2, SymConf::NoScopingChainable);
        sym_Int_ITE = sortToIte[sort_INT];
        sym_Int_DISTINCT = sortToDisequality[sort_INT];
    }
}

// The base constructor takes only the Logic part of o, so the arithmetic members can still be read
// from o afterwards. Sort, symbol and term handles are plain copies; they stay meaningful because
// the stores they index move along with them.
ArithLogic::ArithLogic(ArithLogic&& o)
    : Logic(std::move(o)), valueBlocks(std::move(o.valueBlocks)), hasValue(std::move(o.hasValue)),
      sort_REAL(o.sort_REAL), term_Real_ZERO(o.term_Real_ZERO), term_Real_ONE(o.term_Real_ONE),
      term_Real_MINUSONE(o.term_Real_MINUSONE), sym_Real_ZERO(o.sym_Real_ZERO), sym_Real_ONE(o.sym_Real_ONE),
      sym_Real_NEG(o.sym_Real_NEG), sym_Real_MINUS(o.sym_Real_MINUS), sym_Real_PLUS(o.sym_Real_PLUS),
      sym_Real_TIMES(o.sym_Real_TIMES), sym_Real_DIV(o.sym_Real_DIV), sym_Real_EQ(o.sym_Real_EQ),
      sym_Real_LEQ(o.sym_Real_LEQ), sym_Real_LT(o.sym_Real_LT), sym_Real_GEQ(o.sym_Real_GEQ),
      sym_Real_GT(o.sym_Real_GT), sym_Real_ITE(o.sym_Real_ITE), sym_Real_DISTINCT(o.sym_Real_DISTINCT),
      sort_INT(o.sort_INT), term_Int_ZERO(o.term_Int_ZERO), term_Int_ONE(o.term_Int_ONE),
      term_Int_MINUSONE(o.term_Int_MINUSONE), sym_Int_ZERO(o.sym_Int_ZERO), sym_Int_ONE(o.sym_Int_ONE),
      sym_Int_NEG(o.sym_Int_NEG), sym_Int_MINUS(o.sym_Int_MINUS), sym_Int_PLUS(o.sym_Int_PLUS),
      sym_Int_TIMES(o.sym_Int_TIMES), sym_Int_DIV(o.sym_Int_DIV), sym_Int_MOD(o.sym_Int_MOD), sym_Int_EQ(o.sym_Int_EQ),
      sym_Int_LEQ(o.sym_Int_LEQ), sym_Int_LT(o.sym_Int_LT), sym_Int_GEQ(o.sym_Int_GEQ), sym_Int_GT(o.sym_Int_GT),
      sym_Int_ITE(o.sym_Int_ITE), sym_Int_DISTINCT(o.sym_Int_DISTINCT), divModAuxVars(std::move(o.divModAuxVars)),
      divModAuxPairs(std::move(o.divModAuxPairs)), numeralSlots(std::move(o.numeralSlots)),
      numeralCount(o.numeralCount), smallIntegers(std::move(o.smallIntegers)) {
    // The namer is a member of this object, so the store must be given its new address. A pointer
    // kept from o would lead to a namer whose value table is emptied below.
    symStore.setNamer(&numeralNamer);
    // The numerals are found by value alone, so their table moves too.
    o.valueBlocks.clear();
    o.hasValue.clear();
    o.numeralSlots.clear();
    o.smallIntegers.clear();
    // The count has to match the emptied table, since rememberNumeral derives the load factor from
    // it.
    o.numeralCount = 0;
}

ArithLogic::~ArithLogic() = default;

// ---- numerals ----

void ArithLogic::setNumeralValue(SymRef s, FastRational const& v, bool replace) {
    // Values are indexed by symbol id, split into a block number (the high bits) and a position in
    // the block (the low valueBlockBits bits). Adding a block never moves the existing ones, so
    // references handed out by getNumConst survive the creation of further numerals; a single
    // growing array would invalidate them.
    std::size_t const id = getSym(s).getId();
    if (hasValue.size() <= id) {
        std::size_t const blocks = (id >> valueBlockBits) + 1;
        while (valueBlocks.size() < blocks) {
            std::unique_ptr<FastRational[]> block(new FastRational[valueBlockSize]);
            valueBlocks.push_back(std::move(block));
        }
        // Ids of symbols that are not numerals fall into the same range; their zero flag is what
        // lets getNumConst tell them apart.
        hasValue.resize(id + 1, 0);
    }
    // Without replace, a value that is already stored wins and the new one is ignored.
    if (hasValue[id] && !replace) return;
    valueBlocks[id >> valueBlockBits][id & (valueBlockSize - 1)] = v;
    hasValue[id] = 1;
}

namespace {

// The value of a numeral text of the common short forms (an optional "-",
// digits, optionally "." and digits) when it fits the word form; false for
// anything else, which then takes the general path. intOnly refuses ".".
bool shortNumeralValue(const char* text, bool intOnly, FastRational& out) {
    // Traced for "-2.50": digits is 250 and fraction is 2, so den is 100; the gcd 50 reduces this
    // to 5/2 and the result is -5/2. For "0.05" the leading zeros leave digits at 0 but still
    // count as fraction digits, giving 5/100 and then 1/20. A false result does not mean the text
    // is malformed, only that the general path must decide.
    const char* p = text;
    bool const negative = *p == '-';
    if (negative) p++;
    if (!isDigit(*p)) return false;
    uint64_t digits = 0;
    int significant = 0; // digits read after the leading zeros
    int fraction = 0;    // digits after "."
    bool dot = false;
    for (; *p != '\0'; p++) {
        if (*p == '.') {
            if (dot || intOnly) return false;
            dot = true;
            continue;
        }
        if (!isDigit(*p)) return false;
        // Fraction digits are counted before leading zeros are skipped; otherwise "0.05" would be
        // read as 0.5.
        if (dot) fraction++;
        if (digits == 0 && *p == '0') continue;
        // Eighteen decimal digits stay below 10^18 and so cannot overflow the 64-bit accumulator.
        if (++significant > 18) return false;
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    }
    // At most nine fraction digits keep den at 10^9 or less, which fits the 32-bit unsigned
    // denominator passed to FastRational.
    if (fraction > 9) return false;
    uint64_t den = 1;
    for (int i = 0; i < fraction; i++) den *= 10;
    // For zero digits the loop ends with a equal to den, so 0/100 is reduced to 0/1.
    uint64_t a = digits, b = den; // gcd, so that the reduced value is tested
    while (b != 0) {
        uint64_t const r = a % b;
        a = b;
        b = r;
    }
    if (a > 1) {
        digits /= a;
        den /= a;
    }
    // The limit is tested after the reduction, so 3000000000.0 is refused but 1500000000.0 passes,
    // although its unreduced digits are 15000000000. The bound also makes the negation of n free
    // of overflow.
    if (digits > static_cast<uint64_t>(INT32_MAX)) return false;
    int const n = static_cast<int>(digits);
    out = FastRational(negative ? -n : n, static_cast<unsigned>(den));
    return true;
}

} // namespace

PTRef ArithLogic::mkConst(SRef s, const char* text) {
    // Sorts other than Int and Real are left to Logic entirely, including whatever it does with a
    // null text.
    if (s != sort_INT && s != sort_REAL) return Logic::mkConst(s, text);
    if (text == nullptr) throw ApiException("Not parseable as an integer");
    // Most numeral texts are short: their value is read directly, and the
    // canonical name is only written for a numeral that is new.
    FastRational value;
    if (!shortNumeralValue(text, s == sort_INT, value)) {
        std::string name;
        if (s == sort_INT) {
            // One value, one term: a numeral is named by its canonical text,
            // so 007 and 7 (or 00 and 0) are the same numeral.
            name = canonicalIntText(text);
            // An empty name marks a malformed Int text, such as "", "-" or "1.5". The Real branch
            // reports bad texts through the strConvException of normalizeNumeral instead.
            if (name.empty()) throw ApiException("Not parseable as an integer");
        } else {
            name = normalizeNumeral(text);
        }
        value = FastRational(name.c_str(), 10);
    }
    return mkConst(s, value);
}

PTRef ArithLogic::mkConst(SRef s, FastRational const& v) {
    // A numeral made before is found by its value. A new one gets no name
    // until something asks for it (most are never printed, and a value of
    // thousands of limbs is costly to write). Its symbol stays out of the
    // name table: numerals are found by value only, and a script's symbol
    // |5| is not the numeral 5.
    PTRef const known = findNumeral(s, v);
    if (known != PTRef::Undef) return known;
    SymRef const f = symStore.newUnnamedSymb(s, SymConf::Interpreted);
    setNumeralValue(f, v, false); // the name is read from it
    PTRef const t = mkFun(f, vec<PTRef>());
    markConstant(getSym(f).getId());
    // This comes last because it reads the value back through getNumConst and puts the term into
    // the lookup tables. Without it the next request for the same value would create a second
    // term, and equal numerals would no longer have equal handles.
    rememberNumeral(t);
    return t;
}

std::string ArithLogic::NumeralNamer::nameOf(uint32_t id) const {
    assert(id < logic->hasValue.size() && logic->hasValue[id]);
    return logic->valueBlocks[id >> valueBlockBits][id & (valueBlockSize - 1)].get_str();
}

uint32_t ArithLogic::numeralHash(SRef s, FastRational const& v) {
    // The value's own hash keeps numerator and denominator in its low bits;
    // mixed, so that the table's mask sees every bit.
    uint32_t h = v.hash() ^ (s.x * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

int ArithLogic::smallIntegerIndex(SRef s, FastRational const& v) const {
    int32_t n = 0;
    uint32_t d = 0;
    // Only integers n with -smallIntegerBias <= n < smallIntegerBias qualify. An empty table, as
    // left behind in a moved-from logic, makes every value take the hash path.
    if (smallIntegers.empty() || !v.getWord(n, d) || d != 1 || n < -smallIntegerBias || n >= smallIntegerBias)
        return -1;
    if (s != sort_REAL && s != sort_INT) return -1;
    // With B for smallIntegerBias, Real values occupy 0 to 2B-1 and Int values 2B to 4B-1: Real
    // zero is at B, Int zero at 3B. The table therefore needs 4B entries.
    return (s == sort_INT ? 2 * smallIntegerBias : 0) + n + smallIntegerBias;
}

PTRef ArithLogic::findNumeral(SRef s, FastRational const& v) const {
    // Every numeral enters smallIntegers when it qualifies, so its entry
    // answers alone.
    int const small = smallIntegerIndex(s, v);
    // An entry may be Undef, which means that this small numeral has not been made yet; the hash
    // table is not asked.
    if (small >= 0) return smallIntegers[static_cast<std::size_t>(small)];
    if (numeralSlots.empty()) return PTRef::Undef;
    uint32_t const h = numeralHash(s, v);
    int32_t n = 0;
    uint32_t d = 0;
    bool const word = v.getWord(n, d);
    // The table size starts at 1024 and only doubles, so size minus one works as a bit mask.
    // Probing is linear and ends because rememberNumeral keeps at least a quarter of the slots
    // empty.
    uint32_t const mask = static_cast<uint32_t>(numeralSlots.size()) - 1;
    for (uint32_t i = h & mask;; i = (i + 1) & mask) {
        NumeralSlot const& slot = numeralSlots[i];
        if (slot.term == PTRef::Undef) return PTRef::Undef;
        // The sort is not compared separately. Each mixing step in numeralHash is reversible and
        // the sort enters through an odd multiplier, so one value under two different sorts has
        // two different hashes. Changing the mixing to something that can merge inputs would
        // require a sort test here.
        if (slot.hash != h) continue;
        // A denominator of 0 in a slot marks a value too large for the word form, which is
        // compared through its stored FastRational. Word values are compared from the slot alone,
        // without touching the term or its value block.
        if (slot.den != 0 ? word && slot.num == n && slot.den == d : !word && getNumConst(slot.term) == v)
            return slot.term;
    }
}

void ArithLogic::insertNumeralSlot(NumeralSlot const& slot) {
    uint32_t const mask = static_cast<uint32_t>(numeralSlots.size()) - 1;
    uint32_t i = slot.hash & mask;
    while (numeralSlots[i].term != PTRef::Undef) {
        // Inserting a term that is already in the table changes nothing, and numeralCount is not
        // raised.
        if (numeralSlots[i].term == slot.term) return;
        i = (i + 1) & mask;
    }
    numeralSlots[i] = slot;
    numeralCount++;
}

void ArithLogic::rememberNumeral(PTRef t) {
    // Growth keeps the table at most three quarters full, counting the entry about to be added.
    // With 1024 slots the 768th numeral still fits (4 * 768 = 3072 = 3 * 1024), and the 769th
    // doubles the table to 2048.
    if (4 * (numeralCount + 1) > 3 * numeralSlots.size()) {
        std::size_t const n = numeralSlots.empty() ? 1024 : 2 * numeralSlots.size();
        std::vector<NumeralSlot> old;
        // Reserving first fixes the address, so the memory that receives the advice is the memory
        // that assign then fills.
        old.reserve(n);
        adviseHugePages(old.data(), n * sizeof(NumeralSlot)); // probed at random: before the first touch
        old.assign(n, NumeralSlot{0, PTRef::Undef, 0, 0});
        old.swap(numeralSlots);
        // Reset because insertNumeralSlot counts every entry again. The stored hashes are reused,
        // so rehashing does not read the values.
        numeralCount = 0;
        for (NumeralSlot const& slot : old)
            if (slot.term != PTRef::Undef) insertNumeralSlot(slot);
    }
    FastRational const& v = getNumConst(t);
    NumeralSlot slot{numeralHash(getSortRef(t), v), t, 0, 0};
    // Big values are marked with denominator 0, the case that findNumeral tests for.
    if (!v.getWord(slot.num, slot.den)) slot.den = 0;
    insertNumeralSlot(slot);
    int const small = smallIntegerIndex(getSortRef(t), v);
    if (small >= 0) smallIntegers[static_cast<std::size_t>(small)] = t;
}

namespace {

// An optional "-" and then only digits ("-" alone counts, "" does not).
bool isIntLike(const char* text) {
    if (*text == '\0') return false;
    const char* p = text + (*text == '-' ? 1 : 0);
    for (; *p != '\0'; p++)
        if (!isDigit(*p)) return false;
    return true;
}

// digits ("." digits)? or "." digits, at p; advances p past what it read.
bool readDecimal(const char*& p) {
    // On failure p is left where it was. A point without digits after it is not consumed: "5."
    // stops at the point, which isRealLike then rejects, while "." alone fails here.
    const char* q = p;
    bool intDigits = false;
    while (isDigit(*q)) {
        q++;
        intDigits = true;
    }
    if (*q == '.') {
        const char* r = q + 1;
        bool frac = false;
        while (isDigit(*r)) {
            r++;
            frac = true;
        }
        if (!frac) {
            if (!intDigits) return false;
            p = q;
            return true;
        }
        p = r;
        return true;
    }
    if (!intDigits) return false;
    p = q;
    return true;
}

// An optional "-", a decimal, then optionally "/" and a decimal.
bool isRealLike(const char* text) {
    const char* p = text + (*text == '-' ? 1 : 0);
    if (!readDecimal(p)) return false;
    if (*p == '\0') return true;
    if (*p != '/') return false;
    p++;
    // After "/": digits, or any number of digits, "." and digits.
    if (!readDecimal(p)) return false;
    return *p == '\0';
}

} // namespace

PTRef ArithLogic::mkConst(const char* text) {
    if (text == nullptr) throw ApiException("Expected a numeral text, got none");
    LogicProperty const& row = this->row();
    bool const intLike = isIntLike(text);
    bool const realLike = isRealLike(text);
    const char* const rest = text + (*text == '-' ? 1 : 0);
    // In an integer-only logic this rejects both "1.5" and "abc". Only the empty text gets past it
    // without being integer-like, and that goes to Logic. "-" counts as integer-like here and is
    // refused later, when its value is read.
    bool const notInt = *rest != '\0' && !intLike;
    if (row.hasIntegers && !row.hasReals) {
        if (notInt) throw ApiException("Expected integral constant");
        if (intLike) return mkConst(sort_INT, text);
        return Logic::mkConst(text);
    }
    if (row.hasReals && !row.hasIntegers) {
        // Without integers, "5" becomes the Real numeral 5. In a logic with both sorts the tests
        // below run in the other order of preference: "5" is an Int, while "5.0" and "1/2" are
        // Real.
        if (realLike) return mkConst(sort_REAL, text);
        throw ApiException("Expected real constant");
    }
    if (intLike) return mkConst(sort_INT, text);
    if (realLike) return mkConst(sort_REAL, text);
    return Logic::mkConst(text);
}

PTRef ArithLogic::mkIntConst(FastRational const& v) {
    // The constructor creates both sorts whatever the logic type, so this test is what keeps Int
    // numerals out of a logic without integers. mkConst with an explicit sort does not make it.
    if (!hasIntegers()) throw ApiException("Create Int constant in non-integral logic");
    return mkConst(sort_INT, v);
}

PTRef ArithLogic::mkRealConst(FastRational const& v) {
    if (!hasReals()) throw ApiException("Create Real constant in non-real logic");
    return mkConst(sort_REAL, v);
}

PTRef ArithLogic::mkIntVar(const char* name) {
    if (!hasIntegers()) throw ApiException("Create Int var in non-integral logic");
    return mkVar(sort_INT, name, false);
}

PTRef ArithLogic::mkRealVar(const char* name) {
    if (!hasReals()) throw ApiException("Create Real var in non-real logic");
    return mkVar(sort_REAL, name, false);
}

FastRational const& ArithLogic::getNumConst(PTRef t) const {
    checkTerm(t, "getNumConst");
    std::size_t const id = getSym(getSymRef(t)).getId();
    // An id past the end of hasValue belongs to a symbol made after the last numeral, so both
    // tests are needed before the block is read.
    if (id >= hasValue.size() || !hasValue[id])
        throw InternalException("getNumConst called on a term that is not a numeral");
    return valueBlocks[id >> valueBlockBits][id & (valueBlockSize - 1)];
}

// ---- overridden queries ----

const char* ArithLogic::getDefaultValue(PTRef t) const {
    checkTerm(t, "getDefaultValue");
    if (yieldsSortInt(t)) return tk_val_int_default.c_str();
    if (yieldsSortReal(t)) return tk_val_real_default.c_str();
    return Logic::getDefaultValue(t);
}

PTRef ArithLogic::getDefaultValuePTRef(SRef s) const {
    if (s == sort_INT) return term_Int_ZERO;
    if (s == sort_REAL) return term_Real_ZERO;
    return Logic::getDefaultValuePTRef(s);
}

bool ArithLogic::isUFEquality(PTRef t) const {
    SymRef const f = getSymRef(t);
    // Equalities over Int or Real are not left to the uninterpreted functions; isAtom below claims
    // the same ones as arithmetic atoms. The argument count is tested first because the sort of
    // argument 0 is read.
    if (isEquality(f) && getSym(f).nargs() > 0 && isSortNum(getSym(f)[0])) return false;
    return Logic::isUFEquality(t);
}

bool ArithLogic::isBuiltinSort(SRef s) const { return isSortNum(s) || Logic::isBuiltinSort(s); }

bool ArithLogic::isBuiltinSortSym(SSymRef ssr) const {
    return ssr == sortStore[sort_INT].getSymRef() || ssr == sortStore[sort_REAL].getSymRef() ||
           Logic::isBuiltinSortSym(ssr);
}

bool ArithLogic::isBuiltinConstant(SymRef f) const { return isNumConst(f) || Logic::isBuiltinConstant(f); }

bool ArithLogic::isBuiltinFunction(SymRef f) const { return getSym(f).isInterpreted() || Logic::isBuiltinFunction(f); }

vec<PTRef> ArithLogic::getNestedBoolRoots(PTRef) const { return vec<PTRef>(); }

bool ArithLogic::isAtom(PTRef t) const {
    SymRef const f = getSymRef(t);
    if (isEquality(f) && getSym(f).nargs() > 0 && isSortNum(getSym(f)[0])) return true;
    if (isLt(f) || isGt(f) || isLeq(f) || isGeq(f)) return true;
    return Logic::isAtom(t);
}

void ArithLogic::termSort(vec<PTRef>& args) const {
    // LessThan_deepPTRef is a strict total order on different terms, so any
    // sorting procedure gives the one result; the keys are read once, and
    // arguments that are already in order (those of a canonical sum) cost
    // one pass.
    int const n = args.size();
    if (n < 2) return;
    if (n == 2) {
        if (sumKey(args[1]) < sumKey(args[0])) std::swap(args[0], args[1]);
        return;
    }
    std::vector<std::pair<uint64_t, PTRef>>& keyed = sortScratch;
    keyed.clear();
    bool ordered = true;
    for (PTRef t : args) {
        uint64_t const k = sumKey(t);
        // The strict comparison runs against the previous key only, which is enough to tell
        // whether the whole sequence is in order.
        if (!keyed.empty() && k < keyed.back().first) ordered = false;
        keyed.emplace_back(k, t);
    }
    if (ordered) return;
    sortByKey(keyed, sortMerged);
    for (int i = 0; i < n; i++) args[i] = keyed[static_cast<std::size_t>(i)].second;
}

// ---- classification and term shape ----

bool ArithLogic::isNumVarLike(SymRef f) const {
    // Whatever has a numeric sort and is not a sum, product or numeral counts as a variable here.
    // Terms such as (div x 2), an if-then-else or a function application are therefore opaque
    // units for the linearity tests.
    return yieldsSortNum(f) && !isPlus(f) && !isTimes(f) && !isNumConst(f);
}

bool ArithLogic::isLinearFactor(PTRef t) const {
    // Accepted are 3, x, and (* 3 x) in either argument order. (* x y) is refused for lack of a
    // numeral, and (* 3 (+ x y)) because a sum is not variable-like.
    if (isNumConst(t) || isNumVarLike(t)) return true;
    if (!isTimes(t)) return false;
    Pterm const& p = getPterm(t);
    if (p.size() != 2) return false;
    return (isNumConst(p[0]) && isNumVarLike(p[1])) || (isNumConst(p[1]) && isNumVarLike(p[0]));
}

bool ArithLogic::isLinearTerm(PTRef t) const {
    if (isLinearFactor(t)) return true;
    if (!isPlus(t)) return false;
    // Only one level of sum is accepted: (+ (* 3 x) y 5) is linear, but a sum nested as an
    // argument fails isLinearFactor.
    for (PTRef a : getPterm(t))
        if (!isLinearFactor(a)) return false;
    return true;
}

std::pair<PTRef, PTRef> ArithLogic::splitTermToVarAndConst(PTRef t) const {
    if (isTimes(t)) {
        Pterm const& p = getPterm(t);
        // The numeral may be at either position, so (* 3 x) and (* x 3) both give the pair x and
        // 3. For a product without a numeral the two factors come back in stored order, and the
        // second one is then no constant.
        if (isConstant(p[0])) return {p[1], p[0]};
        return {p[0], p[1]};
    }
    if (isNumVarLike(t)) return {t, getOneForSort(getSortRef(t))};
    // Numerals and sums have no variable part, so callers must expect Undef as the first
    // component.
    return {PTRef::Undef, t};
}

bool ArithLogic::isOrderedProduct(PTRef t) const {
    if (!isTimes(t)) return false;
    Pterm const& p = getPterm(t);
    // The strict comparison of handles excludes a square such as (* x x), and nested products are
    // excluded as well. A numeral factor is not ruled out by this test.
    return p.size() == 2 && p[0].x < p[1].x && !isTimes(p[0]) && !isTimes(p[1]);
}

std::pair<FastRational, vec<PTRef>> ArithLogic::getConstantAndFactors(PTRef t) const {
    // The constant is overwritten, not summed up, so the arguments may contain at most one
    // numeral. It stays 0 when there is none. For (+ (* 2 y) 5 x) with x made before y, the result
    // is 5 and the factors x, (* 2 y).
    FastRational constant(0);
    vec<PTRef> factors;
    for (PTRef a : getPterm(t)) {
        if (isConstant(a))
            constant = getNumConst(a);
        else
            factors.push(a);
    }
    termSort(factors);
    return {std::move(constant), std::move(factors)};
}

PTRef LessThan_deepPTRef::getVarIdFromProduct(PTRef t) const { return l.splitTermToVarAndConst(t).first; }

bool LessThan_deepPTRef::operator()(PTRef a, PTRef b) const {
    // A product is ordered by its variable, which places it next to that variable. If x, y and (*
    // 3 x) have the handles 10, 12 and 15, the order is x, (* 3 x), y, since the first two share
    // the key 10.
    PTRef const ka = l.isTimes(a) ? getVarIdFromProduct(a) : a;
    PTRef const kb = l.isTimes(b) ? getVarIdFromProduct(b) : b;
    if (ka.x != kb.x) return ka.x < kb.x;
    // Equal keys still need one order, or one multiset of arguments could be
    // stored in two orders and hash-consed to two terms.
    return a.x < b.x;
}

} // namespace tallisk

// ---- auxiliary variables of the div/mod rewriting ----

namespace tallisk {

namespace {

// Replaces each registered div/mod auxiliary variable by its div or mod term.
class AuxSymbolMatcherConfig : public DefaultRewriterConfig {
    ArithLogic& logic;

public:
    explicit AuxSymbolMatcherConfig(ArithLogic& logic) : logic(logic) {}

    PTRef rewrite(PTRef t) override {
        if (!logic.isVar(t)) return t;
        PTRef const original = logic.getDivModTermForAuxVar(t);
        return original == PTRef::Undef ? t : original;
    }
};

} // namespace

void ArithLogic::registerDivModAuxVars(PTRef dividend, PTRef divisor, PTRef divVar, PTRef modVar) {
    auto isIntVar = [this](PTRef v) { return v != PTRef::Undef && isVar(v) && getSortRef(v) == sort_INT; };
    // All checks come before the first insertion, so a refused registration leaves both tables as
    // they were.
    if (!isIntVar(divVar) || !isIntVar(modVar) || divVar == modVar)
        throw ApiException("Auxiliary div/mod variables must be two distinct Int variables");
    if (dividend == PTRef::Undef || getSortRef(dividend) != sort_INT)
        throw ApiException("Auxiliary div/mod variables need an Int dividend");
    if (divisor == PTRef::Undef || !isNumConst(divisor) || getNumConst(divisor).isZero() ||
        !getNumConst(divisor).isInteger())
        throw ApiException("Auxiliary div/mod variables need a non-zero integral numeral divisor");
    // Every subterm of the dividend is older than the dividend, so a variable
    // made after it cannot occur in it; removeAuxVars relies on this to end.
    if (divVar.x <= dividend.x || modVar.x <= dividend.x)
        throw ApiException("Auxiliary div/mod variables must be made after their dividend");
    DivModOperands const operands{dividend, divisor};
    for (auto [v, isDiv] : {std::pair{divVar, true}, std::pair{modVar, false}}) {
        // Registering a variable again for the same operands and the same role is accepted and
        // changes nothing in divModAuxVars.
        if (!divModAuxVars.has(v)) continue;
        DivModAuxVar const& known = divModAuxVars[v];
        if (!(known.operands == operands) || known.isDiv != isDiv)
            throw ApiException("Auxiliary div/mod variable " + pp(v) + " already stands for another term");
    }
    if (!divModAuxVars.has(divVar)) divModAuxVars.insert(divVar, DivModAuxVar{operands, true});
    if (!divModAuxVars.has(modVar)) divModAuxVars.insert(modVar, DivModAuxVar{operands, false});
    // A later pair for the same operands replaces the earlier one in the forward lookup, while the
    // earlier variables remain in divModAuxVars and can still be turned back into their terms.
    if (divModAuxPairs.has(operands))
        divModAuxPairs[operands] = DivModAuxVars{divVar, modVar};
    else
        divModAuxPairs.insert(operands, DivModAuxVars{divVar, modVar});
}

DivModAuxVars ArithLogic::getDivModAuxVarsFor(PTRef dividend, PTRef divisor) const {
    DivModOperands const operands{dividend, divisor};
    // Operands that were never registered give a pair of Undef handles, not an exception.
    return divModAuxPairs.has(operands) ? divModAuxPairs[operands] : DivModAuxVars{PTRef::Undef, PTRef::Undef};
}

std::optional<DivModAuxVar> ArithLogic::getDivModForAuxVar(PTRef var) const {
    if (!divModAuxVars.has(var)) return std::nullopt;
    return divModAuxVars[var];
}

// The term is built again from the stored operands, which may create new terms; this is why the
// method is not const, unlike the lookups above.
PTRef ArithLogic::getDivModTermForAuxVar(PTRef var) {
    std::optional<DivModAuxVar> const aux = getDivModForAuxVar(var);
    if (!aux) return PTRef::Undef;
    PTRef const x = aux->operands.dividend;
    PTRef const y = aux->operands.divisor;
    return aux->isDiv ? mkIntDiv(x, y) : mkMod(x, y);
}

PTRef ArithLogic::removeAuxVars(PTRef term) {
    checkTerm(term, "removeAuxVars");
    AuxSymbolMatcherConfig config(*this);
    Rewriter<AuxSymbolMatcherConfig> rewriter(*this, config);
    // The dividend of a nested div or mod is the variable of the inner one,
    // and a replacement is not walked again: repeat until nothing changes.
    // Each round replaces variables by terms over strictly older ones, so
    // this ends.
    PTRef current = term;
    // If d1 stands for (div x 2) and d2 for (div d1 3), the first round turns d2 into (div d1 3),
    // the second replaces d1 inside it, and the third changes nothing and ends the loop.
    for (PTRef next = rewriter.rewrite(current); next != current; next = rewriter.rewrite(current)) current = next;
    // The base step runs last, so it also sees what the div and mod terms put back above contain.
    return Logic::removeAuxVars(current);
}

} // namespace tallisk
