// Names that SMT-LIB writes between bars (blanks, a leading digit, reserved
// words, the empty name) in every answer that names something: values,
// models, assignments and unsatisfiable cores read back as the same names.
#include "support/InterpretRun.h"

#include <gtest/gtest.h>

#include <string>

namespace tallisk {
namespace {

using tallisk::test::runScript;

// Both options come before set-logic, because an option can be frozen once the logic is set. Of
// the declared names, k alone can be printed without bars.
std::string const header =
    "(set-option :produce-models true)(set-option :produce-unsat-cores true)"
    "(set-logic QF_UFLIA)(declare-const |x y| Int)(declare-const |5| Int)"
    "(declare-const |let| Int)(declare-const || Int)(declare-fun |f g| (Int) Int)(declare-const k Int)";
// These facts leave one value for each constant, so whole answers can be compared as text: |x y|
// lies strictly between 3 and 5 and must be 4, || is 0 and makes |let| 1, and |f g| maps 4 to |5|,
// which is 7.
std::string const facts = "(assert (! (> |x y| 3) :named |n 1|))(assert (= (|f g| |x y|) |5|))"
                          "(assert (! (= |let| (+ || 1)) :named ok))(assert (= || 0))(assert (< |x y| 5))"
                          "(assert (= |5| 7))(assert (= k 2))";

// The last case adds |x y| < 4 to the named fact |x y| > 3, which leaves no integer. Its core
// lists those two names but not ok, whose equation has no part in the conflict.
TEST(InterpretQuotedNames, AnswersQuoteWhatNeedsIt) {
    struct Case {
        std::string commands;
        std::string out;
    };
    Case const cases[] = {
        {"(get-value (|x y| |5| |let| || (|f g| |x y|)))", "((|x y| 4)(|5| 7)(|let| 1)(|| 0)((|f g| |x y|) 7))\n"},
        // Written with bars though plain: the same symbol, echoed plain.
        {"(get-value (|k| (+ |x y| 1)))", "((k 2)((+ |x y| 1) 5))\n"},
        {"(get-value ((let ((|a b| |x y|) (c 2)) (+ |a b| c)) (! |x y| :named |n 2|)))",
         "(((let ((|a b| |x y|) (c 2)) (+ |a b| c)) 6)((! |x y| :named |n 2|) 4))\n"},
        {"(get-value ((as |x y| Int)))", "(((as |x y| Int) 4))\n"},
        {"(get-assignment)", "((|n 1| true) (ok true))\n"},
        {"(get-model)",
         "(\n  (define-fun |x y| () Int\n    4)\n  (define-fun |5| () Int\n    7)\n"
         "  (define-fun |let| () Int\n    1)\n  (define-fun || () Int\n    0)\n"
         "  (define-fun k () Int\n    2)\n  (define-fun |f g| ((x0 Int)) Int\n    (ite (= 4 x0) 7 0))\n)\n"},
        {"(assert (! (< |x y| 4) :named |a (b)|))(check-sat)(get-unsat-core)", "unsat\n(\n|n 1|\n|a (b)|\n)\n"},
    };
    for (Case const& c : cases) {
        // The first check-sat is common to the cases, so its answer is put before the expected
        // text below and is absent from the table.
        auto o = runScript(header + facts + "(check-sat)" + c.commands);
        EXPECT_EQ(o.error, "") << c.commands;
        EXPECT_EQ(o.out, "sat\n" + c.out) << c.commands;
    }
}

TEST(InterpretQuotedNames, SortNamesAreQuoted) {
    auto o = runScript("(set-option :produce-models true)(set-logic QF_UF)(declare-sort |my sort| 0)"
                       "(declare-const |u v| |my sort|)(declare-fun g (|my sort|) Bool)(assert (g |u v|))"
                       "(check-sat)(get-value ((as |u v| |my sort|)))(get-model)");
    EXPECT_EQ(o.error, "");
    // A bare name after a blank would match here; in the quoted form a bar stands between the
    // blank and the m.
    EXPECT_EQ(o.out.find(" my sort"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("((as |u v| |my sort|) "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("(define-fun |u v| () |my sort|\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("(define-fun g ((x0 |my sort|)) Bool\n"), std::string::npos) << o.out;
}

TEST(InterpretQuotedNames, ModelReadsBackAndSatisfiesTheAssertions) {
    auto o = runScript(header + facts + "(check-sat)(get-model)");
    ASSERT_EQ(o.error, "");
    // The prefix tested here is 6 characters long, which is where substr starts; it stops before
    // the last closing parenthesis.
    ASSERT_EQ(o.out.rfind("sat\n(\n", 0), 0u) << o.out;
    // The definitions alone, in place of the declarations.
    std::string const model = o.out.substr(6, o.out.rfind(')') - 6);
    // Nothing is declared in this second run, so the symbols get their meaning from the printed
    // definitions alone, and a name that read back differently would be unknown.
    std::string const check = "(set-logic QF_UFLIA)" + model +
                              "(assert (and (> |x y| 3) (= (|f g| |x y|) |5|) (= |let| (+ || 1)) (= || 0)"
                              " (< |x y| 5) (= |5| 7) (= k 2)))(check-sat)";
    auto r = runScript(check);
    EXPECT_EQ(r.error, "") << check;
    EXPECT_EQ(r.out, "sat\n") << check;
}

} // namespace
} // namespace tallisk
