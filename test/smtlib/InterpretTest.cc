/*
 * Checks what the interpreter prints, throws and returns when it is given a whole script, standard
 * input read as a pipe, or the built command run through a shell, and what Logic::parseFormula
 * makes of a bare formula text. Most tests build a script, run it through a helper that returns an
 * Outcome, and compare its printed text, thrown text and result separately. A thrown error ends
 * the script, so text printed before it is still expected in the output. The pipe helper swaps
 * descriptor 0 for the length of one call and must put it back, since the whole test process
 * shares it.
 */
#include "smtlib/Interpret.h"

#include "config/SMTConfig.h"
#include "smtlib/Smt2newContext.h"
#include "support/InterpretRun.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tallisk;

namespace {

using Outcome = tallisk::test::ScriptOutcome;

Outcome run(std::string const& script) { return tallisk::test::runScript(script); }

// Builds the text of a thrown error, which ends in two line ends. Errors that are merely printed
// while the script goes on, such as the status mismatch in StatusSatButUnsat, end in one and are
// spelled out in the table.
std::string err(std::string const& msg) { return "(error \"" + msg + "\")\n\n"; }

// One script with its full expected answer. Both out and error may be filled: AssignmentAfterUnsat
// prints unsat for its check-sat and then throws on get-assignment.
struct ScriptCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    char const* name;
    char const* script;
    char const* out;
    std::string error; // full thrown text, empty when the script succeeds
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(ScriptCase const& c, std::ostream* os) { *os << c.name; }

// Carries no state of its own; it exists because TEST_P needs a fixture class that supplies
// GetParam. The instantiation after the table creates one test for each entry.
class Scripts : public testing::TestWithParam<ScriptCase> {};

// Compares whole strings, so a changed blank or line end in a response fails the case. A command
// placed after the failing one shows that the script stopped there: in AssertBeforeLogic the echo
// of never must leave no trace in the output.
TEST_P(Scripts, ExactResponses) {
    ScriptCase const& c = GetParam();
    Outcome o = run(c.script);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.error, c.error);
    // A case that expects an error says nothing about the result, so 0 is demanded only of scripts
    // that end without one.
    if (c.error.empty()) {
        EXPECT_EQ(o.result, 0);
    }
}

// clang-format off
ScriptCase const scriptCases[] = {
    // output conventions and state commands
    {"PrintSuccess", "(set-option :print-success true)(set-logic QF_UF)(declare-fun a () Bool)(assert a)",
     "success\nsuccess\nsuccess\nsuccess\n", ""},
    {"PrintSuccessPushPop", "(set-option :print-success true)(set-logic QF_UF)(push 1)(pop 1)",
     "success\nsuccess\nsuccess\nsuccess\n", ""},
    {"AssertBeforeLogic", "(assert true)(echo \"never\")", "", err("Illegal command before set-logic: assert")},
    {"DeclareSortBeforeLogic", "(declare-sort U 0)", "", err("illegal command before set-logic: declare-sort")},
    {"CheckSatBeforeLogic", "(check-sat)", "", err("Illegal command before set-logic: check-sat")},
    {"UnknownLogic", "(set-logic QF_BOOL)", "", err("unknown logic QF_BOOL")},
    {"LogicTwice", "(set-logic QF_UF)(set-logic QF_UF)", "", err("logic has already been set to QF_UF")},
    {"PushNegative", "(set-logic QF_UF)(push -1)", "", err("Incorrect push command, value is negative.")},
    {"PopNegative", "(set-logic QF_UF)(pop -1)", "", err("Incorrect pop command, value is negative.")},
    {"PushTooLarge", "(set-logic QF_UF)(push 99999999999)", "", err("Illegal push command: stoi")},
    {"PopTooLarge", "(set-logic QF_UF)(pop 99999999999)", "", err("Illegal pop command: stoi")},
    {"PopAtBase", "(set-logic QF_UF)(pop 1)", "", err("Attempt to pop beyond the top of the stack")},
    {"PopPastPushes", "(set-logic QF_UF)(push 2)(pop 3)", "", err("Attempt to pop beyond the top of the stack")},
    {"PushZero", "(set-option :print-success true)(set-logic QF_UF)(push 0)(pop 0)",
     "success\nsuccess\nsuccess\nsuccess\n", ""},
    {"NotIncremental", "(set-option :incremental 0)(set-logic QF_UF)(push 1)", "",
     err("push encountered but solver not in incremental mode")},
    {"Echo", "(echo \"hi there\")", "hi there\n", ""},
    {"GetAssertions", "(set-logic QF_UF)(get-assertions)", "", err("Unknown command encountered: get-assertions")},
    {"DefineSort", "(set-logic QF_UF)(define-sort S () Bool)", "", err("Unknown command encountered: define-sort")},
    {"GetOptionMissing", "(get-option :foo)", "", err("No value for attr :foo")},
    {"SetGetOption", "(set-option :random-seed 7)(get-option :random-seed)", "7\n", ""},
    {"SetGetInfo", "(set-info :status sat)(get-info :status)", ":status sat\n", ""},
    {"GetInfoMissing", "(get-info :name)", "", err("no value for info :name")},
    {"GetProofWithoutOption", "(get-proof)", "",
     err("Option to produce proofs has not been set, skipping this command ...")},
    {"GetUnsatCoreWithoutOption", "(set-logic QF_UF)(get-unsat-core)", "",
     err("Option to produce proofs has not been set, skipping this command ...")},
    {"GetInterpolantsWithoutOption", "(get-interpolants)", "",
     err("Option to produce interpolants has not been set, skipping this command ...")},
    {"FrozenOption", "(set-logic QF_UF)(set-option :produce-proofs true)", "",
     err("set-option failed for :produce-proofs: Option cannot be changed at this point")},
    {"ExitStops", "(echo \"a\")(exit)(echo \"b\")", "a\n", ""},
    {"SimplifyWritesNothing", "(set-logic QF_UF)(declare-fun a () Bool)(assert a)(simplify)", "", ""},

    // sorts and declarations
    {"UnknownReturnSort", "(set-logic QF_UF)(declare-fun f () U)", "", err("Unknown return sort U of f")},
    {"UnknownArgSort", "(set-logic QF_UF)(declare-fun f (U) Bool)", "", err("Undefined sort U in function f")},
    {"SortTwice", "(set-logic QF_UF)(declare-sort U 0)(declare-sort U 0)", "", err("sort U already declared")},
    {"ConstUnknownSort", "(set-logic QF_UF)(declare-const c U)", "", err("Failed to declare constant c")},
    {"NonBoolAssert", "(set-logic QF_UF)(declare-sort U 0)(declare-fun u () U)(assert u)", "",
     err("Top-level assertion sort must be Bool, got U")},
    {"ForallUnsupported", "(set-logic QF_UF)(declare-sort U 0)(assert (forall ((x U)) (= x x)))", "",
     err("assertion returns an unknown sort")},

    // define-fun
    {"DefineFunSortMismatch", "(set-logic QF_UF)(declare-sort U 0)(define-fun g () U true)", "",
     err("define-fun term and return sort do not match: Bool and U\n")},
    {"DefineFunTwice", "(set-logic QF_UF)(define-fun g () Bool true)(define-fun g () Bool false)", "",
     err("define-fun failed")},
    {"DefineFunUnknownBody", "(set-logic QF_UF)(define-fun g () Bool (forall ((x Bool)) x))", "",
     err("define-fun returns an unknown sort")},
    {"DefineFunParamSort", "(set-logic QF_UF)(define-fun g ((x V)) Bool true)", "",
     err("Undefined sort V in function g")},
    {"DefineFunAfterPop",
     "(set-logic QF_UF)(push 1)(define-fun g () Bool true)(pop 1)(define-fun g () Bool false)"
     "(declare-fun a () Bool)(assert (= a g))(check-sat)(get-value (a))",
     "sat\n((a false))\n", ""},
    {"DefineFunApplied",
     "(set-logic QF_UF)(declare-sort U 0)(declare-fun f (U) U)(declare-fun c () U)"
     "(define-fun twice ((x U)) U (f (f x)))(assert (not (= (twice c) (f (f c)))))(check-sat)",
     "unsat\n", ""},
    {"DefineFunArgCount", "(set-logic QF_UF)(define-fun g ((x Bool)) Bool x)(assert (g true false))", "",
     err("Function instantiation argument count mismatch")},

    // let
    {"LetNoScoping", "(set-logic QF_UF)(assert (let ((and true)) and))", "",
     err("Names marked as no scoping cannot be overloaded with let variables: and")},
    {"LetParallel",
     "(set-logic QF_UF)(declare-fun x () Bool)(declare-fun y () Bool)"
     "(assert (let ((x y) (y x)) (and x (not y))))(check-sat)(get-value (x y))",
     "sat\n((x false)(y true))\n", ""},
    {"LetShadowRestored",
     "(set-logic QF_UF)(declare-fun x () Bool)(declare-fun y () Bool)"
     "(assert (and (let ((x y)) (let ((x (not x))) x)) x))(check-sat)(get-value (x y))",
     "sat\n((x true)(y false))\n", ""},

    // :named and get-assignment
    {"NamedAssignment",
     "(set-logic QF_UF)(declare-fun a () Bool)(declare-fun b () Bool)"
     "(assert (! a :named n))(assert (! (not b) :named m))(check-sat)(get-assignment)",
     "sat\n((n true) (m true))\n", ""},
    {"NamedNoNames", "(set-logic QF_UF)(declare-fun a () Bool)(assert a)(check-sat)(get-assignment)",
     "sat\n()\n", ""},
    {"NamedTwice", "(set-logic QF_UF)(declare-fun a () Bool)(assert (! a :named n))(assert (! (not a) :named n))",
     "", err("name n already exists")},
    {"NamedPoppedForgotten",
     "(set-logic QF_UF)(declare-fun a () Bool)(push 1)(assert (! a :named n))(pop 1)"
     "(assert (! (not a) :named n))(check-sat)(get-assignment)",
     "sat\n((n true))\n", ""},
    {"AssignmentAfterUnsat", "(set-logic QF_UF)(assert false)(check-sat)(get-assignment)", "unsat\n",
     err("Last solver call not satisfiable")},

    // answers
    {"ModelOneBool", "(set-logic QF_UF)(declare-fun a () Bool)(assert a)(check-sat)(get-model)",
     "sat\n(\n  (define-fun a () Bool\n    true)\n)\n", ""},
    {"ModelDeclareConst", "(set-logic QF_UF)(declare-const a Bool)(assert (not a))(check-sat)(get-model)",
     "sat\n(\n  (define-fun a () Bool\n    false)\n)\n", ""},
    {"ValueBeforeCheck", "(set-logic QF_UF)(declare-fun a () Bool)(get-value (a))", "",
     err("Command get-value called, but solver is not in SAT state")},
    {"ModelAfterUnsat", "(set-logic QF_UF)(assert false)(check-sat)(get-model)", "unsat\n",
     err("Command get-model called, but solver is not in SAT state")},
    {"StatusSatButUnsat", "(set-info :status sat)(set-logic QF_UF)(assert false)(check-sat)(echo \"on\")",
     "unsat\n(error \"check status which says sat\")\non\n", ""},
    {"StatusUnsatButSat", "(set-info :status unsat)(set-logic QF_UF)(assert true)(check-sat)",
     "sat\n(error \"check status which says unsat\")\n", ""},
    // a sort symbol takes exactly as many sorts as it was declared with
    {"SortWithoutItsArguments", "(set-logic QF_UF)(declare-sort U 1)(declare-fun x () U)", "",
     err("Sort U needs exactly 1 argument sorts, got 0")},
    {"SortWithArgumentsItHasNot", "(set-logic QF_UF)(declare-sort U 0)(declare-fun f ((U Bool)) Bool)", "",
     err("Sort U needs exactly 0 argument sorts, got 1")},
    {"SortInAsWithoutItsArguments",
     "(set-logic QF_UF)(declare-sort U 1)(declare-fun x () (U Bool))(assert (= x (as x U)))", "",
     err("Sort U needs exactly 1 argument sorts, got 0")},
    {"SortWithItsArguments",
     "(set-logic QF_UF)(declare-sort U 2)(declare-fun x () (U Bool (U Bool Bool)))(assert (= x x))(check-sat)",
     "sat\n", ""},
    {"ValueEcho",
     "(set-logic QF_UF)(declare-fun a () Bool)(declare-fun |b c| () Bool)(assert (and a (not |b c|)))(check-sat)"
     "(get-value ((! a :named k) (let ((z a)) (or z |b c|)) |b c| true))",
     "sat\n(((! a :named k) true)((let ((z a)) (or z |b c|)) true)(|b c| false)(true true))\n", ""},
    {"PushPopBool",
     "(set-logic QF_UF)(declare-fun p () Bool)(declare-fun q () Bool)(assert (or p q))(push 1)(assert (not p))"
     "(assert (not q))(check-sat)(pop 1)(assert (not p))(check-sat)(get-value (p q))",
     "unsat\nsat\n((p false)(q true))\n", ""},
    {"UfCongruence",
     "(set-logic QF_UF)(declare-sort U 0)(declare-fun f (U) U)(declare-fun a () U)(declare-fun b () U)"
     "(assert (= a b))(assert (not (= (f a) (f b))))(check-sat)",
     "unsat\n", ""},
    {"QuotedAndIsUninterpreted", "(set-logic QF_UF)(assert |and|)", "", err("Unknown symbol `and '")},
    {"ValueOfIllSortedTerm",
     "(set-logic QF_UF)(declare-const p Bool)(declare-const q Bool)(assert q)(check-sat)(get-value ((and p 1) q))",
     "sat\n", err("Error parsing the term (and ...)")},
    {"ValueOfTermTheLogicRefuses",
     "(set-logic QF_UF)(declare-const p Bool)(declare-sort U 0)(declare-const u U)(declare-const q Bool)(assert q)"
     "(check-sat)(get-value (q (and p u)))",
     "sat\n", err("Unknown symbol `and Bool U'")},
    {"ValueOfUnknownConstant", "(set-logic QF_UF)(declare-const q Bool)(assert q)(check-sat)(get-value (q 1))",
     "sat\n", err("Error parsing the term 1")},

    // integer option values must fit 32 bits
    {"OptionNumeralTooLarge", "(set-option :random-seed 18446744073709551617)", "",
     err("set-option failed for :random-seed: integer value out of range (-2147483648 to 2147483647)")},
    {"OptionNumeralJustTooLarge", "(set-option :verbosity 2147483648)", "",
     err("set-option failed for :verbosity: integer value out of range (-2147483648 to 2147483647)")},
    {"OptionNumeralJustTooSmall", "(set-option :foo -2147483649)", "",
     err("set-option failed for :foo: integer value out of range (-2147483648 to 2147483647)")},
    {"OptionNumeralInAList", "(set-option :foo (1 (2 4294967296)))", "",
     err("set-option failed for :foo: integer value out of range (-2147483648 to 2147483647)")},
    {"OptionHexTooWide", "(set-option :foo #x100000000)", "", err("set-option failed for :foo: value wider than 32 bits")},
    {"OptionBinaryTooWide", "(set-option :foo #b111111111111111111111111111111111)", "",
     err("set-option failed for :foo: value wider than 32 bits")},
    {"OptionNumeralsAtTheBounds",
     "(set-option :random-seed 2147483647)(get-option :random-seed)(set-option :foo -2147483648)(get-option :foo)"
     "(set-option :bar #x0000FFFFFFFF)(get-option :bar)(set-option :baz #b011111111111111111111111111111111)"
     "(get-option :baz)",
     "2147483647\n-2147483648\n4294967295\n4294967295\n", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Interpret, Scripts, testing::ValuesIn(scriptCases),
                         [](testing::TestParamInfo<ScriptCase> const& info) { return std::string(info.param.name); });

// The second set-logic is there to fail: its message names the logic already in force, which
// reveals what ALL was turned into.
TEST(Interpret, AllIsAuflira) {
    Outcome o = run("(set-logic ALL)(set-logic QF_UF)");
    // In a build without that solver the first set-logic throws, so the second does not run and
    // the message is a different one.
    if (o.error.find("no solver for logic QF_AUFLIRA") != std::string::npos) {
        // Without the arithmetic solver the failed set-logic leaves no logic.
        EXPECT_EQ(run("(set-logic ALL)").error, o.error);
        // The interpreter is built by hand here because hasLogic must be asked after the
        // exception, when a helper that returns only an Outcome would have nothing left to ask.
        SMTConfig config;
        Interpret interp(config);
        char first[] = "(set-logic ALL)";
        EXPECT_THROW(interp.interpFile(first), ErrorResponse);
        EXPECT_FALSE(interp.hasLogic());
        GTEST_SKIP() << "no arithmetic solver in this build";
    }
    EXPECT_EQ(o.error, err("logic has already been set to QF_AUFLIRA"));
}

// A script given as a whole is parsed to its end before its first command runs, so the missing
// parenthesis also suppresses the echo. The parser reports to standard output and through result
// 1, and nothing is thrown. The pipe reader differs: it has already run the complete commands when
// it meets a broken tail.
TEST(Interpret, SyntaxErrorRunsNothing) {
    Outcome o = run("(echo \"a\")(set-logic QF_UF");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.out.find("a\n"), std::string::npos);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // wording after the prefix is left open.
    EXPECT_EQ(o.out.rfind("At interactive input: ", 0), 0u) << o.out;
}

// Only the error form and the offending name are checked, so the rest of the message may change.
// The empty output shows that the echo after the failing assert was not reached.
TEST(Interpret, UnknownSymbolIsAnErrorResponse) {
    Outcome o = run("(set-logic QF_UF)(assert nosuch)(echo \"never\")");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.error.rfind("(error \"", 0), 0u) << o.error;
    EXPECT_NE(o.error.find("nosuch"), std::string::npos) << o.error;
}

// At verbosity 2 the reason for the refusal is also printed, as an SMT-LIB comment line that
// starts with a semicolon. ForallUnsupported in the table fails with the same error at the default
// verbosity and prints nothing.
TEST(Interpret, VerbosityComments) {
    Outcome o = run("(set-option :verbosity 2)(set-logic QF_UF)(declare-sort U 0)(assert (exists ((x U)) (= x x)))");
    EXPECT_EQ(o.out, "; Unknown term type\n");
    EXPECT_EQ(o.error, err("assertion returns an unknown sort"));
}

// Three scripts run on one interpreter, so the option must survive the failed command between
// them. The refused value is 2 to the power 32, whose low 32 bits are all zero: had it been cut
// down to 32 bits, the seed would now read 0 and not 7.
TEST(Interpret, OptionValueOutOfRangeLeavesTheOptionAsItWas) {
    SMTConfig config;
    Interpret interp(config);
    EXPECT_EQ(tallisk::test::runScriptOn(interp, config, "(set-option :random-seed 7)").error, "");
    EXPECT_EQ(tallisk::test::runScriptOn(interp, config, "(set-option :random-seed 4294967296)").error,
              err("set-option failed for :random-seed: integer value out of range (-2147483648 to 2147483647)"));
    Outcome o = tallisk::test::runScriptOn(interp, config, "(get-option :random-seed)");
    EXPECT_EQ(o.out, "7\n");
    // Reads the seed through the configuration as well, since get-option shows only the
    // interpreter's answer.
    EXPECT_EQ(config.random_seed(), 7.0);
}

// The nesting is ten times the limit named in the message. Code that recursed once per level
// without a limit could exhaust the stack, which would kill the test process and not just fail
// this test.
TEST(Interpret, DeepNestingIsRefusedNotACrash) {
    std::string script = "(set-logic QF_UF)(declare-fun a () Bool)(assert ";
    int const depth = 100000;
    for (int i = 0; i < depth; ++i) script += "(not ";
    script += "a";
    // These close the depth negations; the one added after them closes the assert.
    script += std::string(depth, ')');
    script += ")";
    Outcome o = run(script);
    EXPECT_EQ(o.error, err("term nested too deeply (more than 10000 levels)"));
}

TEST(Interpret, ModelRenamesClashingFormals) {
    // The constant x may collide with the default formal name of f, and g's
    // name starts with x; whatever the names, the model text must declare
    // every function with formals that are not declared constants.
    Outcome o = run("(set-logic QF_UF)(declare-sort U 0)(declare-fun x () U)(declare-fun x!0 () U)"
                    "(declare-fun f (U) U)(declare-fun xg (U) U)(declare-fun c () U)"
                    "(assert (= (f x) c))(assert (not (= (f c) c)))(assert (= (xg c) x))(check-sat)(get-model)");
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.out.rfind("sat\n(\n", 0), 0u) << o.out;
    // The two searches that follow pass when their text is absent, so this one first makes sure
    // that f is in the model at all.
    EXPECT_NE(o.out.find("  (define-fun f ("), std::string::npos) << o.out;
    // Only the clashing formal x is ruled out. Which other name the printer picks is left to it.
    EXPECT_EQ(o.out.find("(define-fun f ((x U))"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("(define-fun xg ((x U))"), std::string::npos) << o.out;
}

TEST(Interpret, ModelFormalsLeaveLaterDeclarationsFree) {
    // The first model names f's formal x0 and g's formals x1, x2; the script
    // may declare those names afterwards with other sorts and arities, and
    // the second model names the formals of f and g around them.
    Outcome o = run("(set-logic QF_UF)(declare-sort U 0)(declare-fun f (U) Bool)(declare-fun g (U U) U)"
                    "(declare-const y U)(assert (f y))(assert (= (g y y) y))(check-sat)(get-model)"
                    "(declare-const x0 Bool)(declare-fun x1 (U) U)(declare-const x2 U)"
                    "(assert (not x0))(assert (= (x1 y) x2))(assert (not (= x2 y)))(check-sat)(get-model)");
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.out.rfind("sat\n(\n", 0), 0u) << o.out;
    // The closing parenthesis of the first model followed by the second sat marks the border
    // between the two answers. Cutting there matters because the first model may rightly use x0,
    // x1 and x2 as formals, and the searches below must not see them.
    std::size_t const second = o.out.find(")\nsat\n(\n");
    ASSERT_NE(second, std::string::npos) << o.out;
    std::string const model2 = o.out.substr(second);
    EXPECT_NE(model2.find("(define-fun x0 () Bool"), std::string::npos) << o.out;
    EXPECT_NE(model2.find("(define-fun x2 () U"), std::string::npos) << o.out;
    // The function x1 is printed too, and its own formal must start with r, not with the x that
    // the declared names start with.
    EXPECT_NE(model2.find("(define-fun x1 ((r"), std::string::npos) << o.out;
    // A formal list that opened with x0 would hide the Bool constant x0 inside that definition.
    EXPECT_EQ(model2.find("((x0 "), std::string::npos) << o.out;
    // Matches x2 only as a formal. The constant itself is printed with an empty parameter list
    // between name and sort, so it does not match.
    EXPECT_EQ(model2.find("(x2 U)"), std::string::npos) << o.out;
}

// The interpreter works on a logic that the caller owns. The text has no set-logic, so the solver
// that takes the assertions is created by an explicit call before the text is interpreted.
TEST(Interpret, ParsedFormulaOverCallersLogic) {
    Logic logic(QF_UF);
    SMTConfig config;
    {
        Interpret interp(config, logic);
        interp.createMainSolver("test");
        char text[] = "(declare-fun a () Bool)(declare-fun b () Bool)(assert a)(assert (or a b))";
        ASSERT_EQ(interp.interpFile(text), 0);
        // A constant is resolved as a function symbol with an empty argument list.
        PTRef a = logic.resolveTerm("a", vec<PTRef>());
        PTRef b = logic.resolveTerm("b", vec<PTRef>());
        // Terms are compared by reference, so this holds only while the logic returns the same
        // PTRef for a term that is built twice. The two assertions appear as one conjunction.
        EXPECT_EQ(interp.getParsedFormula(), logic.mkAnd(a, logic.mkOr(vec<PTRef>{a, b})));
        EXPECT_EQ(interp.getMainSolver().check(), s_True);
    }
    // the logic outlives the interpreter and keeps the declarations
    EXPECT_NO_THROW(logic.resolveTerm("a", vec<PTRef>()));
}

// The same Logic is used for three texts in a row. Asserting a twice adds nothing to the
// conjunction, and a text without assertions gives true, the value of an empty conjunction.
TEST(LogicParseFormula, ConjunctionOfAssertions) {
    Logic logic(QF_UF);
    PTRef f = logic.parseFormula("(declare-fun a () Bool)(declare-fun b () Bool)(assert (not b))(assert a)(assert a)");
    PTRef a = logic.resolveTerm("a", vec<PTRef>());
    PTRef b = logic.resolveTerm("b", vec<PTRef>());
    EXPECT_EQ(f, logic.mkAnd(logic.mkNot(b), a));
    EXPECT_EQ(logic.parseFormula(""), logic.getTerm_true());
    // declarations stay: a second text can use them
    EXPECT_EQ(logic.parseFormula("(assert (and a (not b)))"), logic.mkAnd(a, logic.mkNot(b)));
}

// Separates three kinds of failure by what they leave behind. A syntax error declares nothing, an
// unknown symbol keeps the declarations made before it, and a refused command stops the text
// before its first declaration.
TEST(LogicParseFormula, Failures) {
    Logic logic(QF_UF);
    // The parser writes its syntax message to standard output; capturing it keeps it out of the
    // test log. The capture must be ended below, because GoogleTest allows only one at a time.
    testing::internal::CaptureStdout();
    try {
        logic.parseFormula("(declare-fun a () Bool)(assert a");
        // Reached only if the call returned normally, so a missing exception fails the test and
        // does not pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (ApiException const& e) {
        EXPECT_STREQ(e.what(), "Failed to parse input formula");
    }
    testing::internal::GetCapturedStdout();
    EXPECT_THROW(logic.resolveTerm("a", vec<PTRef>()), ApiException); // nothing was declared

    try {
        logic.parseFormula("(declare-fun c () Bool)(assert nosuch)");
        ADD_FAILURE() << "no exception";
    } catch (ErrorResponse const& e) {
        EXPECT_NE(std::string(e.what()).find("nosuch"), std::string::npos);
    }
    // Commands run in order and are not rolled back, so c is still known although the same text
    // failed at its assert.
    EXPECT_NO_THROW(logic.resolveTerm("c", vec<PTRef>())); // declared before the error

    // a formula text is not a script: solver commands are refused before
    // anything runs
    for (char const* text : {"(declare-fun d () Bool)(check-sat)", "(declare-fun d () Bool)(exit)",
                             "(set-option :stats-out \"x\")", "(push 1)"}) {
        EXPECT_THROW(logic.parseFormula(text), ErrorResponse) << text;
    }
    // Two of the refused texts declare d before the forbidden command. That d is still unknown
    // shows the check covers the whole text before any of it runs.
    EXPECT_THROW(logic.resolveTerm("d", vec<PTRef>()), ApiException);
}

// Runs the pipe reader over the given standard input.
Outcome runPipe(std::string const& input) {
    // Has to be a writable array, since mkstemp replaces the six X characters with the name it
    // chose.
    char path[] = "/tmp/tallisk-pipe-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // Writing left the file offset at the end. Without this step the reader would meet end of file
    // at once and each case would look like empty input.
    lseek(fd, 0, SEEK_SET);
    // Keeps the real standard input reachable under another number, because dup2 on the next line
    // closes what descriptor 0 refers to.
    int saved = dup(0);
    dup2(fd, 0);
    close(fd);
    // Removes only the name. The data stays readable through descriptor 0 until that is replaced
    // further down, and no file is left over however the run ends.
    unlink(path);
    SMTConfig config;
    Interpret interp(config);
    Outcome o;
    testing::internal::CaptureStdout();
    // When interpPipe throws, the assignment does not happen and result keeps its initial value,
    // which the cases in Responses expect to be -1. A syntax error in an incomplete tail returns 1
    // instead, without an exception.
    try {
        o.result = interp.interpPipe();
    } catch (ApiException const& e) {
        o.error = e.what();
    }
    // Capturing ends before the model check at the bottom, so anything printed by that check
    // cannot get into the compared output.
    o.out = testing::internal::GetCapturedStdout();
    // Gives the process its own standard input back. It is reached after an ApiException too,
    // since the handler above falls through to here.
    dup2(saved, 0);
    close(saved);
    tallisk::test::expectModelOfLastAnswer(interp, config);
    return o;
}

// The reader must find where each command ends, so several inputs hide parentheses in comments,
// quoted symbols and strings. The symbol |p (| has one opening parenthesis that must not be
// counted, or the declaration would seem to go on to the end of input. After exit nothing more
// matters, not even an unclosed command. The last case is balanced but malformed: it prints the
// syntax message and also throws.
TEST(InterpretPipe, Responses) {
    struct {
        char const* input;
        char const* out;
        std::string error;
        // Cases that leave this out expect a normal finish.
        int result = 0;
    } const cases[] = {
        {"(set-logic QF_UF)(echo \"a\")(exit)(echo \"b\")", "a\n", ""},
        {"(set-logic QF_UF) (exit) (check-sat)", "", ""},
        {"(set-logic QF_UF) (exit) (check-sat", "", ""},
        {")", "", err("pipe reader: unbalanced parentheses"), -1},
        // an incomplete tail is the syntax error a file would give
        {"(echo \"x\")(set-logic",
         "x\nAt interactive input: syntax error, unexpected end of file, expecting TK_SYM or TK_QSYM\n", "", 1},
        {"(echo \"x\") stray", "x\nAt interactive input: syntax error, unexpected TK_SYM, expecting end of file\n", "",
         1},
        {"(echo \"x\") ; only a comment follows", "x\n", ""},
        {"; a comment with ( and |\n(set-logic QF_UF)(declare-fun |p (| () Bool)(assert (! |p (| :named n))"
         "(check-sat)(get-assignment)(echo \"text with ) inside\")",
         "sat\n((n true))\ntext with ) inside\n", ""},
        {"(set-logic QF_UF)(assert true", "At interactive input: syntax error, unexpected end of file, expecting ')'\n",
         "", 1},
        {"(echo \"a \\\")( b\")(echo \"c\")", "a \")( b\nc\n", ""}, // escapes as in files
        {"(set-logic QF_UF)(set-logic)",
         "At interactive input: syntax error, unexpected ')', expecting TK_SYM or TK_QSYM\n", err("scanner"), -1},
    };
    for (auto const& c : cases) {
        Outcome o = runPipe(c.input);
        EXPECT_EQ(o.out, c.out) << c.input;
        EXPECT_EQ(o.error, c.error) << c.input;
        EXPECT_EQ(o.result, c.result) << c.input;
    }
}

// The 200 declarations make about 5,100 characters, so the commands cannot all arrive in one small
// read. Asking for v0 and v199, the first and the last declared, shows that neither end of the
// input was lost.
TEST(InterpretPipe, LongInputAcrossManyReads) {
    std::string script = "(set-logic QF_UF)";
    for (int i = 0; i < 200; ++i) script += "(declare-fun v" + std::to_string(i) + " () Bool)";
    script += "(assert (and v0 (not v199)))(check-sat)(get-value (v0 v199))";
    Outcome o = runPipe(script);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.out, "sat\n((v0 true)(v199 false))\n");
}

// ---- the tallisk command ----

std::string commandPath() {
    char exe[4096];
    // readlink does not append a terminating zero, so the string below is built from the returned
    // length. /proc/self/exe is the Linux link to the running test program.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    // An empty path makes the access check in the command tests fail, and they are then skipped.
    if (n <= 0) return "";
    std::string p(exe, static_cast<std::size_t>(n));
    // With the test program at /b/test/t, the two cuts give /b/test and then /b, and the result is
    // /b/bin/tallisk.
    p = p.substr(0, p.rfind('/')); // .../test
    p = p.substr(0, p.rfind('/')); // build root
    return p + "/bin/tallisk";
}

std::string sourceRoot() {
    std::string p = __FILE__; // .../test/smtlib/InterpretTest.cc
    // Cuts off the file name, smtlib and test in turn, so /s/test/smtlib/InterpretTest.cc becomes
    // /s. Moving this file to another depth means changing the 3, and the compiler has to be given
    // a full path.
    for (int i = 0; i < 3; ++i) p = p.substr(0, p.rfind('/'));
    return p;
}

// Hands cmd to the shell and returns what it writes to standard output. Standard error is not
// collected unless cmd redirects it. The status is -1 when the command could not be started or did
// not exit normally.
std::string runCommand(std::string const& cmd, int& status) {
    FILE* f = popen(cmd.c_str(), "r");
    std::string out;
    if (!f) {
        status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    // Called after the pipe has been read to its end, so the command is not cut off while writing.
    // It waits for the shell and returns a wait status, which has to be decoded before it can be
    // compared with an exit code.
    int st = pclose(f);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

TEST(TalliskCommand, HelloFromFileAndStdin) {
    std::string bin = commandPath();
    // A build that holds only the tests has no command to run, so this is a skip and not a
    // failure.
    if (access(bin.c_str(), X_OK) != 0) GTEST_SKIP() << "tallisk not built at " << bin;
    // The single quotes keep the path one shell word even if it contains blanks.
    std::string hello = "'" + sourceRoot() + "/examples/hello.smt2'";
    std::string const expected = "unsat\nsat\n((p true)((= a b) true))\n";
    int status = 0;
    EXPECT_EQ(runCommand("'" + bin + "' " + hello, status), expected);
    EXPECT_EQ(status, 0);
    // The same text now arrives through standard input, and both ways must give identical output
    // and status.
    EXPECT_EQ(runCommand("'" + bin + "' < " + hello, status), expected);
    EXPECT_EQ(status, 0);
}

TEST(TalliskCommand, ErrorsAndExitStatus) {
    std::string bin = commandPath();
    if (access(bin.c_str(), X_OK) != 0) GTEST_SKIP() << "tallisk not built at " << bin;
    int status = 0;
    // A shell pipeline ends with the status of its last command, so the status belongs to tallisk
    // and not to printf. The output stops after the error, which shows that the second echo did
    // not run.
    EXPECT_EQ(runCommand("printf '(echo \"a\")(assert true)(echo \"b\")' | '" + bin + "'", status),
              "a\n(error \"Illegal command before set-logic: assert\")\n\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(runCommand("printf '(set-logic #X1)' | '" + bin + "'", status), "Syntax error at line 1 near #\n");
    EXPECT_EQ(status, 1);
    // Only the status is checked, so the message is thrown away.
    runCommand("'" + bin + "' /nonexistent/file.smt2 2>/dev/null", status);
    EXPECT_EQ(status, 1);
    // The message goes to standard error, so it is merged into the output here in order to be
    // compared.
    EXPECT_EQ(runCommand("'" + bin + "' / 2>&1", status), "tallisk: cannot read /: Is a directory\n");
    EXPECT_EQ(status, 1);
    // An incomplete last command fails through standard input as in a file.
    EXPECT_EQ(runCommand("printf '(set-logic QF_UF)(check-sat)(check-sat' | '" + bin + "'", status),
              "sat\nAt interactive input: syntax error, unexpected end of file, expecting ')'\n");
    EXPECT_EQ(status, 1);
}

} // namespace

namespace {

// A valid pair is printed first, so the exceptions that follow can be put down to the bad
// reference and not to the setup.
TEST(InterpretDefinitionText, RefusesWhatIsNoTerm) {
    SMTConfig config;
    Logic logic(QF_UF);
    Interpret interpreter(config, logic);
    PTRef const p = logic.mkBoolVar("p");
    EXPECT_EQ(interpreter.printDefinitionSmtlib(p, logic.getTerm_false()), "  (define-fun p () Bool\n    false)\n");
    // One reference is the undefined one, the other is built from a number and was not obtained
    // from this logic. Each is tried both as the symbol to define and as its value, with a valid
    // term in the other place, so both arguments must be checked.
    for (PTRef bad : {PTRef::Undef, PTRef{0x10000000}}) {
        EXPECT_THROW(interpreter.printDefinitionSmtlib(bad, logic.getTerm_false()), ApiException);
        EXPECT_THROW(interpreter.printDefinitionSmtlib(p, bad), ApiException);
    }
}

} // namespace
