// Proofs of random problems: every unsat answer under :produce-proofs gives
// a proof that passes the graph checks, the checks that do without the graph,
// and reads back as well-formed text; every sat answer has a model.
#include "ProofCheckSupport.h"
#include "smtlib/Interpret.h"
#include "solver/MainSolverTestSupport.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tallisk {
namespace {

// Checks the proof after every unsat check-sat of a script.
class ProofCheckingInterpret : public Interpret {
public:
    int unsatAnswers = 0;
    int satAnswers = 0;

    using Interpret::Interpret;

    sstat checkSat() override {
        sstat const r = Interpret::checkSat();
        if (r == s_False) {
            unsatAnswers++;
            EXPECT_TRUE(proof_check::proofIsSound(getMainSolver()));
        } else if (r == s_True) {
            satAnswers++;
            EXPECT_TRUE(test::modelSatisfiesAssertions(getMainSolver()));
        }
        return r;
    }
};

// Random scripts over a few symbols, so that conflicts are frequent.
class ScriptGen {
    std::mt19937 rng;
    std::string logic;
    std::string engine;  // the option that picks the search variant, or empty
    bool uf, lra;        // uninterpreted functions, arithmetic
    std::string numSort; // Real or Int

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::string realTerm(int depth) {
        int const k = pick(depth > 0 ? 4 : 2);
        if (k == 0) return "r" + std::to_string(pick(3));
        if (k == 1) return std::to_string(pick(5) - 2);
        if (k == 2) return "(+ " + realTerm(depth - 1) + " " + realTerm(depth - 1) + ")";
        if (uf) return "(h " + realTerm(depth - 1) + ")";
        return "(* " + std::to_string(pick(3) + 1) + " " + realTerm(depth - 1) + ")";
    }
    std::string uTerm(int depth) {
        if (depth == 0 || pick(2) == 0) return "x" + std::to_string(pick(4));
        if (pick(2) == 0) return "(f " + uTerm(depth - 1) + ")";
        return "(g " + uTerm(depth - 1) + " " + uTerm(depth - 1) + ")";
    }
    std::string atom() {
        int const kinds = (uf ? 3 : 1) + (lra ? 2 : 0);
        int k = pick(kinds);
        if (k == 0) return "p" + std::to_string(pick(3));
        if (uf) {
            if (k == 1) return "(= " + uTerm(2) + " " + uTerm(2) + ")";
            if (k == 2) return "(P " + uTerm(1) + ")";
            k -= 2;
        }
        static char const* const rel[] = {"<=", "<", "=", ">="};
        return std::string("(") + rel[pick(4)] + " " + realTerm(2) + " " + realTerm(1) + ")";
    }
    std::string formula(int depth) {
        if (depth == 0 || pick(3) == 0) return pick(3) == 0 ? "(not " + atom() + ")" : atom();
        switch (pick(6)) {
        case 0:
            return "(and " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        case 1:
            return "(or " + formula(depth - 1) + " " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        case 2:
            return "(not " + formula(depth - 1) + ")";
        case 3:
            return "(=> " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        case 4:
            return "(= " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        default:
            return "(ite " + formula(depth - 1) + " " + formula(depth - 1) + " " + formula(depth - 1) + ")";
        }
    }

public:
    ScriptGen(unsigned seed, std::string logic, std::string engine)
        : rng(seed), logic(logic), engine(std::move(engine)), uf(logic.find("UF") != std::string::npos),
          lra(logic.find("LRA") != std::string::npos || logic.find("LIA") != std::string::npos),
          numSort(logic.find("LIA") != std::string::npos ? "Int" : "Real") {}

    // Assertions in frames, a check-sat after each few, pops that reopen
    // earlier states.
    std::string script() {
        std::ostringstream s;
        s << engine << "(set-option :produce-proofs true)\n(set-logic " << logic << ")\n";
        for (int i = 0; i < 3; i++) s << "(declare-fun p" << i << " () Bool)\n";
        if (uf) {
            s << "(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun g (U U) U)\n(declare-fun P (U) Bool)\n";
            for (int i = 0; i < 4; i++) s << "(declare-fun x" << i << " () U)\n";
        }
        if (lra) {
            for (int i = 0; i < 3; i++) s << "(declare-fun r" << i << " () " << numSort << ")\n";
            if (uf) s << "(declare-fun h (" << numSort << ") " << numSort << ")\n";
        }
        int open = 0;
        int const rounds = 4 + pick(4);
        for (int r = 0; r < rounds; r++) {
            if (pick(3) == 0) {
                s << "(push 1)\n";
                open++;
            }
            int const n = 1 + pick(4);
            for (int i = 0; i < n; i++) s << "(assert " << formula(3) << ")\n";
            s << "(check-sat)\n";
            if (open > 0 && pick(3) == 0) {
                s << "(pop 1)\n(check-sat)\n";
                open--;
            }
        }
        return s.str();
    }
};

// Logic and search variant.
class ProofRandomTest : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(ProofRandomTest, EveryUnsatAnswerHasASoundProof) {
    int unsat = 0, sat = 0;
    for (unsigned seed = 1; seed <= 60; seed++) {
        auto const& [logic, engine] = GetParam();
        std::string const script = ScriptGen(seed * 7919u, logic, engine).script();
        SMTConfig config;
        ProofCheckingInterpret interp(config);
        std::vector<char> text(script.begin(), script.end());
        text.push_back('\0');
        ::testing::internal::CaptureStdout();
        try {
            interp.interpFile(text.data());
        } catch (ApiException const& e) {
            ADD_FAILURE() << "seed " << seed << ": " << e.what() << "\n" << script;
        }
        ::testing::internal::GetCapturedStdout();
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "seed " << seed << " script:\n" << script;
            return;
        }
        unsat += interp.unsatAnswers;
        sat += interp.satAnswers;
    }
    // The generator must exercise both answers.
    EXPECT_GT(unsat, 20);
    EXPECT_GT(sat, 5);
}

// Checks under assumptions, and frames pushed and popped, on random Boolean
// formulas: the proof of each unsat answer rests on the assumption units of
// that check. The assumption frame is closed when the answer returns, so its
// formulas are not available to show that input leaves follow from them.
TEST(ProofAssumptionTest, ChecksUnderAssumptionsHaveSoundProofs) {
    int unsat = 0;
    for (unsigned seed = 1; seed <= 40; seed++) {
        Logic logic{QF_UF};
        SMTConfig config;
        char const* msg = nullptr;
        ASSERT_TRUE(config.setOption(":produce-proofs", SMTOption(1), msg));
        MainSolver s(logic, config, "s");
        testing::RandomBoolFormulas gen(logic, seed, 6);
        for (int round = 0; round < 6; round++) {
            if (gen.pick(3) == 0) s.push();
            s.insertFormula(gen.formula(3));
            vec<PTRef> assumed;
            for (int i = gen.pick(4); i > 0; i--) assumed.push(gen.literal());
            if (s.checkAssuming(assumed) == s_False) {
                unsat++;
                ASSERT_TRUE(proof_check::proofIsSound(s, false)) << "seed " << seed << " round " << round;
            }
            if (s.check() == s_False) {
                unsat++;
                ASSERT_TRUE(proof_check::proofIsSound(s)) << "seed " << seed << " round " << round;
                if (s.getAssertionLevel() > 0) s.pop();
            }
        }
    }
    EXPECT_GT(unsat, 20);
}

// The lookahead search is left out on QF_UFLRA, where it takes seconds on
// these scripts with proofs or without.
std::string const lookahead = "(set-option :pure-lookahead true)\n";
std::string const ghost = "(set-option :ghost-vars true)\n";
INSTANTIATE_TEST_SUITE_P(LogicsAndSearches, ProofRandomTest,
                         ::testing::Values(std::make_tuple("QF_UF", ""), std::make_tuple("QF_UF", lookahead),
                                           std::make_tuple("QF_UF", ghost), std::make_tuple("QF_LRA", ""),
                                           std::make_tuple("QF_LRA", lookahead), std::make_tuple("QF_LRA", ghost),
                                           std::make_tuple("QF_UFLRA", ""), std::make_tuple("QF_UFLRA", ghost),
                                           std::make_tuple("QF_LIA", "")),
                         [](auto const& info) {
                             std::string const& engine = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param)) + (engine == lookahead ? "_lookahead"
                                                                            : engine == ghost   ? "_ghost"
                                                                                                : "");
                         });

} // namespace
} // namespace tallisk
