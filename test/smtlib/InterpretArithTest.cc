// Answers in arithmetic logics, chained connectives, deep nesting and
// script errors that come from the arithmetic layer.
#include "smtlib/Interpret.h"

#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "support/InterpretRun.h"
#include "terms/Logic.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

using namespace tallisk;

namespace {

using Outcome = tallisk::test::ScriptOutcome;

Outcome run(std::string const& script) { return tallisk::test::runScript(script); }

// Builds the complete error text, trailing blank line included, for tests that pin the exact
// message. Tests that care only about the kind of error search for a part of it instead.
std::string err(std::string const& msg) { return "(error \"" + msg + "\")\n\n"; }

// ---- Real values in answers ----

struct PrintCase {
    char const* value; // numeral text
    char const* real;  // Real sort, safe flag
    char const* plain; // Real sort, no flag (same text as an Int numeral)
};

TEST(ArithAnswerPrint, RealNumeralsInRealNotationOnlyWithSafe) {
    ArithLogic logic(QF_LRA);
    // A fraction is expected in lowest integer terms with the sign on the numerator: "2.5" becomes
    // 5 over 2, and "-3/4" wraps only the 3 in a minus. The long numeral has too many digits for a
    // machine word or a double, so any rounding would show.
    PrintCase const cases[] = {
        {"0", "0.0", "0"},
        {"5", "5.0", "5"},
        {"-5", "(- 5.0)", "(- 5)"},
        {"1/3", "(/ 1.0 3.0)", "(/ 1 3)"},
        {"-3/4", "(/ (- 3.0) 4.0)", "(/ (- 3) 4)"},
        {"2.5", "(/ 5.0 2.0)", "(/ 5 2)"},
        {"123456789012345678901234567890", "123456789012345678901234567890.0", "123456789012345678901234567890"},
    };
    for (PrintCase const& c : cases) {
        PTRef t = logic.mkConst(logic.getSort_real(), c.value);
        // The third argument is the safe flag that selects Real notation; the second one, for
        // handles, stays off until the end of this test.
        EXPECT_EQ(logic.printTerm_(t, false, true), c.real) << c.value;
        EXPECT_EQ(logic.printTerm_(t, false, false), c.plain) << c.value;
    }
    // Int numerals keep the integer notation whatever the flag.
    ArithLogic mixed(QF_LIRA);
    PTRef i = mixed.mkConst(mixed.getSort_int(), "-7");
    EXPECT_EQ(mixed.printTerm_(i, false, true), "(- 7)");
    // Inside a term, and with handles.
    PTRef x = logic.mkRealVar("x");
    PTRef sum = logic.mkPlus(x, logic.mkConst(logic.getSort_real(), "-1/2"));
    // Only the constant's text is searched for, so the test doesn't depend on the order in which
    // the sum prints its arguments.
    EXPECT_NE(logic.printTerm_(sum, false, true).find("(/ (- 1.0) 2.0)"), std::string::npos)
        << logic.printTerm_(sum, false, true);
    PTRef neg = logic.mkConst(logic.getSort_real(), "-5");
    // With handles on, the term's own number follows in angle brackets, after the closing
    // parenthesis of the value.
    EXPECT_EQ(logic.printTerm_(neg, true, true), "(- 5.0) <" + std::to_string(neg.x) + ">");
}

// Reads back the text of a Real value (n.0, (- n.0), (/ p q) with p, q of
// those forms): an independent reader for the round trip.
mpq_class readReal(std::string const& s, std::size_t& pos) {
    auto skip = [&] {
        while (pos < s.size() && s[pos] == ' ') ++pos;
    };
    skip();
    // A parenthesis opens an operator with one operand for '-' or two for '/'. For "(/ (- 3.0)
    // 4.0)" the operator is '/', the first recursive call returns -3, the second 4, and the result
    // is -3/4.
    if (s[pos] == '(') {
        ++pos;
        skip();
        char op = s[pos++];
        mpq_class a = readReal(s, pos);
        mpq_class r;
        if (op == '-') {
            r = -a;
        } else {
            EXPECT_EQ(op, '/');
            mpq_class b = readReal(s, pos);
            // GMP keeps the quotient of two canonical rationals canonical, so the result can be
            // compared directly with the expected value.
            r = a / b;
        }
        skip();
        EXPECT_EQ(s[pos], ')');
        // On return pos stands just behind what was read; the recursion relies on this to find the
        // next operand, and the caller to detect trailing text.
        ++pos;
        return r;
    }
    std::size_t start = pos;
    while (pos < s.size() && (std::isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '.')) ++pos;
    std::string lit = s.substr(start, pos - start);
    // The shortest decimal, such as "0.0", has three characters: a digit, the point and a zero.
    EXPECT_GE(lit.size(), 3u) << s;
    EXPECT_EQ(lit.substr(lit.size() - 2), ".0") << s; // every literal is a decimal
    // Without its ".0" the literal is a plain integer of any length: "5.0" is read as 5.
    return mpq_class(lit.substr(0, lit.size() - 2));
}

TEST(ArithAnswerPrint, RandomRealValuesReadBack) {
    ArithLogic logic(QF_LRA);
    // The fixed seed makes the run repeatable, so a failing value turns up again.
    std::mt19937_64 rng(20261226);
    // Denominators start at 1, so no fraction divides by zero.
    std::uniform_int_distribution<long> num(-1000000, 1000000), den(1, 5000);
    for (int i = 0; i < 500; ++i) {
        mpq_class v(num(rng), den(rng));
        // Building an mpq_class from two numbers doesn't reduce it, and GMP compares only
        // canonical values correctly: 4/6 has to become 2/3 first.
        v.canonicalize();
        // One value in seven, beginning with i = 0, is replaced by a whole number that, unless it
        // is zero, doesn't fit in 64 bits.
        if (i % 7 == 0) v = mpq_class(num(rng)) * mpz_class("100000000000000000000"); // beyond a word
        PTRef t = logic.mkConst(logic.getSort_real(), v.get_str().c_str());
        std::string text = logic.printTerm_(t, false, true);
        std::size_t pos = 0;
        EXPECT_EQ(readReal(text, pos), v) << text;
        // The reader must have used up the whole text; a correct value followed by stray
        // characters would otherwise pass.
        EXPECT_EQ(pos, text.size()) << text;
    }
}

TEST(ArithAnswerPrint, ModelAndValuesOfRealConstants) {
    // The values are all forced by the assertions, so the full output can be pinned: z is 1/3
    // because 3z = 1, and x + y is 5 - 5 = 0. This covers a whole, a negative, a fractional and a
    // zero value.
    Outcome o = run("(set-option :produce-models true)(set-logic QF_LRA)"
                    "(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)(declare-fun w () Real)"
                    "(assert (= x 5.0))(assert (= y (- 5)))(assert (= (* 3 z) 1))(assert (= w 0))"
                    "(check-sat)(get-model)(get-value (x y z (+ x y) w))");
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.out, "sat\n"
                     "(\n"
                     "  (define-fun x () Real\n    5.0)\n"
                     "  (define-fun y () Real\n    (- 5.0))\n"
                     "  (define-fun z () Real\n    (/ 1.0 3.0))\n"
                     "  (define-fun w () Real\n    0.0)\n"
                     ")\n"
                     "((x 5.0)(y (- 5.0))(z (/ 1.0 3.0))((+ x y) 0.0)(w 0.0))\n");
}

TEST(ArithAnswerPrint, IntValuesStayIntegers) {
    Outcome o = run("(set-option :produce-models true)(set-logic QF_LIA)(declare-fun n () Int)"
                    "(assert (= n (- 4)))(check-sat)(get-value (n))");
    ASSERT_EQ(o.error, "");
    // The same minus notation as for Reals, but without ".0".
    EXPECT_EQ(o.out, "sat\n((n (- 4)))\n");
}

TEST(ArithAnswerPrint, FunctionNamesInModelsAreQuoted) {
    Outcome o = run("(set-option :produce-models true)(set-logic QF_UF)(declare-sort U 0)"
                    "(declare-fun |f g| (U) U)(declare-fun c () U)(assert (= (|f g| c) c))(check-sat)(get-model)");
    ASSERT_EQ(o.error, "");
    // The name contains a space, so without the bars the printed definition couldn't be read back.
    // Just its start is matched, leaving parameter names and body open.
    EXPECT_NE(o.out.find("(define-fun |f g| ("), std::string::npos) << o.out;
}

// ---- chained => and xor ----

// The truth value of a chain under the bits of mask (bit i: argument i).
bool implies(int n, unsigned mask) {
    // The chain groups to the right, so evaluation begins at the last argument and folds towards
    // the first. With n = 3 and mask = 3, p and q are true and r is false: v starts false, stays
    // false at i = 1 and at i = 0. A chain is false only when its last argument is false and all
    // others are true.
    bool v = mask >> (n - 1) & 1;
    for (int i = n - 2; i >= 0; --i) v = !(mask >> i & 1) || v;
    return v;
}
bool exclusive(int n, unsigned mask) {
    bool v = false;
    // Comparing with != is exclusive or, so v ends as the parity of the set bits: mask = 7 with n
    // = 3 gives true, false, true.
    for (int i = 0; i < n; ++i) v = v != bool(mask >> i & 1);
    return v;
}

TEST(ChainedConnectives, TruthTablesOverConstants) {
    Logic logic(QF_UF);
    // Lengths 2 to 6 with every mask make 4 + 8 + 16 + 32 + 64 = 124 chains for each connective.
    for (int n = 2; n <= 6; ++n) {
        for (unsigned mask = 0; mask < (1u << n); ++mask) {
            // Two equal argument lists are needed, because each resolveTerm call below takes its
            // own by move.
            vec<PTRef> a, b;
            for (int i = 0; i < n; ++i) {
                PTRef c = mask >> i & 1 ? logic.getTerm_true() : logic.getTerm_false();
                a.push(c);
                b.push(c);
            }
            PTRef imp = logic.resolveTerm("=>", std::move(a));
            PTRef x = logic.resolveTerm("xor", std::move(b));
            // The comparison is between term references: a chain of constants must fold to the
            // true or false term while it is built, with no solver involved.
            EXPECT_EQ(imp, implies(n, mask) ? logic.getTerm_true() : logic.getTerm_false()) << n << " " << mask;
            EXPECT_EQ(x, exclusive(n, mask) ? logic.getTerm_true() : logic.getTerm_false()) << n << " " << mask;
        }
    }
}

TEST(ChainedConnectives, AssociateAsTheStandardSays) {
    Logic logic(QF_UF);
    PTRef p = logic.mkBoolVar("p"), q = logic.mkBoolVar("q"), r = logic.mkBoolVar("r"), s = logic.mkBoolVar("s");
    // Equal references mean that the chain yields the very same term as the nested calls, not just
    // an equivalent one. Implication nests to the right, xor on the next line to the left.
    EXPECT_EQ(logic.resolveTerm("=>", {p, q, r, s}), logic.mkImpl(p, logic.mkImpl(q, logic.mkImpl(r, s))));
    EXPECT_EQ(logic.resolveTerm("xor", {p, q, r, s}), logic.mkXor(logic.mkXor(logic.mkXor(p, q), r), s));
    // The constructors themselves still take exactly two.
    EXPECT_EQ(logic.mkXor(vec<PTRef>{p, q, r}), PTRef::Undef);
}

TEST(ChainedConnectives, ScriptsAgreeWithTheNestedForms) {
    // Unsat exactly when the chained and the nested forms agree everywhere.
    Outcome o = run("(set-logic QF_UF)(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)"
                    "(declare-fun s () Bool)"
                    "(assert (or (distinct (=> p q r s) (=> p (=> q (=> r s))))"
                    "            (distinct (xor p q r s) (xor (xor (xor p q) r) s))))(check-sat)");
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.out, "unsat\n");
    // The model is unique, so the values can be pinned. Negating p => (q => not r) forces p and q
    // to be true and not r to be false, so r is true; three true arguments then satisfy the xor.
    o = run("(set-logic QF_UF)(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)"
            "(assert (xor p q r))(assert (not (=> p q (not r))))(check-sat)(get-value (p q r))");
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.out, "sat\n((p true)(q true)(r true))\n");
}

TEST(ChainedConnectives, NonBoolArgumentsAreRefused) {
    Outcome o = run("(set-logic QF_UF)(declare-sort U 0)(declare-fun u () U)(declare-fun p () Bool)"
                    "(assert (=> p p u))");
    // The message lists the argument sorts in order, which shows that the chain was looked up as a
    // whole with the U in it.
    EXPECT_EQ(o.error, err("Unknown symbol `=> Bool Bool U'"));
    o = run("(set-logic QF_UF)(declare-sort U 0)(declare-fun u () U)(declare-fun p () Bool)(assert (xor p u p))");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording for xor is left open.
    EXPECT_EQ(o.error.rfind("(error \"", 0), 0u) << o.error;
    EXPECT_EQ(o.out, "");
}

// ---- errors of the arithmetic layer ----

TEST(ArithScriptErrors, NonLinearTermsAreErrorResponses) {
    Outcome o = run("(set-logic QF_LRA)(declare-fun x () Real)(assert (= (* x x) 1.0))(echo \"never\")");
    // The echo after the bad assertion must not run: empty output shows that the script stopped at
    // the error.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.error.rfind("(error \"", 0), 0u) << o.error;
    EXPECT_NE(o.error.find("non-linear"), std::string::npos) << o.error;
    // Dividing by a variable counts as non-linear too, while a constant zero divisor, below, has a
    // message of its own.
    o = run("(set-logic QF_LRA)(declare-fun x () Real)(assert (= (/ 1 x) 1.0))");
    EXPECT_NE(o.error.find("non-linear"), std::string::npos) << o.error;
    o = run("(set-logic QF_LRA)(declare-fun x () Real)(assert (= (/ x 0) 1.0))");
    EXPECT_EQ(o.error, err("Explicit division by zero encountered!"));
}

// ---- deep nesting: answered or refused, never a stack overflow ----

std::string nest(std::string const& open, std::string const& core, std::string const& close, int n) {
    std::string s;
    // Reserving the final size avoids repeated copying; at a depth of a million the text runs to
    // several megabytes.
    s.reserve((open.size() + close.size()) * n + core.size());
    // With open "(not ", core "p", close ")" and n = 2 the result is "(not (not p))".
    for (int i = 0; i < n; ++i) s += open;
    s += core;
    for (int i = 0; i < n; ++i) s += close;
    return s;
}

// One script shape: prefix, then open repeated depth times, core, close repeated as often, and
// suffix. An empty close leaves the nesting unclosed.
struct DeepCase {
    char const* name;
    char const* prefix;
    char const* open;
    char const* core;
    char const* close;
    char const* suffix;
};

class DeepNesting : public testing::TestWithParam<std::tuple<DeepCase, int>> {};

// Which outcome a depth gets is left open; the test only asks that it be one of the orderly ones
// below. A stack overflow would end the whole test process instead of failing an expectation.
TEST_P(DeepNesting, AnsweredOrRefused) {
    auto const& [c, depth] = GetParam();
    Outcome o = run(std::string(c.prefix) + nest(c.open, c.core, c.close, depth) + c.suffix);
    // Results 1 and 2 have the meaning Bison gives them, syntax error and exhausted parser memory,
    // and their messages are looked for in the output. The other two results are judged by the
    // error text.
    if (o.result == 0) {
        // Ran to its end: either answers or one clean error response.
        EXPECT_TRUE(o.error.empty() || o.error.rfind("(error \"", 0) == 0) << o.error.substr(0, 200);
    } else if (o.result == -1) {
        // Here an error response is required, whereas a result of 0 may also come with no error at
        // all.
        EXPECT_EQ(o.error.rfind("(error \"", 0), 0u) << o.error.substr(0, 200);
    } else if (o.result == 2) {
        // The parser's own limit.
        EXPECT_NE(o.out.find("memory exhausted"), std::string::npos) << o.out.substr(0, 200);
    } else {
        EXPECT_EQ(o.result, 1);
        EXPECT_NE(o.out.find("syntax error"), std::string::npos) << o.out.substr(0, 200);
    }
}

// clang-format off
DeepCase const deepCases[] = {
    {"Not", "(set-logic QF_UF)(declare-fun p () Bool)(assert ", "(not ", "p", ")", ")(check-sat)"},
    {"Let", "(set-logic QF_UF)(declare-fun p () Bool)(assert ", "(let ((x p)) ", "x", ")", ")(check-sat)"},
    {"LetBinding", "(set-logic QF_UF)(declare-fun p () Bool)(assert ", "(let ((x ", "p", ")) x)", ")(check-sat)"},
    {"Annotation", "(set-logic QF_UF)(declare-fun p () Bool)(assert ", "(! ", "p", " :foo 1)", ")(check-sat)"},
    {"Sum", "(set-logic QF_LRA)(declare-fun x () Real)(assert (> ", "(+ 1 ", "x", ")", " 0))(check-sat)"},
    {"Sort", "(set-logic QF_UF)(declare-sort U 1)(declare-fun p () ", "(U ", "Bool", ")", ")(check-sat)"},
    {"OptionSExpr", "(set-option :foo ", "(", "a", ")", ")(get-option :foo)"},
    {"InfoSExpr", "(set-info :foo ", "(a ", "b", ")", ")(get-info :foo)"},
    {"AttributeSExpr", "(set-logic QF_UF)(declare-fun p () Bool)(assert (! p :foo ", "(", "a", ")", "))(check-sat)"},
    {"GetValue", "(set-option :produce-models true)(set-logic QF_UF)(declare-fun p () Bool)(check-sat)(get-value (",
     "(not ", "p", ")", "))"},
    {"DefineFun", "(set-logic QF_UF)(define-fun f () Bool ", "(not ", "true", ")", ")(assert f)(check-sat)"},
    {"Unclosed", "", "(", "", "", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Interpret, DeepNesting,
                         testing::Combine(testing::ValuesIn(deepCases), testing::Values(9000, 200000, 1000000)),
                         [](testing::TestParamInfo<std::tuple<DeepCase, int>> const& info) {
                             // Test names have to be unique, so the case name is joined with the
                             // depth, as in Not_9000. Twelve shapes at three depths give 36 tests.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(DeepNesting, TermsJustBelowTheLimitAreAnswered) {
    // The count is even, so the negations cancel and the assertion amounts to p, which is why p
    // must be true. An odd count would make it false. Unlike the cases above, a refusal fails
    // here, so the limit can't be lowered below this depth unnoticed.
    Outcome o = run("(set-option :produce-models true)(set-logic QF_UF)(declare-fun p () Bool)(assert " +
                    nest("(not ", "p", ")", 9998) + ")(check-sat)(get-value (p))");
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.out, "sat\n((p true))\n");
}

} // namespace
