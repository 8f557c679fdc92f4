// get-assignment and get-value on named terms that preprocessing rewrites
// away before the search (ite elimination, split conjunctions,
// substitutions), and model answers over long chains of applications.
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

Outcome run(std::string const& script) { return tallisk::test::runScript(script); }

struct AssignmentCase {
    char const* name;
    char const* script;
    char const* out;
};

void PrintTo(AssignmentCase const& c, std::ostream* os) { *os << c.name; }

class Assignment : public testing::TestWithParam<AssignmentCase> {};

TEST_P(Assignment, Answers) {
    AssignmentCase const& c = GetParam();
    Outcome const o = run(c.script);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.out, c.out);
}

#define UF_HEADER "(set-logic QF_UF)(declare-sort U 0)(declare-fun a () U)(declare-fun b () U)"

AssignmentCase const assignmentCases[] = {
    // The named equality contains an ite: the assertion is rewritten over an
    // auxiliary variable and the named term itself never reaches the search.
    {"NamedIteEquality",
     UF_HEADER "(declare-fun c () Bool)(assert (! (= a (ite c b a)) :named n))(assert (not (= a b)))"
               "(check-sat)(get-assignment)",
     "sat\n((n true))\n"},
    // A Boolean ite named as a whole, and its negation asserted false.
    {"NamedBoolIte",
     UF_HEADER "(declare-fun p () Bool)(declare-fun q () Bool)(assert (! (ite p q (not q)) :named n))"
               "(assert p)(check-sat)(get-assignment)(get-value (q))",
     "sat\n((n true))\n((q true))\n"},
    // A named term that is false in the model: (ite c a b) = b holds, so
    // the named disequality is false.
    {"NamedIteFalse",
     UF_HEADER "(declare-fun c () Bool)(assert (or (! (not (= b (ite c a b))) :named n) (= a a)))"
               "(assert (not c))(check-sat)(get-assignment)",
     "sat\n((n false))\n"},
    // A top-level conjunction is split into its conjuncts.
    {"NamedConjunction",
     "(set-logic QF_UF)(declare-fun p () Bool)(declare-fun q () Bool)(assert (! (and p q) :named n))"
     "(check-sat)(get-assignment)",
     "sat\n((n true))\n"},
    // Clausified and eliminated names side by side keep the naming order.
    {"MixedOrder",
     UF_HEADER "(declare-fun c () Bool)(declare-fun p () Bool)(assert (! p :named first))"
               "(assert (! (= a (ite c a b)) :named second))(assert (! (not (= a b)) :named third))"
               "(check-sat)(get-assignment)",
     "sat\n((first true) (second true) (third true))\n"},
    // get-value of the same terms evaluates them in the model.
    {"GetValueOfIteTerms",
     UF_HEADER "(declare-fun c () Bool)(assert (= a (ite c b a)))(assert (not (= a b)))(check-sat)"
               "(get-value (c (= a (ite c b a)) (ite c b a)))",
     "sat\n((c false)((= a (ite c b a)) true)((ite c b a) (as @2 U)))\n"},
    // With models disabled only the search and the assertions can answer: a
    // clausified term is answered, an asserted one the search never saw is
    // true, an unasserted one it never saw is read under the values the
    // search gave its atoms (c is true, so k is (= b a)), and a constant
    // that occurs nowhere else stays unknown.
    {"ModelsDisabledAnswerFromTheSearch",
     "(set-option :produce-models false)" UF_HEADER "(declare-fun c () Bool)(declare-fun p () Bool)"
     "(declare-fun q () Bool)(assert (! p :named m))(assert (! (= a (ite c a b)) :named n))"
     "(assert (not (= a b)))(assert (or p (! (= b (ite c a b)) :named k)))(assert (or p (! q :named j)))"
     "(check-sat)(get-assignment)",
     "sat\n((m true) (n true) (k false) (j unknown))\n"},
};

INSTANTIATE_TEST_SUITE_P(Interpret, Assignment, testing::ValuesIn(assignmentCases),
                         [](testing::TestParamInfo<AssignmentCase> const& i) { return std::string(i.param.name); });

// A chain t_k = f(t_{k-1}) built through definitions, far deeper than a
// term can be written: every answer lists the right values.
TEST(InterpretDeepChain, ModelAndValuesOfALongChain) {
    int const depth = 20000;
    std::string script = "(set-logic QF_UF)(declare-sort U 0)(declare-fun f (U) U)(declare-fun x () U)"
                         "(declare-fun y () U)(define-fun t1 () U (f x))";
    for (int k = 2; k <= depth; k++)
        script += "(define-fun t" + std::to_string(k) + " () U (f t" + std::to_string(k - 1) + "))";
    std::string const last = "t" + std::to_string(depth);
    script += "(assert (= " + last + " y))(assert (not (= x y)))(check-sat)(get-value (" + last + " y))(get-model)";
    Outcome const o = run(script);
    ASSERT_EQ(o.error, "");
    // Values are numbered from x's: each application gets a new one.
    std::string const yValue = "(as @" + std::to_string(depth + 2) + " U)";
    std::string const valueLine = "((" + last + " " + yValue + ")(y " + yValue + "))\n";
    ASSERT_EQ(o.out.compare(0, 4, "sat\n"), 0);
    EXPECT_EQ(o.out.compare(4, valueLine.size(), valueLine), 0) << o.out.substr(0, 200);
    EXPECT_NE(o.out.find("  (define-fun y () U\n    " + yValue + ")\n"), std::string::npos);
    // f's body lists one point per level.
    std::size_t points = 0;
    for (std::size_t at = o.out.find("(ite "); at != std::string::npos; at = o.out.find("(ite ", at + 1)) points++;
    EXPECT_EQ(points, static_cast<std::size_t>(depth));
}

// get-assignment reads a named term under the learnt substitutions without
// building its rewrite, so a script numbers its later terms (and searches
// over them) as it does without the query. Each n is named in a popped frame
// and never seen by the search.
struct TermCountCase {
    char const* name;
    char const* prefix; // up to the check the query follows
    char const* suffix; // after the query
    char const* assignment;
};

void PrintTo(TermCountCase const& c, std::ostream* os) { *os << c.name; }

class AssignmentTermCount : public testing::TestWithParam<TermCountCase> {};

TEST_P(AssignmentTermCount, QueryLeavesLaterTermsAlone) {
    TermCountCase const& c = GetParam();
    auto termsAfter = [](std::string const& script, std::string& out) {
        SMTConfig config;
        Interpret interp(config);
        out = tallisk::test::runScriptOn(interp, config, script).out;
        return interp.getMainSolver().getLogic().getNumberOfTerms();
    };
    std::string with, without;
    int const withQuery = termsAfter(std::string(c.prefix) + "(get-assignment)" + c.suffix, with);
    int const withoutQuery = termsAfter(std::string(c.prefix) + c.suffix, without);
    EXPECT_EQ(with, "sat\n" + std::string(c.assignment) + "\nsat\n");
    EXPECT_EQ(without, "sat\nsat\n");
    EXPECT_EQ(withQuery, withoutQuery);
}

TermCountCase const termCountCases[] = {
    // Under e := g (or g := e), n is an equality of (h g g) (or (h e e))
    // with itself: true.
    {"UninterpretedApplications",
     "(set-option :produce-models false)(set-option :global-declarations true)(set-logic QF_UF)"
     "(declare-sort I 0)(declare-fun h (I I) I)(declare-fun P (I) Bool)(declare-fun e () I)(declare-fun g () I)"
     "(push 1)(assert (! (= (h e g) (h g e)) :named n))(pop 1)(assert (= e g))(check-sat)",
     "(declare-fun k () I)(assert (not (P k)))(assert (or (P g) (= g k)))(check-sat)", "((n true))"},
    // Under x := y + 3, n is 2y + 6 = 2y: false; m is y >= -1, the search's
    // atom, true.
    {"LinearArithmetic",
     "(set-option :produce-models false)(set-option :global-declarations true)(set-logic ALL)"
     "(declare-fun x () Int)(declare-fun y () Int)"
     "(assert (= x (+ y 3)))(assert (>= y (- 1)))(push 1)(assert (! (= (+ x x) (* 2 y)) :named n))"
     "(assert (! (>= x 2) :named m))(pop 1)(check-sat)",
     "(declare-fun k () Int)(assert (< k (+ y 10)))(assert (> k (* 2 x)))(check-sat)", "((n false) (m true))"},
};

INSTANTIATE_TEST_SUITE_P(Interpret, AssignmentTermCount, testing::ValuesIn(termCountCases),
                         [](testing::TestParamInfo<TermCountCase> const& i) { return std::string(i.param.name); });

} // namespace
