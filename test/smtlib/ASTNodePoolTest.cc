#include "smtlib/ASTNodePool.h"

#include "config/SMTConfig.h"
#include "smtlib/ASTNode.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace tallisk;

namespace {

// Blocks in use once the calling thread's current block is retired: what
// live nodes still hold.
std::size_t heldBlocks() {
    astpool::retireCurrent();
    return astpool::blocksInUse();
}

// An assertion of depth applications of f over x, so each takes a few nodes.
std::string nested(int depth) {
    std::string s = "(assert (p ";
    for (int i = 0; i < depth; i++) s += "(f ";
    s += "x" + std::string(depth, ')') + "))\n";
    return s;
}

// Parses text (writing what the parser says into out) and returns the result.
int parseText(std::string const& text, std::string& out, bool keepTree = false) {
    ::testing::internal::CaptureStdout();
    int rc = -3;
    try {
        Smt2newContext ctx(text.c_str());
        rc = tlsk_yyparse(&ctx);
        if (keepTree) {
            EXPECT_GT(astpool::blocksInUse(), 1u);
        }
    } catch (ScannerException const&) {
        rc = -1;
    }
    out = ::testing::internal::GetCapturedStdout();
    return rc;
}

TEST(ASTNodePoolTest, ATreeGivesItsBlocksBackWhenDestroyed) {
    std::size_t const before = heldBlocks();
    std::string script;
    for (int i = 0; i < 200; i++) script += nested(200); // far more nodes than one block holds
    std::string out;
    EXPECT_EQ(parseText(script, out, true), 0);
    EXPECT_EQ(heldBlocks(), before);

    // Nodes destroyed one by one, in reading order as the interpreter does,
    // with the rest of the tree kept intact.
    Smt2newContext ctx(script.c_str());
    ASSERT_EQ(tlsk_yyparse(&ctx), 0);
    ASTNodeList& cmds = *ctx.root->children;
    ASSERT_EQ(cmds.size(), 200u);
    std::size_t const full = heldBlocks();
    EXPECT_GT(full, before + 2);
    for (std::size_t i = 0; i < cmds.size(); i++) {
        if (i == cmds.size() / 2) {
            EXPECT_LT(astpool::blocksInUse(), full);
            EXPECT_STREQ((*cmds[i]->children)[0]->firstChild()->text(), "p");
        }
        delete cmds[i];
        cmds[i] = nullptr;
    }
    // What is left is the root and its list.
    EXPECT_LE(heldBlocks(), before + 1);
}

TEST(ASTNodePoolTest, FailedParsesReleaseEverything) {
    std::size_t const before = heldBlocks();
    std::string const body = nested(3000) + nested(3000);
    struct Case {
        std::string text;
        int rc; // -1: a ScannerException
    };
    std::string deepSexpr = "(set-info :k ";
    for (int i = 0; i < 1000000; i++) deepSexpr += "(";
    Case const cases[] = {
        {body + "(assert (f ", 1},                              // end of input inside a command
        {body + "(assert (f x) y)" + body, 1},                  // unexpected token mid-script
        {body + "(assert (and (! a :named n) #" + body, -1},    // lexical error mid-command
        {body + "(set-option :print-success maybe)" + body, 1}, // Boolean value check
        {body + deepSexpr, 2},                                  // parser stack limit
        {body + "(declare-fun |a\\b| () Bool)", -1},            // lexical error in a quoted symbol
        {body + "(echo \"never closed", 1},                     // literal up to the end
    };
    for (Case const& c : cases) {
        std::string out;
        EXPECT_EQ(parseText(c.text, out), c.rc) << c.text.substr(c.text.size() - 40);
        EXPECT_EQ(heldBlocks(), before) << c.text.substr(c.text.size() - 40);
    }
}

TEST(ASTNodePoolTest, PiecesLargerThanABlockGoBackWithTheirTree) {
    std::size_t const before = heldBlocks();
    std::string const longName(300000, 'n'); // a text larger than a block
    std::string wide = "(assert (and";       // an argument list larger than a block
    for (int i = 0; i < 50000; i++) wide += " b";
    wide += "))";
    std::string const script = "(declare-fun |" + longName + "| () Bool)" + wide + nested(100);
    struct Case {
        std::string text;
        int rc;
    };
    Case const cases[] = {
        {script, 0},
        {script + "(assert (f |" + longName + "| x) y)", 1}, // the long text is left on the parser's stack
        {wide.substr(0, wide.size() - 2) + " |" + longName + "| #", -1},
    };
    for (Case const& c : cases) {
        std::string out;
        EXPECT_EQ(parseText(c.text, out, c.rc == 0), c.rc);
        EXPECT_EQ(heldBlocks(), before);
    }

    Smt2newContext ctx(script.c_str());
    ASSERT_EQ(tlsk_yyparse(&ctx), 0);
    ASTNodeList& cmds = *ctx.root->children;
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(std::string((*cmds[0]->children)[0]->text()), longName);
    ASTNode const* conj = (*cmds[1]->children)[0];
    ASSERT_EQ(conj->childCount(), 50001);
    EXPECT_STREQ((*conj->children)[50000]->firstChild()->text(), "b");
}

TEST(ASTNodePoolTest, ErrorsWhileExecutingReleaseTheRestOfTheTree) {
    std::size_t const before = heldBlocks();
    std::string script = "(set-logic QF_UF)(declare-sort U 0)(declare-fun x () U)(declare-fun f (U) U)"
                         "(declare-fun p (U) Bool)";
    for (int i = 0; i < 50; i++) script += nested(500);
    script += "(assert (p (g x)))"; // g is not declared: an error response
    for (int i = 0; i < 50; i++) script += nested(500);
    {
        SMTConfig config;
        Interpret interp(config);
        std::vector<char> text(script.begin(), script.end());
        text.push_back('\0');
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(interp.interpFile(text.data()), ApiException);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(heldBlocks(), before);
    }
    EXPECT_EQ(heldBlocks(), before);
}

TEST(ASTNodePoolTest, NodesMayDieOnAnotherThread) {
    std::size_t const before = heldBlocks();
    std::string const script = nested(20000);
    Smt2newContext* ctx = nullptr;
    std::thread maker([&] {
        ctx = new Smt2newContext(script.c_str());
        EXPECT_EQ(tlsk_yyparse(ctx), 0);
        // The thread's current block is retired when it ends.
    });
    maker.join();
    EXPECT_GT(astpool::blocksInUse(), before);
    ASSERT_NE(ctx, nullptr);
    ASTNodeList* kids = (*ctx->root->children)[0]->children;
    EXPECT_STREQ((*kids)[0]->firstChild()->text(), "p");
    delete ctx;
    EXPECT_EQ(heldBlocks(), before);

    // Made here, destroyed there.
    ASTNode* n = new ASTNode(ASTNode::Symbol, 0, strdup("s"));
    std::thread([n] { delete n; }).join();
    EXPECT_EQ(heldBlocks(), before);
}

} // namespace
