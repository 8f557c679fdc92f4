/*
 * Runs check-sat-assuming, and briefly get-unsat-assumptions, through the interpreter and compares
 * standard output and error responses exactly. The table rows are appended to a shared header
 * asserting (or a b), and each runs on a fresh interpreter whose solver is then inspected for
 * leftovers of the assumptions. The remaining tests cover commands given before set-logic,
 * malformed text, formula-only mode, and one interpreter that goes on after a refused literal.
 * Scripts that end in an error response go through runOn, while syntax errors are read from
 * captured output and the return code.
 */
#include "smtlib/Interpret.h"

#include "config/SMTConfig.h"
#include "support/InterpretRun.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallisk;

namespace {

using Outcome = tallisk::test::ScriptOutcome;

// Runs the script on interp, catching the error response.
Outcome runOn(Interpret& interp, SMTConfig const& config, std::string const& script) {
    Outcome o = tallisk::test::runScriptOn(interp, config, script);
    // The return code is compared only when no error text was caught; otherwise the caller judges
    // the run by that text.
    if (o.error.empty()) {
        EXPECT_EQ(o.result, 0);
    }
    return o;
}

// The message goes in as it is, with no escaping, and the response ends in two newlines, so the
// output has an empty line after it.
std::string err(std::string const& msg) { return "(error \"" + msg + "\")\n\n"; }

// AssumingScripts counts on exactly one assertion here, so another assert would break its size
// check. x has the sort U to serve as the non-Boolean literal in the rows.
std::string const header = "(set-logic QF_UF)(declare-sort U 0)(declare-fun x () U)"
                           "(declare-fun a () Bool)(declare-fun b () Bool)(assert (or a b))";

struct Case {
    char const* name;
    char const* commands; // after the header
    char const* out;
    // A std::string rather than a pointer because rows build it with err(), whose temporary result
    // would otherwise be gone before the test reads it.
    std::string error; // full thrown text, empty when the script succeeds
};

// gtest finds this by argument lookup and prints the row's name in failures; without it the struct
// would be shown as raw bytes.
void PrintTo(Case const& c, std::ostream* os) { *os << c.name; }

class AssumingScripts : public testing::TestWithParam<Case> {};

TEST_P(AssumingScripts, ExactResponses) {
    Case const& c = GetParam();
    SMTConfig config;
    Interpret interp(config);
    Outcome o = runOn(interp, config, header + c.commands);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.error, c.error);
    MainSolver& s = interp.getMainSolver();
    // Whatever happened, no literal stays behind.
    EXPECT_EQ(s.getAssertionLevel(), 0u);
    // The one assertion is the header's (or a b); an assumption kept as an assertion would make it
    // two.
    EXPECT_EQ(s.getCurrentAssertions().size(), 1);
    // A model is there to test only after a sat answer: Answers ends with a plain check-sat that
    // is sat, while GetValueAfterUnsat ends in unsat and skips this.
    if (s.getStatus() == s_True) {
        EXPECT_TRUE(test::modelSatisfiesAssertions(s));
    }
}

// Rows append what was refused: a symbol with its sort, as in "x of sort U", or the head of a
// compound term, as in "(and ...)". They wrap this in std::string first, since two character
// pointers cannot be joined with +.
char const* const literalError = "check-sat-assuming expects a Boolean symbol or its negation, got ";

// clang-format off
Case const cases[] = {
    {"Answers", "(check-sat-assuming ((not a) (not b)))(check-sat-assuming ((not a)))(check-sat)", "unsat\nsat\nsat\n", ""},
    {"EmptyListIsAPlainCheck", "(check-sat-assuming ())", "sat\n", ""},
    {"QuotedSymbols", "(check-sat-assuming (|a| (not |b|)))(get-value (a b))", "sat\n((a true)(b false))\n", ""},
    {"BooleanConstants", "(check-sat-assuming (true))(check-sat-assuming ((not true)))(check-sat-assuming (false))",
     "sat\nunsat\nunsat\n", ""},
    {"NullaryDefinition", "(define-fun d () Bool (not a))(check-sat-assuming (d (not b)))", "unsat\n", ""},
    {"NoSuccessLine", "(set-option :print-success true)(check-sat-assuming (a))", "success\nsat\n", ""},
    {"GetValueAfterUnsat", "(check-sat-assuming ((not a) (not b)))(get-value (a))", "unsat\n",
     err("Command get-value called, but solver is not in SAT state")},
    {"NonBoolean", "(check-sat-assuming (a x))", "", err(std::string(literalError) + "x of sort U")},
    {"NegatedNonBoolean", "(check-sat-assuming ((not x)))", "", err(std::string(literalError) + "x of sort U")},
    {"UnknownSymbol", "(check-sat-assuming (zz))", "", err("Unknown symbol `zz '")},
    {"Conjunction", "(check-sat-assuming ((and a b)))", "", err(std::string(literalError) + "(and ...)")},
    {"DoubleNegation", "(check-sat-assuming ((not (not a))))", "", err(std::string(literalError) + "(not ...)")},
    {"NotWithTwoArguments", "(check-sat-assuming ((not a b)))", "", err(std::string(literalError) + "(not ...)")},
    {"Equality", "(check-sat-assuming ((= a b)))", "", err(std::string(literalError) + "(= ...)")},
    {"Qualified", "(check-sat-assuming ((as a Bool)))", "", err(std::string(literalError) + "(as ...)")},
    {"Indexed", "(check-sat-assuming ((_ a 1)))", "", err(std::string(literalError) + "(_ a ...)")},
    {"Let", "(check-sat-assuming ((let ((c a)) c)))", "", err(std::string(literalError) + "(let ...)")},
    {"Annotated", "(check-sat-assuming ((! a :named n)))", "", err(std::string(literalError) + "(! ...)")},
    {"Numeral", "(check-sat-assuming (1))", "", err(std::string(literalError) + "1")},
    // A bad literal after good ones: nothing is checked.
    {"BadLiteralLast", "(check-sat-assuming (a (not b) x))", "", err(std::string(literalError) + "x of sort U")},
    {"UnsatAssumptionsNotSupported", "(check-sat-assuming ((not a) (not b)))(get-unsat-assumptions)", "unsat\n",
     err("Command get-unsat-assumptions is not supported yet")},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Interpret, AssumingScripts, testing::ValuesIn(cases),
                         [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

TEST(InterpretAssuming, BeforeSetLogic) {
    // The first element spells out the pair type so that the list's element type can be deduced;
    // the second can then be bare braces.
    for (auto [script, message] :
         {std::pair<char const*, char const*>{"(check-sat-assuming (a))",
                                              "Illegal command before set-logic: check-sat-assuming"},
          {"(get-unsat-assumptions)", "Illegal command before set-logic: get-unsat-assumptions"}}) {
        SMTConfig config;
        Interpret interp(config);
        Outcome o = runOn(interp, config, script);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.error, err(message));
    }
}

// Syntax errors are printed and give the return code 1, so this calls interpFile directly and
// captures standard output itself.
TEST(InterpretAssuming, MalformedCommandsAreSyntaxErrors) {
    struct Malformed {
        char const* text;
        char const* out;
    };
    Malformed const cases[] = {
        {"(check-sat-assuming a)", "At interactive input: syntax error, unexpected TK_SYM, expecting '('\n"},
        {"(check-sat-assuming)", "At interactive input: syntax error, unexpected ')', expecting '('\n"},
        {"(check-sat-assuming (a)", "At interactive input: syntax error, unexpected end of file, expecting ')'\n"},
        {"(get-unsat-assumptions a)", "At interactive input: syntax error, unexpected TK_SYM, expecting ')'\n"},
    };
    for (Malformed const& c : cases) {
        SMTConfig config;
        Interpret interp(config);
        // interpFile gets no length, so the copy must include the terminating null: the 22
        // characters of the first text make 23 elements.
        std::vector<char> text(c.text, c.text + std::string(c.text).size() + 1);
        testing::internal::CaptureStdout();
        int const r = interp.interpFile(text.data());
        // Fetching the text also ends the capture, which has to happen in each round because gtest
        // refuses a second capture while one is open.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.text;
        EXPECT_EQ(r, 1) << c.text;
    }
}

TEST(InterpretAssuming, NotAllowedInAFormula) {
    SMTConfig config;
    Interpret interp(config);
    // The logic and a are set up by a separate script first, so that only the second script runs
    // in formula-only mode.
    runOn(interp, config, "(set-logic QF_UF)(declare-fun a () Bool)");
    interp.setFormulaOnly(true);
    Outcome o = runOn(interp, config, "(assert a)(check-sat-assuming (a))");
    EXPECT_EQ(o.error, err("Command check-sat-assuming is not allowed in a formula"));
    // The (assert a) ahead of the refused command must not be left in the list either.
    EXPECT_EQ(interp.getAssertions().size(), 0);
}

TEST(InterpretAssuming, ScriptGoesOnAfterTheError) {
    // The interpreter survives a refused literal: the next script sees the
    // assertions as they were, and no check ran.
    SMTConfig config;
    Interpret interp(config);
    Outcome o = runOn(interp, config, header + "(check-sat-assuming ((not a) x))");
    EXPECT_EQ(o.error, err(std::string(literalError) + "x of sort U"));
    // (not a) is a valid literal and comes first, yet the count stays 0: the bad x has to be found
    // before solving starts.
    EXPECT_EQ(interp.getMainSolver().getCheckCount(), 0);
    // No header is needed, as the declarations and (or a b) survive from the first script.
    // Assuming (not a) forces b to be true, so the value can be compared exactly.
    o = runOn(interp, config, "(check-sat-assuming ((not a)))(get-value (b))");
    EXPECT_EQ(o.out, "sat\n((b true))\n");
    EXPECT_EQ(o.error, "");
}

} // namespace
