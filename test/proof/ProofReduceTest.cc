// The reduction driver: its settings check, its messages and statistics, the
// reduced graph file, its determinism, and the proofs of random problems
// reduced under every setting of the reduction options.
#include "HandProof.h"
#include "ProofTransformSupport.h"
#include "smtlib/Interpret.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk {
namespace {

using hand_proof::HandProof;
using hand_proof::L;
using hand_proof::stderrOf;
using proof_transform::graphText;
using proof_transform::leafClauses;
using proof_transform::ReductionSettings;
using proof_transform::settingsTable;
using proof_transform::stillRefutes;

// A proof with units, shared lemmas and repeated pivots, so that every pass
// finds something to do.
void richProof(HandProof& h) {
    using Lits = std::vector<Lit>;
    ClauseRef const u = h.leaf({L(1)});
    ClauseRef const p = h.derive({h.leaf({L(1, true), L(2), L(4)}), u}, {1}, {L(2), L(4)});
    ClauseRef const q = h.derive({h.leaf({L(1, true), L(2, true), L(4)}), u}, {1}, {L(2, true), L(4)});
    ClauseRef const r = h.derive({p, q}, {2}, {L(4)});
    ClauseRef const a = h.leaf({L(4, true), L(5), L(3)});
    ClauseRef const b = h.leaf({L(4, true), L(5, true), L(3)});
    ClauseRef const s1 = h.derive({a, b, r}, {5, 4}, {L(3)});
    ClauseRef const c = h.leaf({L(3, true), L(6)});
    ClauseRef const d = h.leaf({L(3, true), L(6, true), L(4, true)});
    ClauseRef const s2 = h.derive({d, r, c}, {4, 6}, Lits{L(3, true)});
    h.refute({s1, s2}, {3});
}

class ProofReduceTest : public ::testing::Test, public HandProof {};

char const* const settingsError = "Please set either ratio or time for reduction or number of proof traversals";
char const* const loopsError = "Please set number of global reduction loops to at least 1";

TEST_F(ProofReduceTest, SettingsCheck) {
    struct Case {
        int traversals;  // ":proof-num-graph-traversals", 99 for absent
        double ratio;    // the configuration's reduction ratio
        double time;     // and time
        int expose;      // ":proof-reduce-expose", 99 for absent
        int iterations;  // ":proof-num-global-iterations", 99 for absent
        char const* err; // the error expected, or ""
    };
    Case const cases[] = {
        {99, 0, 0, 99, 99, ""},                // the defaults
        {0, 0, 0, 99, 99, settingsError},      // nothing limits ReduceAndExpose
        {0, 0, 0, 0, 99, ""},                  // ... which does not run
        {99, 0.5, 0, 99, 99, settingsError},   // an absent number of traversals counts as 3
        {0, 0.5, 0, 99, 99, ""},               // a ratio alone
        {-1, 0, 0.01, 99, 99, ""},             // a time alone
        {0, 0.5, 0.01, 99, 99, settingsError}, // ratio and time
        {3, 0, 0.01, 99, 99, settingsError},   // time and traversals
        {3, -1, 0, 99, 99, ""},                // a negative ratio is not checked
        {-1, 0, 0, 99, 99, ""},                // until no traversal shrinks the graph
        {99, 0, 0, 99, 0, loopsError},         // no global iteration
        {0, 0, 0, 99, 0, settingsError},       // the traversals are checked first
        {99, 0, 0, 99, -2, ""},                // no iteration runs
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "traversals " << c.traversals << " ratio " << c.ratio << " time " << c.time
                                          << " expose " << c.expose << " iterations " << c.iterations);
        HandProof h;
        richProof(h);
        if (c.traversals != 99) h.setOption(":proof-num-graph-traversals", c.traversals);
        if (c.expose != 99) h.setOption(":proof-reduce-expose", c.expose);
        if (c.iterations != 99) h.setOption(":proof-num-global-iterations", c.iterations);
        h.config.proof_reduction_ratio = c.ratio;
        h.config.proof_reduction_time = c.time;
        auto g = h.build();
        proof_transform::LeafClauses const leaves = leafClauses(*g);
        ASSERT_TRUE(stillRefutes(*g, leaves, false)); // the proof written by hand
        std::string err;
        try {
            g->transfProofForReduction();
        } catch (ApiException const& e) {
            err = e.what();
            EXPECT_FALSE(g->getRootNode()->hasClause()); // handed back empty
        }
        EXPECT_EQ(err, c.err);
        if (err.empty()) {
            EXPECT_TRUE(stillRefutes(*g, leaves, false));
        }
    }
}

// The lines of the summary and of the passes at verbosity 1.
std::vector<std::string> passLines(std::string const& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        for (char const* p : {"# LU\t", "; SH\t", "# RPI\t", "; RE\t", "# Global iteration "})
            if (line.rfind(p, 0) == 0)
                out.push_back(line.substr(0, line.find('\t') == std::string::npos ? line.size() : line.find('\t')));
    }
    return out;
}

TEST_F(ProofReduceTest, DefaultSchemeAndItsMessages) {
    richProof(*this);
    {
        auto g = build();
        EXPECT_EQ(stderrOf([&] { g->transfProofForReduction(); }), "");
    }
    setOption(":verbosity", 1);
    auto g = build();
    std::string const err = stderrOf([&] { g->transfProofForReduction(); });
    for (char const* line :
         {"# Compressing proof, 2 global iteration(s) \n# preceded by LowerUnits\n# Each global iteration consists of: "
          "\n# StructuralHashing\n# RecyclePivotsWithIntersection\n# ReduceAndExpose with 3 graph traversal(s) \n#\n",
          "# PROOF GRAPH REDUCTION STATISTICS    \n", "# Nodes......................: ",
          "# Swap ties..................: ", "# Graph building time........: ", "# Transformation time........: "})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    EXPECT_EQ(passLines(err), (std::vector<std::string>{"# LU", "# Global iteration 1", "; SH", "# RPI", "; RE",
                                                        "# Global iteration 2", "; SH", "# RPI"}));
}

TEST_F(ProofReduceTest, OtherOrderAndOneIteration) {
    richProof(*this);
    setOption(":verbosity", 1);
    setOption(":proof-num-global-iterations", 1);
    config.proof_loop_mode = 1;
    auto g = build();
    std::string const err = stderrOf([&] { g->transfProofForReduction(); });
    // ReduceAndExpose never runs in the last iteration, yet the summary names it.
    EXPECT_NE(err.find("# ReduceAndExpose with 3 graph traversal(s) \n"), std::string::npos) << err;
    EXPECT_EQ(passLines(err), (std::vector<std::string>{"# LU", "# Global iteration 1", "# RPI", "; SH"}));
}

TEST_F(ProofReduceTest, BudgetSummary) {
    richProof(*this);
    setOption(":verbosity", 1);
    setOption(":proof-num-graph-traversals", 0);
    setOption(":proof-lower-units", 0);
    config.proof_reduction_time = 0.25;
    auto g = build();
    std::string const err = stderrOf([&] { g->transfProofForReduction(); });
    EXPECT_NE(err.find("# ReduceAndExpose with overall timeout 0.25 sec(s) \n"), std::string::npos) << err;
    EXPECT_EQ(err.find("# preceded by LowerUnits"), std::string::npos);
}

// The reduced graph goes to "proof_reduced.dot" in the working directory;
// a file that cannot be written is reported.
TEST_F(ProofReduceTest, ReducedGraphFile) {
    char dir[] = "/tmp/tallisk-reduce-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char* const old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir), 0);
    richProof(*this);
    config.write_reduced_proof_graph = 1;
    {
        auto g = build();
        EXPECT_TRUE(g->transfProofForReduction());
        std::ifstream in("proof_reduced.dot");
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "digraph proof {");
    }
    std::remove("proof_reduced.dot");
    ASSERT_EQ(mkdir("proof_reduced.dot", 0700), 0);
    {
        auto g = build();
        bool written = true;
        std::string const err = stderrOf([&] { written = g->transfProofForReduction(); });
        EXPECT_FALSE(written);
        EXPECT_EQ(err.rfind("; Cannot open proof_reduced.dot for writing: ", 0), 0u) << err;
        EXPECT_FALSE(g->getRootNode()->hasClause());
    }
    rmdir("proof_reduced.dot");
    EXPECT_EQ(chdir(old), 0);
    std::free(old);
    rmdir(dir);
}

// The statistics block without its two times.
std::string statisticsWithoutTimes(std::string const& err) {
    std::string out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find(" time........: ") == std::string::npos && line.find("Time: ") == std::string::npos &&
            line.find("Memory") == std::string::npos)
            out += line + "\n";
    return out;
}

TEST_F(ProofReduceTest, OneSeedOneResult) {
    richProof(*this);
    setOption(":random-seed", 7);
    setOption(":verbosity", 1);
    std::string text[2], stats[2];
    for (int i = 0; i < 2; i++) {
        auto g = build();
        stats[i] = statisticsWithoutTimes(stderrOf([&] { g->transfProofForReduction(); }));
        g->fillProofGraph();
        text[i] = graphText(*g);
    }
    EXPECT_EQ(text[0], text[1]);
    EXPECT_EQ(stats[0], stats[1]);
}

// The random choices come from the graph's own generator: the process's
// rand() sequence goes on as if no reduction had run.
TEST_F(ProofReduceTest, HostRandomSequenceIsLeftAlone) {
    richProof(*this);
    std::srand(12345);
    int const first = std::rand();
    int const expected = std::rand();
    std::srand(12345);
    EXPECT_EQ(std::rand(), first);
    auto g = build();
    g->transfProofForReduction();
    EXPECT_EQ(std::rand(), expected);
}

// The leaves a reduction must keep refuting and the proofs of random problems.
struct RandomScript {
    std::mt19937 rng;
    bool lra;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    std::string atom() {
        if (pick(3) == 0) return "p" + std::to_string(pick(5));
        if (lra) {
            static char const* const rel[] = {"<=", "<", ">="};
            std::string const sum = pick(2) == 0
                                        ? "r" + std::to_string(pick(3))
                                        : "(+ r" + std::to_string(pick(3)) + " r" + std::to_string(pick(3)) + ")";
            return std::string("(") + rel[pick(3)] + " " + sum + " " + std::to_string(pick(3) - 1) + ")";
        }
        if (pick(2) == 0) return "(= x" + std::to_string(pick(3)) + " x" + std::to_string(pick(3)) + ")";
        return "(= (f x" + std::to_string(pick(3)) + ") x" + std::to_string(pick(3)) + ")";
    }
    // Random clauses over a few atoms, checked after every twenty: the last
    // checks are mostly unsat, the first mostly sat.
    std::string script() {
        std::ostringstream s;
        s << "(set-option :produce-proofs true)\n(set-logic " << (lra ? "QF_LRA" : "QF_UF") << ")\n";
        for (int i = 0; i < 5; i++) s << "(declare-fun p" << i << " () Bool)\n";
        if (lra) {
            for (int i = 0; i < 3; i++) s << "(declare-fun r" << i << " () Real)\n";
        } else {
            s << "(declare-sort U 0)\n(declare-fun f (U) U)\n";
            for (int i = 0; i < 3; i++) s << "(declare-fun x" << i << " () U)\n";
        }
        for (int i = 1; i <= 80; i++) {
            s << "(assert (or";
            for (int j = 0; j < 3; j++) s << (pick(2) ? " (not " + atom() + ")" : " " + atom());
            s << "))\n";
            if (i % 20 == 0) s << "(check-sat)\n";
        }
        return s.str();
    }
};

// Reduces the proof of every unsat answer under every setting.
class ReducingInterpret : public Interpret {
public:
    int unsat = 0;
    std::vector<ReductionSettings> table = settingsTable();

    using Interpret::Interpret;

    sstat checkSat() override {
        sstat const r = Interpret::checkSat();
        MainSolver& s = getMainSolver();
        if (r == s_True) {
            EXPECT_TRUE(test::modelSatisfiesAssertions(s));
        }
        if (r != s_False) return r;
        unsat++;
        for (ReductionSettings const& settings : table) {
            SMTConfig c;
            settings.apply(c);
            char const* msg = nullptr;
            c.setOption(":proof-check", SMTOption(1), msg);
            ProofGraph g(c, s.getLogic(), s.getTermMapper());
            g.buildProofGraph(*s.getSMTSolver().getProof());
            proof_transform::LeafClauses const leaves = leafClauses(g);
            try {
                g.transfProofForReduction();
            } catch (std::exception const& e) {
                ADD_FAILURE() << settings.name() << ": " << e.what();
                continue;
            }
            EXPECT_TRUE(stillRefutes(g, leaves, false)) << settings.name();
        }
        return r;
    }
};

class ProofReduceRandomTest : public ::testing::TestWithParam<bool> {};

TEST_P(ProofReduceRandomTest, EverySettingKeepsTheProof) {
    int unsat = 0;
    for (unsigned seed = 1; seed <= 12; seed++) {
        RandomScript gen{std::mt19937(seed * 7717u), GetParam()};
        std::string const script = gen.script();
        SMTConfig config;
        ReducingInterpret interp(config);
        std::vector<char> text(script.begin(), script.end());
        text.push_back('\0');
        ::testing::internal::CaptureStdout();
        interp.interpFile(text.data());
        ::testing::internal::GetCapturedStdout();
        unsat += interp.unsat;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "seed " << seed << ":\n" << script;
            return;
        }
    }
    EXPECT_GE(unsat, 12); // the generator must give proofs
}

// ReduceAndExpose without a traversal limit: the swaps of the compression
// policy can undo each other from one traversal to the next, so the runs stop
// at the first traversal that leaves the graph no smaller.
TEST(ProofReduceFixpointTest, ReduceAndExposeToAFixpointStops) {
    ReductionSettings fixpoint;
    fixpoint.budget = ReductionSettings::fixpoint;
    fixpoint.iterations = 3;
    int unsat = 0;
    for (unsigned seed = 1; seed <= 3; seed++) {
        RandomScript gen{std::mt19937(seed * 7717u), false};
        std::string const script = gen.script();
        SMTConfig config;
        ReducingInterpret interp(config);
        interp.table = {fixpoint};
        std::vector<char> text(script.begin(), script.end());
        text.push_back('\0');
        ::testing::internal::CaptureStdout();
        interp.interpFile(text.data());
        ::testing::internal::GetCapturedStdout();
        unsat += interp.unsat;
    }
    EXPECT_GE(unsat, 3);
}

INSTANTIATE_TEST_SUITE_P(Logics, ProofReduceRandomTest, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "QF_LRA" : "QF_UF"; });

} // namespace
} // namespace tallisk
