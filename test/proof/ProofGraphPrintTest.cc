// Graphviz output of the proof graph, the clause printers and the rule
// counters.
#include "HandProof.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <sys/stat.h>

namespace tallisk {
namespace {

using hand_proof::HandProof;
using hand_proof::L;
using hand_proof::stderrOf;

// Adds dot() to the recording helpers: it renders a graph into a string, so tests can compare the
// Graphviz text without touching the file system.
class ProofGraphPrintTest : public ::testing::Test, public HandProof {
protected:
    std::string dot(ProofGraph& g) {
        std::ostringstream out;
        g.printProofAsDotty(out);
        return out.str();
    }
};

// Nodes appear in the order 0, 2, 1, the same as the bottom-up traversal of this graph. The prefix
// of a name follows the clause type and the number is the node id. Edges run from antecedent to
// resolvent and are written after the resolvent's own line, ant1 first.
std::string const twoClauseDot = "digraph proof {\n"
                                 "lea_0[shape=plaintext, label=\"c0  :  +\", color=\"orange\", style=\"filled\"]\n"
                                 "cls_1 -> lea_0\n"
                                 "cls_2 -> lea_0\n"
                                 "cls_2[shape=plaintext, label=\"c2  :  -1 \", color=\"lightblue\", "
                                 "fontcolor=\"black\", style=\"filled\"]\n"
                                 "cls_1[shape=plaintext, label=\"c1  :  1 \", color=\"lightblue\", "
                                 "fontcolor=\"black\", style=\"filled\"]\n"
                                 "}\n";

TEST_F(ProofGraphPrintTest, TwoClauseRefutationExactly) {
    twoClauseRefutation();
    auto g = build();
    EXPECT_EQ(dot(*g), twoClauseDot);
    g->fillProofGraph();
    EXPECT_EQ(dot(*g), twoClauseDot) << "the empty sink is '+' filled or not";
}

TEST_F(ProofGraphPrintTest, EachNodeOnceWithAllItsEdges) {
    sharedLemma();
    auto g = build();
    // Learnt nodes print their literals only while filled; without this call the label of L1 would
    // not show 2.
    g->fillProofGraph();
    std::string const text = dot(*g);
    ProofNode* l1 = g->getRootNode()->ant1->ant1;
    std::string const l1name = "lea_" + std::to_string(l1->id);
    // Counts the occurrences of a piece of text in the output. Each search resumes one character
    // after the last match, so overlapping matches would count as well.
    auto count = [&](std::string const& s) {
        std::size_t n = 0;
        for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) n++;
        return n;
    };
    EXPECT_EQ(count(l1name + "[shape=plaintext, label=\"c" + std::to_string(l1->id) + "  :  2 \""), 1u) << text;
    for (uint32_t r : l1->resolvents) EXPECT_EQ(count(l1name + " -> lea_" + std::to_string(r) + "\n"), 1u) << text;
    EXPECT_EQ(count("[shape=plaintext, label=\"c"), 8u);
    // Four inner nodes with two antecedents each give eight edges. A node expanded once per
    // resolvent would push this count and the node count above eight.
    EXPECT_EQ(count(" -> "), 8u);
}

TEST_F(ProofGraphPrintTest, NamesAndColoursByKind) {
    Lit const assumed[] = {L(5, true)};
    proof.setCurrentAssumptionLiterals(assumed, assumed + 1);
    ClauseRef const u = proof.getAssumptionClause(L(5, true));
    ClauseRef const t = leaf({L(5), L(1)}, CLA_THEORY);
    ClauseRef const s = leaf({L(1, true), L(2)}, CLA_SPLIT);
    ClauseRef const o = leaf({L(2, true)});
    // Ids follow the chain: t is 1, u is 2, their resolvent 3, s is 4, the next resolvent 5 and o
    // is 6. These are the numbers in the names expected below.
    refute({t, u, s, o}, {5, 1, 2});
    auto g = build();
    std::string const text = dot(*g);
    // The graph is not filled, so the derived node 3 prints '+' although its resolvent is {1}. The
    // theory clause was recorded as 5 1 and prints sorted as 1 5. Each line is searched on its
    // own, so their order is not tested here.
    for (char const* part : {"the_1[shape=plaintext, label=\"c1  :  1 5 \", color=\"grey\", style=\"filled\"]\n",
                             "ass_2[shape=plaintext, label=\"c2  :  -5 \", color=\"yellow\", style=\"filled\"]\n",
                             "der_3[shape=plaintext, label=\"c3  :  +\", color=\"green\", style=\"filled\"]\n",
                             "spl_4[shape=plaintext, label=\"c4  :  -1 2 \", color=\"purple\", style=\"filled\"]\n",
                             "cls_6[shape=plaintext, label=\"c6  :  -2 \", color=\"lightblue\", "
                             "fontcolor=\"black\", style=\"filled\"]\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
}

TEST_F(ProofGraphPrintTest, ClauseDescriptions) {
    twoClauseRefutation();
    auto g = build();
    std::ostringstream lits;
    // Given a stream, the printer writes the bare literals. Without one it writes to stderr,
    // adding the node id, the antecedent ids of an inner node and a line end.
    g->printClause(g->getNode(2), lits);
    EXPECT_EQ(lits.str(), "-1 ");
    EXPECT_EQ(stderrOf([&] { g->printClause(g->getNode(1)); }), "1: 1 \n");
    g->fillProofGraph();
    EXPECT_EQ(stderrOf([&] { g->printClause(g->getRootNode()); }), "0(1,2): \n");
}

TEST_F(ProofGraphPrintTest, RuleStatusListsTheTwelveCounters) {
    twoClauseRefutation();
    auto g = build();
    // No transformation has run, so every counter is zero. The whole text is compared, which fixes
    // the order of the counters and the column alignment too.
    EXPECT_EQ(stderrOf([&] { g->printRuleApplicationStatus(); }), "# Rules application status \n"
                                                                  "# A1:           0\n"
                                                                  "# A1prime:      0\n"
                                                                  "# A1B:          0\n"
                                                                  "# A2:           0\n"
                                                                  "# A2B:          0\n"
                                                                  "# A2U:          0\n"
                                                                  "# B1:           0\n"
                                                                  "# B2prime:      0\n"
                                                                  "# B2:           0\n"
                                                                  "# B3:           0\n"
                                                                  "# duplications: 0\n"
                                                                  "# swap_ties:    0\n");
}

// Runs the body in a fresh temporary directory.
class InTempDir {
    std::string old, dir;

public:
    // mkdtemp rewrites the template in place, so it must be a writable array. The checks are
    // EXPECT and not ASSERT because gtest's fatal assertions cannot be used in constructors or
    // destructors.
    InTempDir() {
        char buf[4096];
        old = getcwd(buf, sizeof buf) ? buf : ".";
        char tmpl[] = "/tmp/tallisk-dot-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        EXPECT_FALSE(dir.empty());
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    // The working directory belongs to the whole process, so it is restored for later tests, and
    // this happens before the temporary directory is deleted.
    ~InTempDir() {
        EXPECT_EQ(chdir(old.c_str()), 0);
        std::string const cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
};

TEST_F(ProofGraphPrintTest, ProofDotFileInTheWorkingDirectory) {
    sharedLemma();
    auto g = build();
    g->fillProofGraph();
    std::string const expected = dot(*g);
    // The expected text is taken from the filled graph, which is then emptied. printProofGraph()
    // can match it only by filling the clauses itself.
    g->emptyProofGraph();
    InTempDir tmp;
    {
        // The inner scope closes the stream, so the old contents are on disk before printing
        // starts. If the file were not truncated, the tail of x characters would survive and break
        // the comparison.
        std::ofstream old("proof.dot");
        old << "old contents that are longer than what replaces them, surely, very much longer indeed\n"
            << std::string(4000, 'x');
    }
    setOption(":verbosity", 1);
    std::string const err = stderrOf([&] { EXPECT_TRUE(g->printProofGraph()); });
    EXPECT_NE(err.find("# Outputting dotty proof\n"), std::string::npos) << err;
    std::ifstream in("proof.dot");
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), expected);
    EXPECT_FALSE(g->getRootNode()->hasClause()) << "emptied again";
}

TEST_F(ProofGraphPrintTest, UnwritableProofDotIsReported) {
    twoClauseRefutation();
    auto g = build();
    InTempDir tmp;
    // A directory of that name makes opening the file for writing fail even for root, which
    // permission bits alone would not ensure.
    ASSERT_EQ(mkdir("proof.dot", 0700), 0);
    // Starts as true so that the false expected below can only come from the call.
    bool ok = true;
    std::string const err = stderrOf([&] { ok = g->printProofGraph(); });
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("; Cannot open proof.dot for writing: "), std::string::npos) << err;
    // The failure path must not leave the inner clauses filled either.
    EXPECT_FALSE(g->getRootNode()->hasClause());
}

} // namespace
} // namespace tallisk
