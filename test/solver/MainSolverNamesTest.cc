// Names given to asserted formulas survive if-then-else elimination: the
// solver keeps each formula as the caller asserted it beside its
// eliminated form, for name lookup and printed cores.
#include "MainSolverTestSupport.h"

#include "smtlib/Interpret.h"
#include "solver/MainSolver.h"
#include "support/ModelCheck.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tallisk::testing {
namespace {

class NamedAssertionTest : public ::testing::TestWithParam<int> {
protected:
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    SRef u = logic.declareUninterpretedSort("U");
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    PTRef z = logic.mkVar(u, "z");
    PTRef c = logic.mkBoolVar("c");

    // (= z (ite c a b)), which ite elimination rewrites.
    PTRef withIte() { return logic.mkEq(z, logic.mkIte(vec<PTRef>{c, a, b})); }

    // The parameter switches unsat cores (and so the per-formula mode) on.
    void SetUp() override {
        if (GetParam() != 0) setIntOption(config, SMTConfig::o_produce_unsat_cores, 1);
    }

    // The live names of the forms in which the solver's assertion f was given.
    static std::vector<std::string> namesOf(MainSolver& s, PTRef f) {
        std::vector<std::string> res;
        TermNames& names = s.getTermNames();
        for (PTRef t : s.getAssertedForms(f))
            if (names.isNamed(t))
                for (auto const& n : names.namesOf(t)) res.push_back(n);
        return res;
    }
};

TEST_P(NamedAssertionTest, EliminatedFormulaLeadsBackToItsName) {
    MainSolver s(logic, config, "s");
    PTRef const n1 = withIte();
    PTRef const n2 = c;
    PTRef const n3 = logic.mkNot(logic.mkEq(a, z));
    s.getTermNames().insert("n1", n1);
    s.getTermNames().insert("n2", n2);
    s.getTermNames().insert("n3", n3);
    for (PTRef f : {n1, n2, n3}) s.insertFormula(f);

    vec<PTRef> const current = s.getCurrentAssertions();
    ASSERT_EQ(current.size(), 3);
    ASSERT_NE(current[0], n1); // the ite was eliminated
    vec<PTRef> const asserted = s.getCurrentAssertionsAsAsserted();
    ASSERT_EQ(asserted.size(), 3);
    EXPECT_EQ(asserted[0], n1);
    EXPECT_EQ(asserted[1], n2);
    EXPECT_EQ(asserted[2], n3);
    EXPECT_EQ(namesOf(s, current[0]), std::vector<std::string>{"n1"});
    EXPECT_EQ(namesOf(s, current[1]), std::vector<std::string>{"n2"});
    EXPECT_EQ(namesOf(s, current[2]), std::vector<std::string>{"n3"});

    // Only the three together are unsatisfiable; the names still resolve
    // after the answer, also through the partitions' top-level formulas.
    EXPECT_EQ(s.check(), s_False);
    EXPECT_EQ(namesOf(s, current[0]), std::vector<std::string>{"n1"});
    if (GetParam() != 0) {
        vec<PTRef> const tops = s.getPartitionManager().getPartitions(PartitionMask(1));
        ASSERT_EQ(tops.size(), 1);
        EXPECT_EQ(namesOf(s, tops[0]), std::vector<std::string>{"n1"});
    }
}

TEST_P(NamedAssertionTest, AssertedFormsFollowTheFrames) {
    MainSolver s(logic, config, "s");
    s.insertFormula(logic.mkNot(logic.mkEq(a, b)));
    s.push();
    PTRef const original = withIte();
    s.insertFormula(original);
    PTRef const eliminated = s.getCurrentAssertions()[1];
    ASSERT_NE(eliminated, original);
    vec<PTRef> forms = s.getAssertedForms(eliminated);
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0], original);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, {logic.mkNot(logic.mkEq(a, b)), original}));

    // The same formula asserted twice is one form.
    s.insertFormula(original);
    forms = s.getAssertedForms(eliminated);
    EXPECT_EQ(forms.size(), 1);

    // A formula that is no current assertion (any more) stands for itself.
    ASSERT_TRUE(s.pop());
    forms = s.getAssertedForms(eliminated);
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0], eliminated);
    EXPECT_EQ(s.getCurrentAssertionsAsAsserted().size(), 1);
    EXPECT_EQ(s.check(), s_True);
    EXPECT_TRUE(test::modelSatisfiesAssertions(s, {logic.mkNot(logic.mkEq(a, b))}));
}

// The dump is the query as the caller posed it, so the solver reads it back:
// no frame or ite variable of the solver appears in it.
TEST_P(NamedAssertionTest, QueryDumpReadsBackWithTheSameAnswer) {
    for (bool contradict : {false, true}) {
        MainSolver s(logic, config, "s");
        s.insertFormula(withIte());
        s.push();
        s.insertFormula(logic.mkNot(logic.mkEq(a, b)));
        s.push();
        s.insertFormula(c);
        if (contradict) s.insertFormula(logic.mkNot(logic.mkEq(z, a)));
        sstat const answer = s.check();
        ASSERT_EQ(answer, contradict ? s_False : s_True);
        if (answer == s_True) {
            EXPECT_TRUE(test::modelSatisfiesAssertions(s, {withIte(), c}));
        }
        std::ostringstream dump;
        s.printCurrentAssertionsAsQuery(dump);
        std::string const text = dump.str();
        EXPECT_EQ(text.find(".frame"), std::string::npos) << text;
        EXPECT_EQ(text.find(".ite"), std::string::npos) << text;
        EXPECT_NE(text.find("(push 1)"), std::string::npos) << text;

        SMTConfig readConfig;
        Interpret interp(readConfig);
        std::vector<char> script(text.begin(), text.end());
        script.push_back('\0');
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int result = -1;
        try {
            result = interp.interpFile(script.data());
        } catch (std::exception const& e) {
            ADD_FAILURE() << e.what();
        }
        std::string const out = ::testing::internal::GetCapturedStdout();
        std::string const err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << out << err;
        EXPECT_EQ(out, contradict ? "unsat\n" : "sat\n") << text << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NamedAssertionTest, ::testing::Values(0, 1),
                         [](::testing::TestParamInfo<int> const& info) {
                             return info.param != 0 ? std::string("PerPartition") : std::string("Conjunction");
                         });

} // namespace
} // namespace tallisk::testing
