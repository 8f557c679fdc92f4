// get-interpolants: partitions by assertion, by name and by conjunction, path
// interpolants, the output layout, and the error responses.
#include "support/InterpretRun.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using tallisk::test::runScript;

std::string err(std::string const& msg) { return "(error \"" + msg + "\")\n\n"; }

std::string const header = "(set-option :produce-interpolants 1)(set-logic QF_UF)"
                           "(declare-fun a () Bool)(declare-fun b () Bool)(declare-fun c () Bool)";

// One script with its whole standard output (or, with outPrefix, how that
// output begins) and its error response (empty when there is none).
struct Case {
    std::string script;
    std::string out;
    std::string error = "";
    bool outPrefix = false;
};

void expectResponses(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script);
        auto o = runScript(c.script);
        if (c.outPrefix)
            EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << o.out;
        else
            EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.error, c.error.empty() ? "" : err(c.error));
    }
}

TEST(InterpretInterpolantsTest, SingleInterpolantInEachBasicSystem) {
    std::vector<Case> cases;
    for (char const* algo : {"0", "1", "2"})
        cases.push_back({header + "(set-option :interpolation-bool-algorithm " + algo +
                             ")(assert (and a b))(assert (and (not b) c))(check-sat)(get-interpolants (and a b))",
                         "unsat\n(b)\n"});
    expectResponses(cases);
}

TEST(InterpretInterpolantsTest, NamedAssertionsGivePathInterpolants) {
    expectResponses({
        {header + "(assert (! (and a b) :named A1))(assert (! (=> b c) :named A2))(assert (! (not c) :named A3))"
                  "(check-sat)(get-interpolants A1 A2)",
         "unsat\n(b\n c)\n"},
        // A conjunction of assertions stands for all of them.
        {header + "(assert (or a b))(assert (not a))(assert (not b))(check-sat)"
                  "(get-interpolants (and (or a b) (not a)))",
         "unsat\n(b)\n"},
    });
}

TEST(InterpretInterpolantsTest, CertifiedOverFramesAndAssumptions) {
    expectResponses({
        // b's first assertion was popped: only the later one is a partition,
        // and its partition index is not its position, since the check with
        // assumptions took an index too.
        {header + "(set-option :certify-interpolants 1)(set-option :verbosity 1)"
                  "(assert (or a c))(push 1)(assert (! (and b (not c)) :named P))(pop 1)"
                  "(check-sat-assuming (b))(assert (and b (not c)))(assert (not a))(check-sat)"
                  "(get-interpolants (and b (not c)))",
         "sat\nunsat\n; Final interpolant is sound\n((not c))\n"},
        // The popped name is gone.
        {header + "(assert (or a c))(push 1)(assert (! (not c) :named P))(pop 1)(assert (not a))"
                  "(assert (not c))(check-sat)(get-interpolants P)",
         "unsat\n", "Unknown symbol `P '"},
        // A pushed frame against frame 0, named.
        {header + "(set-option :certify-interpolants 1)(set-option :verbosity 1)"
                  "(assert (! (and (or a b) (=> a c)) :named A))(push 1)(assert (and (not b) (not c)))"
                  "(check-sat)(get-interpolants A)",
         "unsat\n; Final interpolant is sound\n(", "", true},
    });
}

TEST(InterpretInterpolantsTest, ErrorResponses) {
    std::string const unsat = "(assert (and a b))(assert (not b))(check-sat)";
    expectResponses({
        {header + unsat + "(get-interpolants c)", "unsat\n", "Invalid arguments of get-interpolants command"},
        {header + unsat + "(get-interpolants (or a b))", "unsat\n", "Invalid arguments of get-interpolants command"},
        {header + unsat + "(get-interpolants (and (and a b) c))", "unsat\n",
         "Invalid arguments of get-interpolants command"},
        {header + unsat + "(get-interpolants)", "unsat\n", "Invalid arguments of get-interpolants command"},
        {header + "(assert a)(check-sat)(get-interpolants a)", "sat\n",
         "Cannot interpolate, solver is not in UNSAT state!"},
        {header + "(assert a)(get-interpolants a)", "", "Cannot interpolate, solver is not in UNSAT state!"},
        {"(set-logic QF_UF)(declare-fun a () Bool)(assert a)(assert (not a))(check-sat)(get-interpolants a)", "unsat\n",
         "Option to produce interpolants has not been set, skipping this command ..."},
        {"(set-option :produce-interpolants 1)(get-interpolants a)", "",
         "Illegal command before set-logic: get-interpolants"},
        // The answer rests on formulas no longer asserted.
        {header + "(assert a)(push 1)(assert (not a))(check-sat)(pop 1)(get-interpolants a)", "unsat\n",
         "Interpolation context cannot be created if solver is not in UNSAT state"},
        {header + "(assert (or a b))(check-sat-assuming ((not a) (not b)))(get-interpolants (or a b))", "unsat\n",
         "Interpolation context cannot be created if solver is not in UNSAT state"},
        {header + "(set-option :interpolation-bool-algorithm 6)" + unsat + "(get-interpolants (and a b))", "unsat\n",
         "Please choose 0/1/2/3/4/5 as values for itp_bool_algo"},
    });
}

TEST(InterpretInterpolantsTest, CnfInterpolantsAreRefused) {
    // Not an error response: the standard logic error leaves the interpreter.
    std::string script = header + "(set-option :cnf-interpolants 1)(assert a)(assert (not a))(check-sat)"
                                  "(get-interpolants a)";
    std::vector<char> text(script.begin(), script.end());
    text.push_back('\0');
    SMTConfig config;
    Interpret interp(config);
    testing::internal::CaptureStdout();
    try {
        interp.interpFile(text.data());
        ADD_FAILURE() << "no exception";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "Not supported at the moment");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unsat\n");
}

} // namespace
} // namespace tallisk
