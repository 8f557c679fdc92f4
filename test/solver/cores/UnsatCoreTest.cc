// Unsat cores: the accessor's checks, the printed forms, minimisation, names
// across preprocessing, and frames.
#include "../MainSolverTestSupport.h"
#include "CoreCheck.h"

#include "foundation/Exceptions.h"
#include "smtlib/Interpret.h"
#include "solver/MainSolver.h"
#include "solver/cores/UnsatCore.h"
#include "support/InterpretRun.h"
#include "terms/Logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk::testing {
namespace {

std::string printed(UnsatCore const& core) {
    std::ostringstream out;
    core.print(out);
    return out.str();
}

// A QF_UF solver over a sort U with a, b, c, z and Booleans p, q.
class CoreTest : public ::testing::Test {
protected:
    Logic logic{Logic_t::QF_UF};
    SMTConfig config;
    SRef u = logic.declareUninterpretedSort("U");
    PTRef a = logic.mkVar(u, "a");
    PTRef b = logic.mkVar(u, "b");
    PTRef c = logic.mkVar(u, "c");
    PTRef z = logic.mkVar(u, "z");
    PTRef p = logic.mkBoolVar("p");
    PTRef q = logic.mkBoolVar("q");
    std::unique_ptr<MainSolver> solver;

    MainSolver& make(bool cores = true) {
        if (cores) setIntOption(config, SMTConfig::o_produce_unsat_cores, 1);
        solver = std::make_unique<MainSolver>(logic, config, "s");
        return *solver;
    }
    void assertNamed(PTRef f, std::string const& name) {
        solver->getTermNames().insert(name, f);
        solver->insertFormula(f);
    }
    static std::string errorOf(MainSolver const& s) {
        try {
            s.getUnsatCore();
        } catch (ApiException const& e) {
            return e.what();
        }
        return "";
    }
    // The core's names, in the printed order.
    std::vector<std::string> names(UnsatCore const& core) const {
        std::vector<std::string> res;
        for (PTRef t : core.getTerms()) res.push_back(solver->getTermNames().namesOf(t).front());
        return res;
    }
};

TEST_F(CoreTest, RefusedWithoutOptionUnsatAnswerOrProof) {
    static char const* const notEnabled = "Producing unsat cores is not enabled";
    static char const* const notUnsat = "Unsat core cannot be extracted if solver is not in UNSAT state";
    {
        MainSolver& s = make(false);
        s.insertFormula(p);
        s.insertFormula(logic.mkNot(p));
        ASSERT_EQ(s.check(), s_False);
        EXPECT_EQ(errorOf(s), notEnabled);
    }
    {
        // Switched on after the engine was built without a proof.
        SMTConfig late;
        MainSolver s(logic, late, "late");
        setIntOption(late, SMTConfig::o_produce_unsat_cores, 1);
        s.insertFormula(p);
        s.insertFormula(logic.mkNot(p));
        ASSERT_EQ(s.check(), s_False);
        EXPECT_EQ(errorOf(s), notEnabled);
    }
    MainSolver& s = make();
    EXPECT_EQ(errorOf(s), notUnsat); // no answer yet
    s.insertFormula(p);
    ASSERT_EQ(s.check(), s_True);
    EXPECT_EQ(errorOf(s), notUnsat);
    // Switched off again: the option is read at each call.
    s.insertFormula(logic.mkNot(p));
    ASSERT_EQ(s.check(), s_False);
    EXPECT_EQ(errorOf(s), "");
    setIntOption(config, SMTConfig::o_produce_unsat_cores, 0);
    EXPECT_EQ(errorOf(s), notEnabled);
}

TEST_F(CoreTest, PrintedForms) {
    PTRef const f1 = logic.mkEq(a, b);
    PTRef const f2 = logic.mkEq(b, c);
    PTRef const f3 = logic.mkNot(logic.mkEq(a, c));
    {
        // Nothing named: an empty list, the core itself hidden.
        MainSolver& s = make();
        for (PTRef f : {f1, f2, f3, p}) s.insertFormula(f);
        ASSERT_EQ(s.check(), s_False);
        auto core = s.getUnsatCore();
        EXPECT_EQ(printed(*core), "(\n)\n");
        auto const& named = dynamic_cast<NamedUnsatCore const&>(*core);
        EXPECT_EQ(named.getTerms().size(), 0);
        std::vector<PTRef> hidden = test::toStd(named.getHiddenTerms());
        std::sort(hidden.begin(), hidden.end());
        std::vector<PTRef> want{f1, f2, f3};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(hidden, want);
    }
    {
        // Named in part: the names of the named core assertions, each by
        // its first name, in term order; the unnamed one is hidden.
        MainSolver& s = make();
        assertNamed(f1, "first");
        s.getTermNames().insert("second", f1);
        s.insertFormula(f2);
        assertNamed(f3, "n3");
        assertNamed(p, "np");
        ASSERT_EQ(s.check(), s_False);
        auto core = s.getUnsatCore();
        std::string const want = f1 < f3 ? "(\nfirst\nn3\n)\n" : "(\nn3\nfirst\n)\n";
        EXPECT_EQ(printed(*core), want);
        auto const& named = dynamic_cast<NamedUnsatCore const&>(*core);
        ASSERT_EQ(named.getHiddenTerms().size(), 1);
        EXPECT_EQ(named.getHiddenTerms()[0], f2);
    }
    {
        // Full: the assertions as SMT-LIB terms, in term order.
        setIntOption(config, SMTConfig::o_print_cores_full, 1);
        MainSolver& s = make();
        for (PTRef f : {f3, p, f2, f1}) s.insertFormula(f);
        ASSERT_EQ(s.check(), s_False);
        auto core = s.getUnsatCore();
        std::vector<PTRef> sorted{f1, f2, f3};
        std::sort(sorted.begin(), sorted.end());
        std::string want = "(\n";
        for (PTRef f : sorted) want += logic.printTerm_(f, false, false) + "\n";
        EXPECT_EQ(printed(*core), want + ")\n");
        EXPECT_EQ(test::toStd(core->getTerms()), sorted);
    }
}

TEST_F(CoreTest, MinimisationKeepsOnlyWhatIsNeeded) {
    // F1 alone is unsat; F2 and F3 are sat together, so the proof may use
    // them but minimisation drops them.
    PTRef const f1 = logic.mkAnd(vec<PTRef>{logic.mkEq(a, b), logic.mkEq(b, c), logic.mkNot(logic.mkEq(a, c))});
    for (int full : {0, 1}) {
        SCOPED_TRACE(full);
        setIntOption(config, SMTConfig::o_minimal_unsat_cores, 1);
        setIntOption(config, SMTConfig::o_print_cores_full, full);
        MainSolver& s = make();
        assertNamed(p, "F2");
        assertNamed(q, "F3");
        assertNamed(f1, "F1");
        // The minimising solver runs with its own defaults: the main
        // configuration's settings do not reach it.
        setIntOption(config, SMTConfig::o_produce_models, 0);
        ASSERT_EQ(s.check(), s_False);
        auto core = s.getUnsatCore();
        ASSERT_EQ(core->getTerms().size(), 1);
        EXPECT_EQ(core->getTerms()[0], f1);
        EXPECT_EQ(printed(*core), full ? "(\n" + logic.printTerm_(f1, false, false) + "\n)\n" : "(\nF1\n)\n");
        setIntOption(config, SMTConfig::o_produce_models, 1);
    }
    {
        // Unnamed assertions are kept as they are: the core only needs to
        // be unsat together with them.
        setIntOption(config, SMTConfig::o_print_cores_full, 0);
        MainSolver& s = make();
        s.insertFormula(logic.mkEq(a, b));
        assertNamed(logic.mkEq(b, c), "n2");
        assertNamed(logic.mkEq(a, c), "n2b");
        assertNamed(logic.mkNot(logic.mkEq(a, c)), "n3");
        assertNamed(p, "np");
        ASSERT_EQ(s.check(), s_False);
        auto core = s.getUnsatCore();
        std::vector<std::string> got = names(*core);
        std::sort(got.begin(), got.end());
        // (= a c) and (not (= a c)) alone are unsat: deletion keeps exactly
        // one minimal set, which needs n3.
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(std::find(got.begin(), got.end(), "n3") != got.end());
        EXPECT_TRUE(std::find(got.begin(), got.end(), "np") == got.end());
        auto const& named = dynamic_cast<NamedUnsatCore const&>(*core);
        std::vector<PTRef> hidden = test::toStd(named.getHiddenTerms());
        EXPECT_TRUE(test::coreIsUnsat(logic, test::toStd(core->getTerms()), hidden));
        EXPECT_TRUE(test::coreIsMinimal(logic, test::toStd(core->getTerms()), hidden));
    }
}

// ---- names across preprocessing, through the interpreter ----

struct NamedScript {
    char const* what;
    char const* script;                // declarations and named assertions
    std::vector<std::string> expected; // the core's names, sorted; empty: only checked for unsat
};

// The names between the parentheses of a printed core.
std::vector<std::string> parseCore(std::string const& out, std::size_t& pos) {
    std::vector<std::string> res;
    std::size_t const open = out.find("(\n", pos);
    if (open == std::string::npos) return res;
    std::size_t line = open + 2;
    while (line < out.size() && out[line] != ')') {
        std::size_t const end = out.find('\n', line);
        res.push_back(out.substr(line, end - line));
        line = end + 1;
    }
    pos = line + 1;
    return res;
}

class NamesAcrossPreprocessing : public ::testing::TestWithParam<NamedScript> {};

TEST_P(NamesAcrossPreprocessing, CoreNamesTheAssertionsAsWritten) {
    NamedScript const& c = GetParam();
    for (bool minimal : {false, true}) {
        SCOPED_TRACE(minimal ? "minimal" : "plain");
        SMTConfig config;
        Interpret interp(config);
        std::string script = "(set-option :produce-unsat-cores true)";
        if (minimal) script += "(set-option :minimal-unsat-cores true)";
        script += c.script;
        script += "(check-sat)(get-unsat-core)";
        test::ScriptOutcome o = test::runScriptOn(interp, config, script);
        ASSERT_EQ(o.error, "");
        ASSERT_EQ(o.out.substr(0, 6), "unsat\n") << o.out;
        std::size_t pos = 6;
        std::vector<std::string> got = parseCore(o.out, pos);
        std::vector<PTRef> terms;
        for (std::string const& n : got) terms.push_back(interp.getMainSolver().getTermNames().termByName(n));
        EXPECT_TRUE(test::coreIsUnsat(interp.getLogic(), terms)) << o.out;
        if (minimal) {
            EXPECT_TRUE(test::coreIsMinimal(interp.getLogic(), terms)) << o.out;
        }
        std::sort(got.begin(), got.end());
        if (!c.expected.empty()) {
            EXPECT_EQ(got, c.expected) << o.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamesAcrossPreprocessing,
    ::testing::Values(
        NamedScript{"ite",
                    "(set-logic QF_UF)(declare-sort U 0)(declare-const a U)(declare-const b U)(declare-const z U)"
                    "(declare-const c Bool)(declare-const d Bool)"
                    "(assert (! (= z (ite c a b)) :named n1))(assert (! c :named n2))(assert (! d :named n4))"
                    "(assert (! (not (= a z)) :named n3))",
                    {"n1", "n2", "n3"}},
        NamedScript{"ite inside a conjunction, twice",
                    "(set-logic QF_UF)(declare-sort U 0)(declare-const a U)(declare-const b U)(declare-const z U)"
                    "(declare-const c Bool)"
                    "(assert (! (and c (= z (ite c a b))) :named n1))"
                    "(assert (! (and (not (= a z)) (= z (ite c a b))) :named n2))",
                    {"n1", "n2"}},
        NamedScript{"conjunctions split",
                    "(set-logic QF_UF)(declare-sort U 0)(declare-const a U)(declare-const b U)"
                    "(declare-const p Bool)(declare-const q Bool)"
                    "(assert (! (and p (= a b)) :named n1))(assert (! (and q p) :named n3))"
                    "(assert (! (not (= a b)) :named n2))",
                    {"n1", "n2"}},
        NamedScript{"substitutable equalities",
                    "(set-logic QF_UF)(declare-sort U 0)(declare-const a U)(declare-const b U)(declare-const x U)"
                    "(declare-fun f (U) U)(declare-const p Bool)"
                    "(assert (! (= x a) :named n1))(assert (! (= (f x) b) :named n2))(assert (! p :named n4))"
                    "(assert (! (not (= (f a) b)) :named n3))",
                    {"n1", "n2", "n3"}},
        NamedScript{"distinct",
                    "(set-logic QF_UF)(declare-sort U 0)(declare-const a U)(declare-const b U)(declare-const c U)"
                    "(assert (! (distinct a b c) :named n1))(assert (! (= a c) :named n2))"
                    "(assert (! (= a a) :named n3))",
                    {"n1", "n2"}},
        NamedScript{"arithmetic ite",
                    "(set-logic QF_LRA)(declare-const x Real)(declare-const y Real)(declare-const z Real)"
                    "(declare-const c Bool)"
                    "(assert (! (= z (ite c x y)) :named n1))(assert (! c :named n2))"
                    "(assert (! (> x 1) :named n3))(assert (! (<= z 0) :named n4))(assert (! (> y 5) :named n5))",
                    {"n1", "n2", "n3", "n4"}},
        NamedScript{"arithmetic equalities",
                    "(set-logic QF_LRA)(declare-const x Real)(declare-const y Real)"
                    "(assert (! (= x (+ y 1)) :named n1))(assert (! (= y 2) :named n2))"
                    "(assert (! (< x 3) :named n3))",
                    {"n1", "n2", "n3"}},
        NamedScript{"purification",
                    "(set-logic QF_UFLRA)(declare-fun f (Real) Real)(declare-const x Real)(declare-const y Real)"
                    "(assert (! (= (f x) 1) :named n1))(assert (! (= x y) :named n2))"
                    "(assert (! (= (f y) 2) :named n3))(assert (! (> x 7) :named n4))",
                    {"n1", "n2", "n3"}},
        NamedScript{"integers",
                    "(set-logic QF_LIA)(declare-const x Int)(declare-const y Int)"
                    "(assert (! (= (* 2 x) (+ (* 2 y) 1)) :named n1))(assert (! (> x 0) :named n2))",
                    {"n1"}},
        NamedScript{"names on a folded term",
                    "(set-logic QF_UF)(declare-const p Bool)(declare-const q Bool)"
                    "(assert (! q :named n2))(assert (! (and p (not p)) :named n1))",
                    {"n1"}}),
    [](::testing::TestParamInfo<NamedScript> const& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---- frames ----

TEST_F(CoreTest, PoppedFramesAreNeverNamed) {
    MainSolver& s = make();
    PTRef const eq = logic.mkEq(a, b);
    PTRef const neq = logic.mkNot(eq);
    assertNamed(eq, "n0");
    s.push();
    assertNamed(neq, "n1");
    ASSERT_EQ(s.check(), s_False);
    auto core = s.getUnsatCore();
    EXPECT_EQ(core->getTerms().size(), 2);
    // The frame of that answer is gone: so is its core.
    ASSERT_TRUE(s.pop());
    EXPECT_EQ(errorOf(s), "Unsat core cannot be extracted if solver is not in UNSAT state");
    // The same contradiction once more in a new frame, the same term under a
    // new name: the core names the new one.
    s.push();
    PTRef const other = logic.mkEq(b, c);
    assertNamed(other, "n5");
    assertNamed(logic.mkNot(logic.mkEq(a, c)), "n2");
    assertNamed(logic.mkEq(a, c), "n3");
    ASSERT_EQ(s.check(), s_False);
    core = s.getUnsatCore();
    for (std::string const& n : names(*core)) EXPECT_NE(n, "n1");
    EXPECT_TRUE(test::coreIsUnsat(logic, test::toStd(core->getTerms())));
}

TEST_F(CoreTest, FormulaAssertedInTwoFramesStaysInTheCore) {
    // The same formula in frame 0 and in a frame popped later: the clauses
    // of frame 0 are the ones that stay, and the core must still find the
    // formula through them.
    for (bool checkBetween : {false, true}) {
        SCOPED_TRACE(checkBetween);
        MainSolver& s = make();
        PTRef const eq = logic.mkEq(a, b);
        assertNamed(eq, "n0");
        if (checkBetween) {
            ASSERT_EQ(s.check(), s_True);
        }
        s.push();
        s.insertFormula(eq);
        s.insertFormula(p);
        ASSERT_EQ(s.check(), s_True);
        ASSERT_TRUE(s.pop());
        assertNamed(logic.mkNot(eq), "n1");
        ASSERT_EQ(s.check(), s_False);
        auto core = s.getUnsatCore();
        std::vector<std::string> got = names(*core);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::string>{"n0", "n1"}));
    }
}

TEST_F(CoreTest, GlobalNameOfAPoppedAssertion) {
    // The name outlives its frame, the assertion does not.
    setIntOption(config, SMTConfig::o_global_declarations, 1);
    setIntOption(config, SMTConfig::o_print_cores_full, 1);
    MainSolver& s = make();
    s.push();
    assertNamed(p, "g");
    ASSERT_TRUE(s.pop());
    assertNamed(logic.mkEq(a, b), "n1");
    assertNamed(logic.mkNot(logic.mkEq(a, b)), "n2");
    ASSERT_EQ(s.check(), s_False);
    auto core = s.getUnsatCore();
    for (PTRef t : core->getTerms()) EXPECT_NE(t, p);
    EXPECT_EQ(core->getTerms().size(), 2);
}

TEST_F(CoreTest, AnswerAfterAPopGetsAProofOfItsOwn) {
    // The first proof of false rests on a frame that is popped; the second
    // contradiction arises in frame 0 while its clauses are added. The core
    // must come from the second.
    MainSolver& s = make();
    assertNamed(logic.mkNot(p), "n1");
    s.push();
    assertNamed(p, "n2");
    ASSERT_EQ(s.check(), s_False);
    ASSERT_TRUE(s.pop());
    assertNamed(q, "n3");
    assertNamed(logic.mkNot(q), "n4");
    ASSERT_EQ(s.check(), s_False);
    auto core = s.getUnsatCore();
    std::vector<std::string> got = names(*core);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"n3", "n4"}));
}

TEST_F(CoreTest, CheckAssumingLeavesACoreOfTheCurrentAssertions) {
    MainSolver& s = make();
    assertNamed(logic.mkEq(a, b), "n1");
    assertNamed(q, "n2");
    ASSERT_EQ(s.checkAssuming(vec<PTRef>{logic.mkNot(logic.mkEq(a, b))}), s_False);
    auto core = s.getUnsatCore();
    EXPECT_EQ(names(*core), std::vector<std::string>{"n1"});
}

// Random Boolean formulas, all named, under random pushes and pops: every
// core is a set of current assertions that is unsat on its own, and a
// minimal one gives sat without any one of its members (both by brute
// force).
TEST(RandomCores, UnsatOnItsOwnAndMinimal) {
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        Logic logic(Logic_t::QF_BOOL);
        RandomBoolFormulas gen(logic, seed, 5);
        SMTConfig config;
        setIntOption(config, SMTConfig::o_produce_unsat_cores, 1);
        if (seed % 2 == 0) setIntOption(config, SMTConfig::o_minimal_unsat_cores, 1);
        MainSolver s(logic, config, "s");
        std::vector<std::vector<PTRef>> frames(1);
        int counter = 0;
        for (int step = 0; step < 30; step++) {
            int const action = gen.pick(10);
            if (action == 0) {
                s.push();
                frames.emplace_back();
                continue;
            }
            if (action == 1 && frames.size() > 1) {
                ASSERT_TRUE(s.pop());
                frames.pop_back();
                continue;
            }
            PTRef const f = gen.formula(3);
            std::string const name = "f" + std::to_string(counter++);
            if (!s.getTermNames().isNamed(f)) s.getTermNames().insert(name, f);
            s.insertFormula(f);
            frames.back().push_back(f);
            std::vector<PTRef> current;
            for (auto const& fr : frames) current.insert(current.end(), fr.begin(), fr.end());
            sstat const r = s.check();
            ASSERT_EQ(r == s_True, bruteForceSat(logic, gen.vars, current));
            if (r != s_False) continue;
            auto core = s.getUnsatCore();
            std::vector<PTRef> terms = test::toStd(core->getTerms());
            for (PTRef t : terms) {
                EXPECT_TRUE(std::find(current.begin(), current.end(), t) != current.end()) << logic.pp(t);
            }
            EXPECT_FALSE(bruteForceSat(logic, gen.vars, terms)) << [&] {
                std::string d = "current:";
                for (PTRef t : current) d += " " + logic.pp(t);
                d += "\ncore:";
                for (PTRef t : terms) d += " " + logic.pp(t);
                d += "\nframes " + std::to_string(frames.size()) + " step " + std::to_string(step);
                return d;
            }();
            if (config.minimal_unsat_cores()) {
                for (std::size_t i = 0; i < terms.size(); i++) {
                    std::vector<PTRef> rest = terms;
                    rest.erase(rest.begin() + static_cast<long>(i));
                    EXPECT_TRUE(bruteForceSat(logic, gen.vars, rest)) << "not minimal at " << i;
                }
            }
            // Start over in a fresh frame so the next formulas matter.
            s.push();
            frames.emplace_back();
            if (frames.size() > 1 && gen.pick(2) == 0) {
                // Leave the unsat frames: pop back to frame 0.
                while (frames.size() > 1) {
                    ASSERT_TRUE(s.pop());
                    frames.pop_back();
                }
            }
        }
    }
}

} // namespace
} // namespace tallisk::testing
