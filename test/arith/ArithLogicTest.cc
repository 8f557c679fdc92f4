// The arithmetic logic: sorts, numerals, folding constructors, canonical
// shapes and printing.
#include "arith/ArithLogic.h"

#include "foundation/Exceptions.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Runs f and returns the message of the exception E it throws. When nothing is thrown the marker
// text comes back, which matches no expected message. An exception of another type is not caught
// here and fails the calling test. E is a parameter because strConvException is not a
// std::exception.
template <class E> std::string messageOf(std::function<void()> const& f) {
    try {
        f();
    } catch (E const& e) {
        return e.what();
    }
    return "<no exception>";
}

std::string apiMessage(std::function<void()> const& f) { return messageOf<ApiException>(f); }

FastRational Q(const char* s) { return FastRational(s, 10); }

// ---- construction and fixed vocabulary ----

TEST(ArithLogicConstruction, FixedTermsAndSymbols) {
    ArithLogic l(QF_AUFLIRA);
    PTRef const fixed[] = {l.getTerm_RealZero(), l.getTerm_RealOne(), l.getTerm_RealMinusOne(),
                           l.getTerm_IntZero(),  l.getTerm_IntOne(),  l.getTerm_IntMinusOne()};
    const char* names[] = {"0", "1", "-1", "0", "1", "-1"};
    int const values[] = {0, 1, -1, 0, 1, -1};
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(l.getSymName(l.getSymRef(fixed[i])), names[i]);
        EXPECT_EQ(l.getNumConst(fixed[i]), FastRational(values[i]));
        EXPECT_TRUE(l.isNumConst(fixed[i]));
        EXPECT_EQ(l.getSortRef(fixed[i]), i < 3 ? l.getSort_real() : l.getSort_int());
        // Names repeat between the sorts, such as Int 0 and Real 0, so the six references are
        // compared pairwise to show that the sort is part of a numeral's identity.
        for (int j = 0; j < i; j++) EXPECT_NE(fixed[i], fixed[j]);
    }
    // The Real group is made first.
    EXPECT_LT(l.getTerm_RealZero().x, l.getTerm_IntZero().x);
    EXPECT_EQ(l.printSort(l.getSort_int()), "Int");
    EXPECT_EQ(l.printSort(l.getSort_real()), "Real");
    EXPECT_EQ(l.getZeroForSort(l.getSort_int()), l.getTerm_IntZero());
    EXPECT_EQ(l.getMinusOneForSort(l.getSort_real()), l.getTerm_RealMinusOne());
    EXPECT_EQ(l.getOneForSort(l.getSort_bool()), l.getTerm_RealOne()); // any other sort answers Real
    EXPECT_NE(l.getPlusForSort(l.getSort_int()), l.getPlusForSort(l.getSort_real()));
    EXPECT_STREQ(l.getSymName(l.getMinusForSort(l.getSort_int())), "-");
    // The minus symbol is declared with two arguments, although mkMinus also accepts one argument
    // or three, as the folding tests show.
    EXPECT_EQ(l.getSym(l.getMinusForSort(l.getSort_int())).nargs(), 2);
    EXPECT_EQ(ArithLogic::e_nonlinear_term, "Logic does not support nonlinear terms");
}

TEST(ArithLogicConstruction, OverriddenQueries) {
    ArithLogic l(QF_LIA);
    PTRef const x = l.mkIntVar("x");
    PTRef const y = l.mkIntVar("y");
    EXPECT_STREQ(l.getDefaultValue(x), "0");
    EXPECT_STREQ(l.getDefaultValue(l.mkConst(l.getSort_real(), "1/2")), "0.0")
        << "both sorts exist in every logic object";
    EXPECT_STREQ(l.getDefaultValue(l.getTerm_true()), "true");
    EXPECT_EQ(l.getDefaultValuePTRef(l.getSort_int()), l.getTerm_IntZero());
    EXPECT_EQ(l.getDefaultValuePTRef(l.getSort_real()), l.getTerm_RealZero());
    EXPECT_TRUE(l.isBuiltinSort(l.getSort_int()));
    EXPECT_TRUE(l.isBuiltinSort(l.getSort_bool()));
    EXPECT_TRUE(l.isBuiltinConstant(l.getSymRef(l.mkConst(l.getSort_int(), "12"))));
    EXPECT_FALSE(l.isBuiltinConstant(l.getSymRef(x)));
    EXPECT_TRUE(l.isBuiltinFunction(l.getPlusForSort(l.getSort_int())));
    EXPECT_FALSE(l.isBuiltinFunction(l.getSymRef(x)));
    PTRef const leq = l.mkLeq(x, y);
    EXPECT_TRUE(l.isAtom(leq));
    EXPECT_TRUE(l.isAtom(l.mkFun(l.getSymRef(leq), vec<PTRef>{x, y}))) << "any <= application";
    // The qualified call runs the base class's version, so x = y is built without the arithmetic
    // logic's own handling of equalities. The result must still count as an arithmetic atom and
    // not as an uninterpreted equality.
    PTRef const raw = l.Logic::mkBinaryEq(x, y);
    EXPECT_TRUE(l.isAtom(raw));
    EXPECT_FALSE(l.isUFEquality(raw));
    EXPECT_EQ(l.getNestedBoolRoots(raw).size(), 0);
    EXPECT_TRUE(l.isNumVarLike(x));
    EXPECT_FALSE(l.isNumVarLike(l.getTerm_IntOne()));
    // 3x is a variable with a coefficient, so it is not variable-like. The div term below is,
    // because linear arithmetic treats it as one opaque unknown.
    EXPECT_FALSE(l.isNumVarLike(l.mkTimes(x, l.mkConst(l.getSort_int(), "3"))));
    EXPECT_TRUE(l.isNumVarLike(l.mkIntDiv(x, l.mkConst(l.getSort_int(), "3"))));
}

TEST(ArithLogicConstruction, MoveKeepsNumerals) {
    ArithLogic a(QF_LRA);
    PTRef const half = a.mkConst(a.getSort_real(), "1/2");
    // A PTRef is an index into the term store, not a pointer into the object, so half keeps its
    // meaning in b once the store has moved there.
    ArithLogic b(std::move(a));
    EXPECT_EQ(b.getNumConst(half), FastRational(1, 2));
    // The lookup table has to move along with the values. Without it this call would make a second
    // term for 1/2.
    EXPECT_EQ(b.mkConst(b.getSort_real(), FastRational(1, 2)), half);
    EXPECT_EQ(b.getNumConst(b.getTerm_RealMinusOne()), FastRational(-1));
}

// A numeral's name is written only when asked for; it is the canonical text
// of its value wherever the logic has moved, also into a plain Logic.
TEST(ArithLogicConstruction, NumeralNamesSurviveMoves) {
    FastRational const big = FastRational("-123456789012345678901234567890123", 10) / FastRational(7);
    ArithLogic a(QF_LIRA);
    PTRef const asked = a.mkConst(a.getSort_real(), FastRational(-3, 4));
    // Asking here writes this name before the move. The names of p and q are first asked for after
    // one or two moves, so both the written and the unwritten case are covered.
    EXPECT_STREQ(a.getSymName(a.getSymRef(asked)), "-3/4");
    PTRef const p = a.mkConst(a.getSort_real(), big);
    PTRef const q = a.mkConst(a.getSort_int(), FastRational(-7));
    ArithLogic b(std::move(a));
    EXPECT_STREQ(b.getSymName(b.getSymRef(asked)), "-3/4");
    EXPECT_EQ(b.getSymName(b.getSymRef(p)), big.get_str());
    PTRef const r = b.mkConst(b.getSort_int(), FastRational(1) / FastRational(3)); // unchecked integrality
    PTRef const s = b.mkConst(b.getSort_real(), FastRational(1000000007));
    EXPECT_STREQ(b.getSymName(b.getSymRef(s)), "1000000007");
    // Moves into the base class, where no arithmetic part is left. The values needed to write q, r
    // and s for the first time must therefore be reachable from the plain Logic.
    Logic c(std::move(b));
    EXPECT_STREQ(c.getSymName(c.getSymRef(q)), "-7");
    EXPECT_STREQ(c.getSymName(c.getSymRef(r)), "1/3");
    EXPECT_STREQ(c.getSymName(c.getSymRef(s)), "1000000007");
    EXPECT_EQ(c.getSymName(c.getSymRef(p)), big.get_str());
    // Ordinary symbols, whose names are not made from a value, must still be readable after the
    // same moves.
    EXPECT_STREQ(c.getSymName(c.getSymRef(c.getTerm_true())), "true");
}

// ---- numeral texts ----

TEST(NormalizeNumeral, Table) {
    struct Row {
        const char* in;
        const char* out;
    } const rows[] = {
        {"3", "3"},
        {"03.50", "7/2"},
        {"-0.25", "-1/4"},
        {"10/4", "5/2"},
        {"-6/3", "-2"},
        {"010/4", "5/2"},
        {"0", "0"},
        {"-0.00", "0"},
        {"", "0"},
        {"-", "0"},
        {".", "0"},
        {".5", "1/2"},
        {"5.", "5"},
        {"-5.", "-5"},
        {"000", "0"},
        {"0/7", "0"},
        {"-0/7", "0"},
        {"1.000", "1"},
        {"-1", "-1"},
        {"2.50", "5/2"},
        {"00012", "12"},
        {"7/1", "7"},
        {"-14/21", "-2/3"},
        {"0.1", "1/10"},
        {"1234567890123", "1234567890123"},
        {"123456789012345678901234567890/3", "41152263004115226300411522630"},
        {"1/123456789012345678901234567890", "1/123456789012345678901234567890"},
    };
    // A decimal is read as digits over a power of ten and then reduced: 03.50 is 350/100, which
    // gives 7/2. Texts without a digit, such as the lone sign or the lone point, count as 0, and a
    // zero never keeps its sign.
    for (Row const& r : rows) EXPECT_EQ(normalizeNumeral(r.in), r.out) << r.in;
}

TEST(NormalizeNumeral, Errors) {
    struct Row {
        const char* in;
        const char* named; // the body named in the message
    } const rows[] = {
        {"1e5", "1e5"}, {"1.2.3", "1.2.3"}, {"1.5/2", "1.5/2"}, {"--1", "-1"}, {"-x", "x"},  {"1/0", "1/0"},
        {"1/", "1/"},   {"/2", "/2"},       {"1/2/3", "1/2/3"}, {" 1", " 1"},  {"+1", "+1"}, {"1/00", "1/00"},
    };
    // One leading minus is taken off before the rest is judged, and the message names only that
    // rest: --1 is reported as -1 and -x as x. A plus sign or a blank is not taken off, so +1 is
    // reported whole.
    for (Row const& r : rows) {
        std::string const got = messageOf<strConvException>([&] { normalizeNumeral(r.in); });
        EXPECT_EQ(got, std::string("Error converting string to rational.  ") + r.named + " is not a legal rational")
            << r.in;
    }
}

// strConvException does not derive from std::exception, so the inner handler lets it pass. Code
// that must survive a malformed numeral needs a handler for this type as well.
TEST(NormalizeNumeral, ExceptionEscapesStdHandlers) {
    bool escaped = false;
    try {
        try {
            normalizeNumeral("abc");
        } catch (std::exception const&) {
            FAIL() << "a std::exception handler caught it";
        }
    } catch (strConvException const& e) {
        escaped = true;
        EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
        // The message must survive a copy, since a thrown object may be copied while it is being
        // handled.
        strConvException copy(e);
        EXPECT_STREQ(copy.what(), e.what());
    }
    EXPECT_TRUE(escaped);
}

// ---- numerals ----

TEST(ArithNumerals, RealTextsAndValuesMeet) {
    ArithLogic l(QF_LRA);
    SRef const R = l.getSort_real();
    // The first spelling makes the term. The decimal, the fraction, the unreduced fraction and the
    // value that follow must all find it again.
    PTRef const half = l.mkConst(R, "0.50");
    EXPECT_EQ(l.mkConst(R, "1/2"), half);
    EXPECT_EQ(l.mkConst(R, FastRational(1, 2)), half);
    EXPECT_EQ(l.mkConst(R, "2/4"), half);
    EXPECT_STREQ(l.getSymName(l.getSymRef(half)), "1/2");
    // The Real reader takes texts without digits as zero. The Int reader is stricter and refuses
    // the empty text and the lone sign.
    for (const char* zero : {"", "-", ".", "-0.0", "0.0", "000"})
        EXPECT_EQ(l.mkConst(R, zero), l.getTerm_RealZero()) << zero;
    EXPECT_EQ(l.mkConst(R, "1.0"), l.getTerm_RealOne());
    EXPECT_EQ(l.mkConst(R, "-1"), l.getTerm_RealMinusOne());
    EXPECT_EQ(messageOf<strConvException>([&] { l.mkConst(R, "-x"); }),
              "Error converting string to rational.  x is not a legal rational");
    EXPECT_EQ(messageOf<strConvException>([&] { l.mkConst(R, "1/0"); }),
              "Error converting string to rational.  1/0 is not a legal rational");
}

// Short texts are read without the rational parser; at the edges of that
// path (digit counts, 32-bit values) both paths give one term per value,
// named by its canonical text.
TEST(ArithNumerals, ShortAndLongTextsMeet) {
    ArithLogic l(QF_LRA);
    SRef const R = l.getSort_real();
    // The pairs sit on either side of a limit: nine and ten decimals, eighteen and nineteen
    // digits, and the largest and smallest 32-bit integers with their neighbours outside the
    // range.
    for (const char* text :
         {"0.5", "5.", "00.50", "-0.05", "0.000000001", "0.0000000001", "-0.0000000001", "123456789012345678",
          "1234567890123456789", "0.123456789012345678", "2147483647", "2147483648", "-2147483648", "-2147483649",
          "4294967296.5", "99.999", ".5", "1/3", "-7/21"}) {
        // The normalised name serves as the reference. The original text, the value and the
        // canonical text must all lead to one term carrying exactly this name.
        std::string const name = normalizeNumeral(text);
        PTRef const t = l.mkConst(R, text);
        EXPECT_STREQ(l.getSymName(l.getSymRef(t)), name.c_str()) << text;
        EXPECT_EQ(l.getNumConst(t), FastRational(name.c_str())) << text;
        EXPECT_EQ(l.mkConst(R, FastRational(name.c_str())), t) << text;
        EXPECT_EQ(l.mkConst(R, name.c_str()), t) << text;
    }
    // Values fixed by hand, not by the normaliser both paths share.
    EXPECT_EQ(l.getNumConst(l.mkConst(R, "00.50")), FastRational(1, 2));
    EXPECT_EQ(l.getNumConst(l.mkConst(R, "-2147483649")), FastRational("-2147483649"));
    EXPECT_EQ(l.getNumConst(l.mkConst(R, "0.0000000001")), FastRational("1/10000000000"));
    EXPECT_EQ(l.getNumConst(l.mkConst(R, "-7/21")), FastRational(-1, 3));
}

// The same value and sort is always one term: 007 and 7, 00 and 0, -0 and 0.
TEST(ArithNumerals, IntTextsAreCanonical) {
    ArithLogic l(QF_LIA);
    SRef const I = l.getSort_int();
    struct Row {
        const char* text;
        const char* name;
    } const rows[] = {{"007", "7"},
                      {"7", "7"},
                      {"00", "0"},
                      {"-0", "0"},
                      {"-000", "0"},
                      {"-007", "-7"},
                      {"0", "0"},
                      {"1", "1"},
                      {"-1", "-1"},
                      {"0001", "1"},
                      {"123456789012345678901234567890", "123456789012345678901234567890"}};
    for (Row const& r : rows) {
        // Leading zeros and the sign of zero are dropped before the lookup, so 007 finds the term
        // of 7 and -000 the term of 0. Each row is checked by name, by reference and by value.
        PTRef const t = l.mkConst(I, r.text);
        EXPECT_STREQ(l.getSymName(l.getSymRef(t)), r.name) << r.text;
        EXPECT_EQ(t, l.mkConst(I, Q(r.name))) << r.text;
        EXPECT_EQ(l.getNumConst(t), Q(r.name)) << r.text;
    }
    EXPECT_EQ(l.mkConst(I, "00"), l.getTerm_IntZero());
    EXPECT_EQ(l.mkConst(I, "-0001"), l.getTerm_IntMinusOne());
    // An Int text is an optional minus followed by digits and nothing else, so a fraction, a
    // decimal point, a blank at either end or a plus sign is refused with one common message.
    for (const char* bad : {"", "-", "1.5", "x", "1/2", "--1", " 1", "+1", "1 "})
        EXPECT_EQ(apiMessage([&] { l.mkConst(I, bad); }), "Not parseable as an integer") << bad;
}

// With non-canonical spellings merged, a zero coefficient or divisor is
// always recognised.
TEST(ArithNumerals, SpelledZeroIsZero) {
    ArithLogic l(QF_LIA);
    SRef const I = l.getSort_int();
    PTRef const x = l.mkIntVar("x");
    PTRef const zero = l.mkConst(I, "00");
    EXPECT_EQ(l.mkTimes(zero, x), l.getTerm_IntZero());
    EXPECT_EQ(l.mkPlus(x, zero), x);
    // Folding works in two steps here: 0 * x becomes the zero term, and 0 <= 0 then becomes true.
    EXPECT_EQ(l.mkLeq(l.getTerm_IntZero(), l.mkTimes(zero, x)), l.getTerm_true());
    // The divisor was spelled 00. It is caught only because it is the same term as 0; kept as a
    // numeral of its own it could slip through as a non-zero divisor.
    EXPECT_THROW(l.mkIntDiv(x, zero), ArithDivisionByZeroException);
    EXPECT_THROW(l.mkMod(x, l.mkConst(I, "-0")), ArithDivisionByZeroException);
    EXPECT_EQ(l.mkEq(l.mkConst(I, "007"), l.mkConst(I, "7")), l.getTerm_true());
    ArithLogic uf(QF_UFLIA);
    EXPECT_EQ(uf.mkEq(uf.mkConst(uf.getSort_int(), "007"), uf.mkConst(uf.getSort_int(), "7")), uf.getTerm_true());
}

TEST(ArithNumerals, ExistingNumeralKeepsItsValue) {
    ArithLogic l(QF_LRA);
    SRef const R = l.getSort_real();
    PTRef const a = l.mkConst(R, "3/4");
    // The count is taken once 3/4 exists. Making it again by text and by value must leave the
    // count unchanged, which shows that no duplicate was stored.
    int const terms = l.getNumberOfTerms();
    EXPECT_EQ(l.mkConst(R, "0.75"), a);
    EXPECT_EQ(l.mkConst(R, FastRational(3, 4)), a);
    EXPECT_EQ(l.getNumberOfTerms(), terms);
    EXPECT_EQ(l.getNumConst(a), FastRational(3, 4));
    // Int and Real numerals of one name stay apart.
    EXPECT_NE(l.mkConst(l.getSort_int(), "5"), l.mkConst(R, "5"));
}

// Small integers are found in a table of their own, the others by hash:
// values at both edges of the small range and just past them, of both sorts,
// big values, and enough numerals to fill several blocks of values, whose
// references stay valid while more numerals are made.
TEST(ArithNumerals, NumeralsAreFoundByValueAndSort) {
    ArithLogic l(QF_LIRA);
    SRef const sorts[] = {l.getSort_real(), l.getSort_int()};
    std::vector<FastRational> values;
    for (int v : {0, 1, -1, 2047, -2048, 2048, -2049, 1 << 20, INT32_MAX, INT32_MIN + 1}) values.emplace_back(v);
    values.push_back(FastRational("123456789012345678901234567890", 10));
    values.push_back(-FastRational("98765432109876543210", 10));
    // Keyed by the index into sorts (0 for Real, 1 for Int) and the canonical text, so that
    // numerals met twice during the test share one entry.
    std::map<std::pair<int, std::string>, PTRef> made;
    for (int s = 0; s < 2; s++)
        for (FastRational const& v : values) made[{s, v.get_str()}] = l.mkConst(sorts[s], v);
    // This reference is held while up to 12000 further numerals are made. It stays usable only if
    // stored values are not moved when the store grows, which callers of getNumConst may rely on.
    FastRational const& firstValue = l.getNumConst(made[{0, "2047"}]);
    for (int i = -9000; i < 9000; i += 3) {
        // The step of 3 mixes proper fractions with integers in the Real sort: i = 3 gives 3/7,
        // while i = 21 reduces to 3 and must meet the small-integer path.
        PTRef const r = l.mkConst(sorts[0], FastRational(i, 7u));
        PTRef const k = l.mkConst(sorts[1], FastRational(i));
        made[{0, FastRational(i, 7u).get_str()}] = r;
        made[{1, FastRational(i).get_str()}] = k;
    }
    EXPECT_EQ(firstValue, FastRational(2047));
    int const terms = l.getNumberOfTerms();
    for (auto const& [key, t] : made) {
        SRef const sort = sorts[key.first];
        FastRational const v(key.second.c_str(), 10);
        ASSERT_EQ(l.getSortRef(t), sort) << key.second;
        ASSERT_EQ(l.getNumConst(t), v) << key.second;
        ASSERT_EQ(l.mkConst(sort, v), t) << key.second;
    }
    // This must come before the next loop, which asks for each value in the other sort and may
    // well create new terms.
    EXPECT_EQ(l.getNumberOfTerms(), terms);
    // The other sort's numeral of each value is another term.
    for (auto const& [key, t] : made)
        ASSERT_NE(l.mkConst(sorts[1 - key.first], FastRational(key.second.c_str(), 10)), t);
    ArithLogic moved(std::move(l));
    // The sort references and the recorded terms stay valid for the moved logic, so the lookup of
    // a small and of a larger integer can be checked against the old map.
    EXPECT_EQ(moved.mkConst(sorts[1], FastRational(-2048)), (made[{1, "-2048"}]));
    EXPECT_EQ(moved.getNumConst(made[{0, "2048"}]), FastRational(2048));
}

TEST(ArithNumerals, SortInferenceByLogic) {
    ArithLogic lia(QF_LIA), lra(QF_LRA), mixed(QF_AUFLIRA);
    // Without a sort, the text and the logic decide it together. An integer logic wants an
    // integral text, a real logic makes every numeral Real, and the mixed logic goes by the
    // spelling: 7 is Int and 7.0 is Real.
    EXPECT_EQ(apiMessage([&] { lia.mkConst("2.5"); }), "Expected integral constant");
    EXPECT_EQ(apiMessage([&] { lia.mkConst("x"); }), "Expected integral constant");
    EXPECT_EQ(lia.mkConst("-12"), lia.mkConst(lia.getSort_int(), "-12"));
    // A lone minus passes the first look as an integer and fails only in the Int reader, hence the
    // different message. The real logic's 3/.5 likewise fails in the second stage.
    EXPECT_EQ(apiMessage([&] { lia.mkConst("-"); }), "Not parseable as an integer");

    EXPECT_EQ(lra.mkConst("7"), lra.mkConst(lra.getSort_real(), "7"));
    EXPECT_EQ(lra.mkConst("-.5"), lra.mkConst(lra.getSort_real(), FastRational(-1, 2)));
    EXPECT_THROW(lra.mkConst("3/.5"), strConvException) << "real-like, but no legal rational";
    EXPECT_EQ(apiMessage([&] { lra.mkConst("abc"); }), "Expected real constant");
    EXPECT_EQ(apiMessage([&] { lra.mkConst(""); }), "Expected real constant");
    EXPECT_THROW(lra.mkConst("1.5/2"), strConvException);

    EXPECT_EQ(mixed.mkConst("7"), mixed.mkConst(mixed.getSort_int(), "7"));
    EXPECT_EQ(mixed.mkConst("7.0"), mixed.mkConst(mixed.getSort_real(), "7"));
    PTRef const x = mixed.mkIntVar("x");
    EXPECT_EQ(mixed.mkConst("x"), x) << "other texts resolve names";
}

TEST(ArithNumerals, LogicChecks) {
    ArithLogic lia(QF_LIA), lra(QF_LRA);
    // These named constructors check that the logic has the sort. mkConst with an explicit sort
    // does not, which other tests use to make Real numerals in an integer logic.
    EXPECT_EQ(apiMessage([&] { lra.mkIntConst(FastRational(1)); }), "Create Int constant in non-integral logic");
    EXPECT_EQ(apiMessage([&] { lia.mkRealConst(FastRational(1)); }), "Create Real constant in non-real logic");
    EXPECT_EQ(apiMessage([&] { lra.mkIntVar("i"); }), "Create Int var in non-integral logic");
    EXPECT_EQ(apiMessage([&] { lia.mkRealVar("r"); }), "Create Real var in non-real logic");
    EXPECT_EQ(lia.mkIntVar("i"), lia.mkIntVar("i"));
    EXPECT_TRUE(lia.isVar(lia.mkIntVar("i")));
}

// ---- classification and term shape ----

TEST(ArithShape, SplitAndFactors) {
    ArithLogic l(QF_LRA);
    SRef const R = l.getSort_real();
    PTRef const x = l.mkRealVar("x");
    PTRef const y = l.mkRealVar("y");
    PTRef const three = l.mkConst(R, "3");
    PTRef const p = l.mkTimes(three, x);
    EXPECT_EQ(l.mkTimes(x, three), p);
    // The result is the pair of variable and coefficient. A bare variable gets the coefficient 1,
    // and a bare numeral comes back as the coefficient of an undefined variable.
    EXPECT_EQ(l.splitTermToVarAndConst(p), std::make_pair(x, three));
    EXPECT_EQ(l.splitTermToVarAndConst(x), std::make_pair(x, l.getTerm_RealOne()));
    EXPECT_EQ(l.splitTermToVarAndConst(three), std::make_pair(PTRef::Undef, three));
    // mkFun skips the folding constructors. The split has to find the variable in such a product
    // too, whichever of the two places it stands in.
    PTRef const raw = l.mkFun(l.getTimesForSort(R), vec<PTRef>{x, three});
    EXPECT_EQ(l.splitTermToVarAndConst(raw).first, x);

    PTRef const sum = l.mkPlus(vec<PTRef>{l.mkTimes(l.mkConst(R, "2"), x), l.mkConst(R, "5"), y});
    EXPECT_TRUE(l.isLinearTerm(sum));
    // The numeral is taken out of the sum and the other summands keep their order: 2x + 5 + y
    // gives the constant 5 and the factors 2x and y. A sum without a numeral gives the constant 0.
    auto const [k, factors] = l.getConstantAndFactors(sum);
    EXPECT_EQ(k, FastRational(5));
    ASSERT_EQ(factors.size(), 2);
    EXPECT_EQ(factors[0], l.mkTimes(l.mkConst(R, "2"), x));
    EXPECT_EQ(factors[1], y);
    EXPECT_EQ(l.getConstantAndFactors(l.mkPlus(x, y)).first, FastRational(0));

    PTRef const xy = l.mkFun(l.getTimesForSort(R), vec<PTRef>{x, y}); // built around the checks
    EXPECT_FALSE(l.isLinearFactor(xy));
    // Linearity is checked down into the summands, so one product of two variables makes the whole
    // sum non-linear.
    EXPECT_FALSE(l.isLinearTerm(l.mkFun(l.getPlusForSort(R), vec<PTRef>{xy, l.getTerm_RealOne()})));
    EXPECT_TRUE(l.isLinearFactor(three));
    EXPECT_TRUE(l.isLinearFactor(x));

    // Equal keys (x and a product over x) still meet in one order.
    SymRef const plus = l.getPlusForSort(R);
    EXPECT_EQ(l.mkFun(plus, vec<PTRef>{x, p}), l.mkFun(plus, vec<PTRef>{p, x}));
}

// ---- folding constructors ----

class ArithFold : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, so the logic must come first. The order
    // also makes x older than y and y older than z, which settles how their summands are sorted.
    // Each test gets a fresh fixture, hence a fresh logic.
    ArithLogic l{QF_AUFLIRA};
    SRef R = l.getSort_real();
    SRef I = l.getSort_int();
    PTRef x = l.mkRealVar("x");
    PTRef y = l.mkRealVar("y");
    PTRef z = l.mkRealVar("z");
    PTRef a = l.mkIntVar("a");
    PTRef b = l.mkIntVar("b");
    PTRef r(const char* v) { return l.mkConst(R, v); }
    PTRef n(const char* v) { return l.mkConst(I, v); }
    // Builds the expected product directly with mkFun, so the expected side does not go through
    // the folding it is compared with. The coefficient is passed as it is, even where folding
    // would change it.
    PTRef times(PTRef c, PTRef v) { return l.mkFun(l.getTimesForSort(l.getSortRef(v)), vec<PTRef>{c, v}); }
    PTRef plus(vec<PTRef> args) {
        // The sort is read from the first argument, so args must not be empty. It is read ahead of
        // the call because args is moved away there.
        SRef const s = l.getSortRef(args[0]);
        return l.mkFun(l.getPlusForSort(s), std::move(args));
    }
};

TEST_F(ArithFold, SumsAndProducts) {
    // All rows are computed while the table is initialised, so an unexpected exception ends the
    // test before any comparison. Both sides are terms of one logic and are compared by reference.
    struct Row {
        const char* what;
        PTRef got;
        PTRef expected;
    } const rows[] = {
        {"x+0", l.mkPlus(x, r("0")), x},
        {"0+0", l.mkPlus(r("0"), r("0")), r("0")},
        {"2+3", l.mkPlus(r("2"), r("3")), r("5")},
        {"x+x", l.mkPlus(x, x), times(r("2"), x)},
        {"x+(-x)", l.mkPlus(x, l.mkNeg(x)), r("0")},
        {"2x-2x+y", l.mkPlus(vec<PTRef>{l.mkTimes(r("2"), x), l.mkTimes(r("-2"), x), y}), y},
        {"1+(x+2)", l.mkPlus(r("1"), l.mkPlus(x, r("2"))), plus({x, r("3")})},
        {"2*3*x", l.mkTimes(vec<PTRef>{r("2"), r("3"), x}), times(r("6"), x)},
        {"0*x", l.mkTimes(r("0"), x), r("0")},
        {"1*x", l.mkTimes(r("1"), x), x},
        {"-1*x", l.mkTimes(r("-1"), x), times(r("-1"), x)},
        {"x*-1", l.mkTimes(x, r("-1")), times(r("-1"), x)},
        {"2*(x+1)", l.mkTimes(r("2"), l.mkPlus(x, r("1"))), plus({times(r("2"), x), r("2")})},
        {"(x+1)*1/2", l.mkTimes(l.mkPlus(x, r("1")), r("1/2")), plus({times(r("1/2"), x), r("1/2")})},
        {"2*(3*x)", l.mkTimes(r("2"), l.mkTimes(r("3"), x)), times(r("6"), x)},
        {"1/2*2*x", l.mkTimes(vec<PTRef>{r("1/2"), r("2"), x}), x},
        {"-(x)", l.mkNeg(x), times(r("-1"), x)},
        {"-(3x)", l.mkNeg(l.mkTimes(r("3"), x)), times(r("-3"), x)},
        {"-(-1*x)", l.mkNeg(l.mkTimes(r("-1"), x)), x},
        {"-(5)", l.mkNeg(r("5")), r("-5")},
        {"-(x+y+1)", l.mkNeg(l.mkPlus(vec<PTRef>{x, y, r("1")})),
         plus({times(r("-1"), x), times(r("-1"), y), r("-1")})},
        {"a-b-1", l.mkMinus(vec<PTRef>{a, b, n("1")}), l.mkPlus(vec<PTRef>{a, l.mkNeg(b), l.mkNeg(n("1"))})},
        {"-a", l.mkMinus(vec<PTRef>{a}), l.mkNeg(a)},
        {"x-x", l.mkMinus(x, x), r("0")},
        {"a+a+a", l.mkPlus(vec<PTRef>{a, a, a}), times(n("3"), a)},
        {"(x+y)+(x-y)", l.mkPlus(l.mkPlus(x, y), l.mkMinus(x, y)), times(r("2"), x)},
        {"empty minus", l.mkMinus(vec<PTRef>{}), r("0")},
    };
    // Numerals multiply into one coefficient and distribute over sums: (x + 1) * 1/2 gives x/2 +
    // 1/2. A coefficient that becomes 1 vanishes, as in 1/2 * 2 * x, and one that becomes 0
    // removes its summand. With no arguments mkMinus cannot read a sort and answers the Real zero.
    for (Row const& row : rows) EXPECT_EQ(row.got, row.expected) << row.what << ": " << l.pp(row.got);
}

TEST_F(ArithFold, SumsComeOutOrderedByVariable) {
    PTRef const s1 = l.mkPlus(vec<PTRef>{l.mkTimes(r("2"), z), x, r("7"), l.mkTimes(r("3"), y)});
    PTRef const s2 = l.mkPlus(vec<PTRef>{r("7"), l.mkTimes(r("3"), y), l.mkTimes(r("2"), z), x});
    // Both calls list the same four summands in different orders. Only sorting inside mkPlus makes
    // them one term.
    EXPECT_EQ(s1, s2);
    Pterm const& t = l.getPterm(s1);
    ASSERT_EQ(t.size(), 4);
    LessThan_deepPTRef const lt(l);
    // Each neighbour must be strictly smaller, so the order leaves no ties between summands. A
    // product is placed by its variable, not by its coefficient.
    for (int i = 0; i + 1 < t.size(); i++) EXPECT_TRUE(lt(t[i], t[i + 1]));
}

// A long sum extended by a summand is built beside the sum it extends; made
// again, the existing term is found, and the record written meanwhile leaves
// no trace: the next new term takes the id and the words it would have taken.
TEST_F(ArithFold, ExtendedSumMadeAgainLeavesNoTrace) {
    vec<PTRef> vars;
    for (int i = 0; i < 12; i++) vars.push(l.mkRealVar(("v" + std::to_string(i)).c_str()));
    vec<PTRef> copy;
    vars.copyTo(copy);
    PTRef const base = l.mkPlus(std::move(copy));
    ASSERT_EQ(l.getPterm(base).size(), 12);
    PTRef const extended = l.mkPlus(x, base);
    ASSERT_EQ(l.getPterm(extended).size(), 13);
    int const terms = l.getNumberOfTerms();
    // Both argument orders must find the stored sum. The unchanged term count below shows that the
    // record written for the comparison was dropped again.
    EXPECT_EQ(l.mkPlus(x, base), extended);
    EXPECT_EQ(l.mkPlus(base, x), extended);
    EXPECT_EQ(l.getNumberOfTerms(), terms);
    PTRef const fresh = l.mkRealVar("w");
    Pterm const& made = l.getPterm(fresh);
    // Term ids are given out without gaps, so the next term's id equals the number of terms
    // counted before it.
    EXPECT_EQ(made.getId(), static_cast<uint32_t>(terms));
    // References count words of the term store. The extended sum takes three words and one for
    // each of its 13 arguments, so the new term starts 16 words after it. Any left-over trial
    // record would push it further.
    EXPECT_EQ(fresh.x, extended.x + 3 + 13); // right behind the extended sum's record
}

TEST_F(ArithFold, NonLinear) {
    EXPECT_EQ(messageOf<LANonLinearException>([&] { l.mkTimes(x, y); }), "Term (* x y) is non-linear");
    // A product may have at most one factor that is not a numeral. A sum containing a variable
    // counts as such a factor, so neither sum can be distributed over the other.
    EXPECT_THROW(l.mkTimes(l.mkPlus(x, r("1")), l.mkPlus(y, r("1"))), LANonLinearException);
    EXPECT_THROW(l.mkTimes(vec<PTRef>{r("2"), x, y}), LANonLinearException);
    EXPECT_THROW(l.mkTimes(x, l.mkPlus(x, y)), LANonLinearException);
    // Caught as a standard runtime error too.
    EXPECT_THROW(l.mkTimes(a, b), std::runtime_error);
    // The constructor puts its text between "Term" and "is non-linear". That is why the division
    // errors, which pass a whole sentence, read oddly in the tests below.
    LANonLinearException const e("(* p q)");
    EXPECT_STREQ(e.what(), "Term (* p q) is non-linear");
}

TEST_F(ArithFold, SortErrors) {
    EXPECT_EQ(apiMessage([&] { l.mkPlus(x, a); }), "Argument sorts disagree");
    EXPECT_EQ(apiMessage([&] { l.mkTimes(a, x); }), "Argument sorts disagree");
    PTRef const p = l.mkBoolVar("p");
    // Bool arguments agree with each other in sort, so the refusal has to come from the sort not
    // being numeric, not from the check for mixed sorts.
    EXPECT_THROW(l.mkPlus(p, p), ApiException);
    EXPECT_THROW(l.mkTimes(p, p), ApiException);
    EXPECT_EQ(messageOf<InternalException>([&] { l.mkNeg(p); }), "Failed attempt to negate a term");
    EXPECT_THROW(l.mkMinus(x, p), std::exception);
}

TEST_F(ArithFold, RealDivision) {
    EXPECT_EQ(l.mkRealDiv(r("6"), r("4")), r("3/2"));
    // Division by a numeral is stored as a product with its reciprocal, so no division term is
    // left: x / 4 is 1/4 * x, and (x + 2) / -2 becomes -1/2 * x - 1.
    EXPECT_EQ(l.mkRealDiv(x, r("4")), times(r("1/4"), x));
    EXPECT_EQ(l.mkRealDiv(x, r("1")), x);
    EXPECT_EQ(l.mkRealDiv(r("0"), r("5")), r("0"));
    EXPECT_EQ(l.mkRealDiv(l.mkPlus(x, r("2")), r("-2")), plus({times(r("-1/2"), x), r("-1")}));
    EXPECT_EQ(l.mkRealDiv(x, r("-1")), l.mkNeg(x));
    EXPECT_EQ(messageOf<ArithDivisionByZeroException>([&] { l.mkRealDiv(x, r("0")); }),
              "Explicit division by zero encountered!");
    EXPECT_THROW(l.mkRealDiv(r("1"), r("0")), ArithDivisionByZeroException);
    EXPECT_EQ(messageOf<LANonLinearException>([&] { l.mkRealDiv(x, y); }),
              "Term Only division by constant is permitted in linear arithmetic! is non-linear");
    EXPECT_EQ(apiMessage([&] { l.mkRealDiv(vec<PTRef>{x}); }), "Division operation requires exactly 2 arguments");
    EXPECT_EQ(apiMessage([&] {
                  l.mkRealDiv(vec<PTRef>{x, r("2"), r("3")});
              }),
              "Division operation requires exactly 2 arguments");
    EXPECT_EQ(apiMessage([&] { l.mkRealDiv(vec<PTRef>{}); }), "Division operation requires exactly 2 arguments");
    EXPECT_EQ(apiMessage([&] { l.mkRealDiv(a, n("2")); }), "Expected real sort");
    ArithLogic lia(QF_LIA);
    // mkVar with an explicit sort does not ask whether the logic has reals, so a Real term can
    // exist here. mkRealDiv does ask, and refuses.
    PTRef const rv = lia.mkVar(lia.getSort_real(), "rv");
    EXPECT_EQ(apiMessage([&] { lia.mkRealDiv(rv, lia.mkConst(lia.getSort_real(), "2")); }),
              "Create Real constant in non-real logic");
}

TEST_F(ArithFold, IntDivisionAndModulo) {
    // Each row holds dividend, divisor, quotient and remainder. The remainder is never negative:
    // -7 div 2 is -4 because 2 * -4 + 1 = -7, and 7 div -2 is -3 because -2 * -3 + 1 = 7.
    // Truncating division as in C++ would give -3 and -1 for the first.
    struct Row {
        int a, b, q, m;
    } const rows[] = {{7, 2, 3, 1}, {-7, 2, -4, 1}, {7, -2, -3, 1}, {-7, -2, 4, 1}, {6, 3, 2, 0},  {-6, 3, -2, 0},
                      {0, 5, 0, 0}, {1, 5, 0, 1},   {-1, 5, -1, 4}, {5, 1, 5, 0},   {5, -1, -5, 0}};
    for (Row const& row : rows) {
        PTRef const na = l.mkConst(I, FastRational(row.a));
        PTRef const nb = l.mkConst(I, FastRational(row.b));
        EXPECT_EQ(l.mkIntDiv(na, nb), l.mkConst(I, FastRational(row.q))) << row.a << " div " << row.b;
        EXPECT_EQ(l.mkMod(na, nb), l.mkConst(I, FastRational(row.m))) << row.a << " mod " << row.b;
    }
    // Divisors 1 and -1 fold even for a variable dividend, to the dividend or its negation, and
    // their remainder is 0. Other numeral divisors keep a div or mod term, as the checks on d
    // show.
    EXPECT_EQ(l.mkIntDiv(a, n("1")), a);
    EXPECT_EQ(l.mkIntDiv(a, n("-1")), times(n("-1"), a));
    EXPECT_EQ(l.mkMod(a, n("1")), n("0"));
    EXPECT_EQ(l.mkMod(a, n("-1")), n("0"));
    PTRef const d = l.mkIntDiv(a, n("3"));
    EXPECT_TRUE(l.isIntDiv(d));
    EXPECT_EQ(l.mkIntDiv(a, n("3")), d);
    EXPECT_TRUE(l.isMod(l.mkMod(a, n("3"))));
    // Left-associative: (div 100 3 4) is (div (div 100 3) 4).
    EXPECT_EQ(l.mkIntDiv(vec<PTRef>{n("100"), n("3"), n("4")}), n("8"));
    EXPECT_EQ(l.mkIntDiv(vec<PTRef>{a, n("3"), n("4")}), l.mkIntDiv(d, n("4")));
    EXPECT_THROW(l.mkIntDiv(vec<PTRef>{a, n("3"), n("0")}), ArithDivisionByZeroException);

    EXPECT_EQ(apiMessage([&] { l.mkIntDiv(x, n("2")); }), "Expected integral sort");
    // A variable divisor raises LANonLinearException for div but ApiException for mod, with nearly
    // the same text. A caller that handles only one of the two misses the other.
    EXPECT_EQ(messageOf<LANonLinearException>([&] { l.mkIntDiv(a, b); }),
              "Term Divisor must be constant in linear logic is non-linear");
    EXPECT_THROW(l.mkIntDiv(a, n("0")), ArithDivisionByZeroException);
    EXPECT_THROW(l.mkIntDiv(vec<PTRef>{a}), ApiException);
    EXPECT_EQ(apiMessage([&] { l.mkMod(vec<PTRef>{a, n("2"), n("3")}); }), "Modulo needs exactly two arguments");
    EXPECT_EQ(apiMessage([&] { l.mkMod(vec<PTRef>{a}); }), "Modulo needs exactly two arguments");
    EXPECT_EQ(apiMessage([&] { l.mkMod(x, n("2")); }), "Expected integral sort");
    EXPECT_EQ(apiMessage([&] { l.mkMod(a, b); }), "Divisor must be constant in linear logic");
    EXPECT_THROW(l.mkMod(a, n("0")), ArithDivisionByZeroException);

    ArithLogic lra(QF_LRA);
    // Int numerals can be made in a real logic by naming the sort, so the two operations have to
    // check the logic themselves.
    PTRef const ia = lra.mkConst(lra.getSort_int(), "7");
    PTRef const ib = lra.mkConst(lra.getSort_int(), "2");
    EXPECT_EQ(apiMessage([&] { lra.mkIntDiv(ia, ib); }), "Create Int constant in non-integral logic");
    EXPECT_EQ(apiMessage([&] { lra.mkMod(ia, ib); }), "Create Int constant in non-integral logic");
}

// a = b*(div a b) + (mod a b) with 0 <= (mod a b) < |b|, over a grid.
TEST_F(ArithFold, EuclideanGrid) {
    for (int va = -25; va <= 25; va++) {
        for (int vb = -7; vb <= 7; vb++) {
            if (vb == 0) continue;
            PTRef const na = l.mkConst(I, FastRational(va));
            PTRef const nb = l.mkConst(I, FastRational(vb));
            FastRational const q = l.getNumConst(l.mkIntDiv(na, nb));
            FastRational const m = l.getNumConst(l.mkMod(na, nb));
            EXPECT_TRUE(q.isInteger());
            // Together with the bounds on m below, this equation leaves just one possible pair for
            // each input. For -25 and 7 it is q = -4 and m = 3, since 7 * -4 + 3 = -25.
            EXPECT_EQ(FastRational(vb) * q + m, FastRational(va)) << va << " " << vb;
            EXPECT_GE(m, FastRational(0));
            EXPECT_LT(m, FastRational(vb < 0 ? -vb : vb));
        }
    }
}

TEST_F(ArithFold, NormalizeMul) {
    // The coefficient is divided by its absolute value, so only its sign is left: -3x becomes -x
    // and 3x becomes x. Dividing by the signed coefficient would lose the sign.
    EXPECT_EQ(l.normalizeMul(l.mkTimes(r("-3"), x)), times(r("-1"), x));
    EXPECT_EQ(l.normalizeMul(l.mkTimes(r("3"), x)), x);
    EXPECT_EQ(l.normalizeMul(x), x);
}

TEST_F(ArithFold, InsertTermFolds) {
    SymRef const plus = l.getPlusForSort(R);
    // insertTerm picks the folding constructor by the symbol, so a term rebuilt from a symbol and
    // new arguments is as canonical as one made by mkPlus or mkTimes directly.
    EXPECT_EQ(l.insertTerm(plus, vec<PTRef>{r("2"), r("3")}), r("5"));
    EXPECT_EQ(l.insertTerm(l.getTimesForSort(I), vec<PTRef>{n("2"), n("3"), a}), times(n("6"), a));
    EXPECT_EQ(l.insertTerm(l.getMinusForSort(R), vec<PTRef>{x, x}), r("0"));
    // The term a div 3 is made only to get at the symbol. The call then folds 7 div 3 to 2, and
    // the mod line below it folds 7 mod 3 to 1.
    EXPECT_EQ(l.insertTerm(l.getSymRef(l.mkIntDiv(a, n("3"))), vec<PTRef>{n("7"), n("3")}), n("2"));
    EXPECT_EQ(l.insertTerm(l.getSymRef(l.mkMod(a, n("3"))), vec<PTRef>{n("7"), n("3")}), n("1"));
    EXPECT_EQ(l.insertTerm(l.getSymRef(l.mkLeq(x, y)), vec<PTRef>{r("1"), r("2")}), l.getTerm_true());
    // A sum whose arguments became numerals folds when rebuilt.
    PTRef const s = l.mkPlus(x, y);
    EXPECT_EQ(l.insertTerm(l.getSymRef(s), vec<PTRef>{r("1"), r("-1")}), r("0"));
    // Other symbols go to the base logic.
    EXPECT_EQ(l.insertTerm(l.getSym_and(), vec<PTRef>{l.getTerm_true(), l.getTerm_true()}), l.getTerm_true());
}

// ---- canonical shapes on random expressions ----

// A random linear expression over a few variables, built through the
// constructors in many ways, against an independent linear form in mpq.
class RandomLinear {
public:
    RandomLinear(ArithLogic& l, SRef sort, std::vector<PTRef> vars, unsigned seed)
        : l(l), sort(sort), vars(std::move(vars)), rng(seed) {}

    struct Form {
        std::map<int, mpq_class> coef; // variable index -> coefficient, no zeros
        mpq_class k;
        // Adds c times o to this form. The form o must be a different object, because erasing from
        // coef while walking the same map would break the loop.
        void add(Form const& o, mpq_class const& c) {
            for (auto const& [v, a] : o.coef) {
                // Reading coef[v] creates a zero entry when v is new. The erase below removes it
                // again if the sum is zero, also when c is 0, so the map keeps its rule of holding
                // no zeros.
                mpq_class s = coef[v] + a * c;
                if (s == 0)
                    coef.erase(v);
                else
                    coef[v] = s;
            }
            k += o.k * c;
        }
    };

    // Builds a random term and its linear form.
    PTRef build(int depth, Form& f) {
        // At depth 0 only the two leaves can be chosen, which ends the recursion. Otherwise there
        // are seven equally likely choices, and the value 6 falls to the default case. The form f
        // must be empty on entry, since the leaves assign to it instead of adding.
        int const choice = depth <= 0 ? int(rng() % 2) : int(rng() % 7);
        switch (choice) {
        case 0: {
            int const v = int(rng() % vars.size());
            f.coef[v] = 1;
            return vars[v];
        }
        case 1: {
            mpq_class const c = randomValue();
            f.k = c;
            return constant(c);
        }
        case 2: { // sum of several, with repeats
            int const n = 1 + int(rng() % 4);
            vec<PTRef> args;
            for (int i = 0; i < n; i++) {
                // Each argument gets its own empty form, which is then added to f. One variable
                // drawn for several arguments thus has its coefficients summed, just as mkPlus has
                // to merge them.
                Form g;
                args.push(build(depth - 1, g));
                f.add(g, 1);
            }
            return l.mkPlus(std::move(args));
        }
        case 3: { // difference
            Form g, h;
            PTRef const p = build(depth - 1, g);
            PTRef const q = build(depth - 1, h);
            f.add(g, 1);
            f.add(h, -1);
            return l.mkMinus(p, q);
        }
        case 4: { // negation
            Form g;
            PTRef const p = build(depth - 1, g);
            f.add(g, -1);
            return l.mkNeg(p);
        }
        case 5: { // scaling by one or two numerals, in any position
            Form g;
            PTRef const p = build(depth - 1, g);
            mpq_class const c1 = randomValue();
            // In half the cases the second factor is 1, which must leave no trace in the product.
            // Either factor can also be 0; then add keeps f empty and mkTimes has to return zero.
            mpq_class const c2 = rng() % 2 ? randomValue() : mpq_class(1);
            f.add(g, c1 * c2);
            vec<PTRef> args{constant(c1), p, constant(c2)};
            // The one non-numeral factor may end up at any of the three places, so mkTimes may not
            // rely on the coefficient coming first.
            std::shuffle(args.begin(), args.end(), rng);
            return l.mkTimes(std::move(args));
        }
        default: { // division by a non-zero numeral (reals) or doubling
            Form g;
            PTRef const p = build(depth - 1, g);
            if (sort == l.getSort_real()) {
                mpq_class c;
                // Draws again on zero, since dividing by it throws. Every other listed value can
                // be inverted exactly in mpq.
                do c = randomValue();
                while (c == 0);
                f.add(g, 1 / c);
                return l.mkRealDiv(p, constant(c));
            }
            // The Int sort has no exact division, so the last case adds the term to itself, which
            // has to merge into one coefficient twice as large.
            f.add(g, 2);
            return l.mkPlus(p, p);
        }
        }
    }

    // The canonical term of a form, built from scratch in a shuffled order.
    PTRef fromForm(Form const& f) {
        vec<PTRef> parts;
        for (auto const& [v, a] : f.coef) parts.push(l.mkTimes(vars[v], constant(a)));
        // A non-zero constant has to go in, and an empty form needs the zero so that the sum has
        // an argument. Otherwise a coin toss decides whether a zero summand is added, which mkPlus
        // must drop.
        if (f.k != 0 || f.coef.empty() || rng() % 2) parts.push(constant(f.k));
        std::shuffle(parts.begin(), parts.end(), rng);
        return l.mkPlus(std::move(parts));
    }

    // The value crosses between the two number classes as decimal text, so the expected side
    // shares no arithmetic with FastRational.
    PTRef constant(mpq_class const& c) { return l.mkConst(sort, FastRational(c.get_str().c_str(), 10)); }

    mpq_class randomValue() {
        // The list holds zero, both units and small values that cancel often. Products with
        // 1000000007 soon leave the 32-bit range, which brings big values into play.
        static const int nums[] = {0, 1, -1, 2, -2, 3, 5, -7, 12, 1000000007};
        mpq_class v(mpz_class(nums[rng() % 10]), mpz_class(sort == l.getSort_real() ? int(1 + rng() % 4) : 1));
        // Building an mpq from numerator and denominator does not reduce it, and GMP's arithmetic
        // and comparisons expect reduced values: 2/4 has to become 1/2 first.
        v.canonicalize();
        return v;
    }

    // Hands out the generator so that the evaluation points come from the same seeded stream as
    // the terms, and one seed repeats the whole run.
    std::mt19937& random() { return rng; }

private:
    ArithLogic& l;
    SRef sort;
    std::vector<PTRef> vars;
    std::mt19937 rng;
};

// The value of a linear term at a point, read from the term structure.
FastRational evaluate(ArithLogic const& l, PTRef t, std::map<PTRef, FastRational> const& point) {
    if (l.isNumConst(t)) return l.getNumConst(t);
    if (l.isPlus(t)) {
        FastRational s(0);
        for (PTRef a : l.getPterm(t)) s += evaluate(l, a, point);
        return s;
    }
    if (l.isTimes(t)) {
        FastRational p(1);
        for (PTRef a : l.getPterm(t)) p *= evaluate(l, a, point);
        return p;
    }
    // Everything else is looked up whole, so f(u) has a value of its own and is not entered. A
    // term missing from the point makes at throw std::out_of_range, which would show an unexpected
    // kind of term.
    return point.at(t);
}

// The shape invariants of canonical linear terms.
void expectCanonical(ArithLogic const& l, PTRef t) {
    // A canonical product has exactly two arguments, one variable-like and one numeral, and the
    // numeral is neither 0 nor 1. The coefficient -1 is allowed, since a negated variable is
    // stored that way.
    auto isCanonicalProduct = [&](PTRef p) {
        Pterm const& pt = l.getPterm(p);
        if (pt.size() != 2) return false;
        auto const [v, c] = l.splitTermToVarAndConst(p);
        return l.isNumConst(c) && l.isNumVarLike(v) && !l.isZero(c) && !l.isOne(c);
    };
    if (l.isNumConst(t) || l.isNumVarLike(t)) return;
    if (l.isTimes(t)) {
        EXPECT_TRUE(isCanonicalProduct(t)) << l.pp(t);
        return;
    }
    ASSERT_TRUE(l.isPlus(t)) << l.pp(t);
    Pterm const& s = l.getPterm(t);
    // A sum reduced to one summand must be returned as that summand itself, and one reduced to
    // nothing as the numeral 0.
    EXPECT_GE(s.size(), 2) << l.pp(t);
    int numerals = 0;
    std::vector<uint32_t> keys;
    for (PTRef a : s) {
        if (l.isNumConst(a)) {
            numerals++;
            EXPECT_FALSE(l.isZero(a)) << l.pp(t);
            keys.push_back(a.x);
        } else if (l.isTimes(a)) {
            EXPECT_TRUE(isCanonicalProduct(a)) << l.pp(t);
            // A product is keyed by its variable, the other summands by themselves. So x and 3x
            // get equal keys, and the check for repeated keys finds like terms that were not
            // merged.
            keys.push_back(l.splitTermToVarAndConst(a).first.x);
        } else {
            EXPECT_TRUE(l.isNumVarLike(a)) << l.pp(t);
            keys.push_back(a.x);
        }
    }
    EXPECT_LE(numerals, 1) << l.pp(t);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << l.pp(t);
    // Comparing neighbours finds every repeated key only because the keys are sorted, which the
    // line above establishes.
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end()) << l.pp(t);
}

void randomCanonicalRun(Logic_t code, bool reals, unsigned seed) {
    ArithLogic l(code);
    SRef const sort = reals ? l.getSort_real() : l.getSort_int();
    std::vector<PTRef> vars;
    for (const char* name : {"u", "v", "w", "p"}) vars.push_back(l.mkVar(sort, name));
    // Variable-like terms that are not variables take part as well.
    SymRef const f = l.declareFun("f", sort, vec<SRef>{sort});
    vars.push_back(l.mkUninterpFun(f, vec<PTRef>{vars[0]}));
    RandomLinear gen(l, sort, vars, seed);
    std::uniform_int_distribution<int> pointValue(-50, 50);
    for (int round = 0; round < 400; round++) {
        RandomLinear::Form form;
        PTRef t;
        try {
            // The term and its form are built side by side by separate arithmetic. Whatever is
            // checked afterwards compares the two.
            t = gen.build(4, form);
        } catch (LANonLinearException const&) {
            FAIL() << "linear input refused";
        }
        ASSERT_EQ(l.getSortRef(t), sort);
        expectCanonical(l, t);
        // The term grew through nested operations, while fromForm builds a flat sum from the final
        // coefficients in shuffled order. Getting one reference from both shows that a canonical
        // term depends on the value alone and not on how it was built.
        EXPECT_EQ(gen.fromForm(form), t) << "round " << round << ": " << l.pp(t);
        // Scaling back and forth and adding zero keep the term.
        PTRef const scaled = l.mkTimes(gen.constant(mpq_class(3)), t);
        // Computes 3t - t - t, which must cancel back to t itself, also when t is a plain numeral,
        // a single variable or zero.
        PTRef const back = l.mkPlus(l.mkMinus(scaled, t), l.mkNeg(t));
        EXPECT_EQ(back, t) << l.pp(t);
        for (int p = 0; p < 3; p++) {
            std::map<PTRef, FastRational> point;
            // The expected value starts with the constant, and the loop adds coefficient times
            // value for each variable that occurs in the form.
            mpq_class expected = form.k;
            for (std::size_t i = 0; i < vars.size(); i++) {
                int const v = pointValue(gen.random());
                // Every variable gets a value, whether or not the form has it, so that evaluate
                // finds each one it meets. f(u) is drawn independently of u, which is sound here
                // because only linear identities are checked.
                point[vars[i]] = FastRational(v);
                auto const it = form.coef.find(int(i));
                if (it != form.coef.end()) expected += it->second * v;
            }
            EXPECT_EQ(evaluate(l, t, point), FastRational(expected.get_str().c_str(), 10)) << l.pp(t);
        }
    }
}

// The logics of both runs include uninterpreted functions because f(u) serves as a variable. The
// fixed seeds make a failing round repeatable.
TEST(ArithCanonical, RandomRealExpressions) { randomCanonicalRun(QF_UFLRA, true, 20261226u); }

TEST(ArithCanonical, RandomIntExpressions) { randomCanonicalRun(QF_UFLIA, false, 7u); }

// ---- printing ----

TEST(ArithPrint, Numerals) {
    ArithLogic l(QF_AUFLIRA);
    SRef const R = l.getSort_real();
    SRef const I = l.getSort_int();
    struct Row {
        PTRef t;
        const char* plain;
    } const rows[] = {
        {l.mkConst(I, "5"), "5"},
        {l.mkConst(I, "-5"), "(- 5)"},
        {l.mkConst(R, "1/2"), "(/ 1 2)"},
        {l.mkConst(R, "-3/4"), "(/ (- 3) 4)"},
        {l.mkConst(R, "0"), "0"},
        {l.getTerm_RealOne(), "1"},
        {l.getTerm_RealMinusOne(), "(- 1)"},
        {l.getTerm_IntMinusOne(), "(- 1)"},
        {l.mkConst(I, "007"), "7"},
        {l.mkConst(R, "-2.5"), "(/ (- 5) 2)"},
        {l.mkConst(R, "123456789012345678901/2"), "(/ 123456789012345678901 2)"},
    };
    // Numerals print as terms: a negative one as a unary minus, a fraction as a division with the
    // sign on the numerator, so -5/2 gives (/ (- 5) 2). The Real zero prints as 0, without a
    // decimal point.
    for (Row const& row : rows) EXPECT_EQ(l.printTerm_(row.t, false, false), row.plain) << row.plain;

    PTRef const m5 = l.mkConst(I, "-5");
    PTRef const mh = l.mkConst(R, "-1/2");
    // The second argument appends the term's reference in angle brackets. That happens once, after
    // the whole numeral, while the non-negative integer 5 below is printed without it.
    EXPECT_EQ(l.printTerm_(m5, true, false), "(- 5) <" + std::to_string(m5.x) + ">");
    EXPECT_EQ(l.printTerm_(mh, true, false), "(/ (- 1) 2) <" + std::to_string(mh.x) + ">");
    EXPECT_EQ(l.printTerm_(l.mkConst(I, "5"), true, false), "5");
}

TEST(ArithPrint, NumeralsInsideTerms) {
    ArithLogic l(QF_LRA);
    PTRef const x = l.mkRealVar("x");
    PTRef const s = l.mkPlus(l.mkTimes(l.mkConst(l.getSort_real(), "-3/4"), x), l.mkConst(l.getSort_real(), "-2"));
    // x was made before the numeral, so it comes first in the product.
    EXPECT_EQ(l.printTerm_(s, false, false), "(+ (* x (/ (- 3) 4)) (- 2))");
    // pp writes a numeral by its stored name, -3/4, while printTerm_ writes it as a term built
    // from division and minus.
    EXPECT_EQ(l.pp(s), "(+ (* x -3/4) -2)");
    // Here the numeral comes first: -1 is one of the fixed terms made with the logic and so is
    // older than x, whereas -3/4 above was made after x.
    EXPECT_EQ(l.printTerm_(l.mkNeg(x), false, false), "(* (- 1) x)");
}

} // namespace
} // namespace tallisk
