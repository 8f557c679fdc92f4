/*
 * Exercises AST nodes without a parser: each tree is built by hand, mostly through mk, and then
 * checked through its accessors, its printed form or the pool's block count. Deleting the root is
 * enough to end a tree, so the tests hold roots in unique_ptr or delete them directly. The block
 * count is shared state, which is why the list test retires the current block before each reading.
 * The type numbers are pinned as well, since other code relies on them.
 */
#include "smtlib/ASTNode.h"

#include "smtlib/ASTNodePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tallisk;

namespace {

// The text is copied with strdup, so callers may pass literals or the buffer of a temporary
// string. The children go to the new node, and callers delete just the root.
ASTNode* mk(int type, const char* text = nullptr, std::vector<ASTNode*> kids = {}) {
    // No kids means a null list, not an empty one; a test that needs an empty list makes it
    // itself.
    auto* ch = kids.empty() ? nullptr : new ASTNodeList(kids.begin(), kids.end());
    return new ASTNode(type, 0, text != nullptr ? strdup(text) : nullptr, ch);
}

TEST(ASTNodeTest, TypeNamesSkipTheQuotedSymbolPair) {
    struct Case {
        int type;
        const char* name;
    };
    // The last two rows lie just outside the valid numbers, one at each end, and must yield a name
    // rather than read past a table.
    Case const cases[] = {
        {ASTNode::Command, "command"},
        {ASTNode::CommandList, "command-list"},
        {ASTNode::Symbol, "symbol"},
        {ASTNode::SymbolList, "symbol-list"},
        {ASTNode::QuotedSymbol, "quoted-symbol"},
        {ASTNode::QuotedSymbolList, "quoted-symbol-list"},
        {ASTNode::Number, "number"},
        {ASTNode::NumberList, "number_list"},
        {ASTNode::UserAttr, "user-attr"},
        {ASTNode::SpecConst, "spec-const"},
        {ASTNode::SExprList, "s-expr-list"},
        {ASTNode::Decimal, "decimal"},
        {ASTNode::Hex, "hex"},
        {ASTNode::Binary, "binary"},
        {ASTNode::String, "string"},
        {ASTNode::Bang, "!"},
        {ASTNode::Bool, "bool"},
        {ASTNode::Option, "option"},
        {ASTNode::InfoFlag, "info-flag"},
        {ASTNode::InfoFlagList, "info-flag-list"},
        {-1, "unknown"},
        {ASTNode::TypeCount, "unknown"},
    };
    for (Case const& c : cases) EXPECT_STREQ(ASTNode::typeName(c.type), c.name) << c.type;
    // The type numbers the configuration and the parser share.
    EXPECT_EQ(ASTNode::Symbol, 2);
    EXPECT_EQ(ASTNode::QuotedSymbol, 4);
    EXPECT_EQ(ASTNode::Number, 6);
    EXPECT_EQ(ASTNode::UserAttr, 12);
    EXPECT_EQ(ASTNode::PredefAttr, 14);
    EXPECT_EQ(ASTNode::GenAttr, 16);
    EXPECT_EQ(ASTNode::SpecConst, 18);
    EXPECT_EQ(ASTNode::SExprList, 21);
    EXPECT_EQ(ASTNode::LongIdentifier, 24);
    EXPECT_EQ(ASTNode::Decimal, 26);
    EXPECT_EQ(ASTNode::Hex, 28);
    EXPECT_EQ(ASTNode::Binary, 30);
    EXPECT_EQ(ASTNode::String, 32);
    EXPECT_EQ(ASTNode::As, 34);
    EXPECT_EQ(ASTNode::Term, 38);
    EXPECT_EQ(ASTNode::Bang, 50);
    EXPECT_EQ(ASTNode::Bool, 68);
    EXPECT_EQ(ASTNode::Option, 70);
    EXPECT_EQ(ASTNode::InfoFlag, 72);
    // The table above expects "unknown" for this same value, so 74 is already outside the named
    // types.
    EXPECT_EQ(ASTNode::TypeCount, 74);
}

TEST(ASTNodeTest, PrintWritesOneIndentedLinePerNode) {
    std::unique_ptr<ASTNode> root(
        mk(ASTNode::Command, nullptr,
           {mk(ASTNode::Option, ":verbosity", {mk(ASTNode::Number, "2")}), mk(ASTNode::QuotedSymbol, "a b")}));
    // A null entry can stand in a list, for instance after a child was deleted and its slot
    // cleared.
    root->children->push_back(nullptr); // skipped
    std::ostringstream out;
    ::testing::internal::CaptureStdout();
    // The second argument is the indentation of the root: starting at 1, the root gets one space,
    // its children two and the number under the option three.
    root->print(out, 1);
    // Output must go to the given stream alone, so nothing may reach stdout.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(out.str(), " <type: command, value: NULL>\n"
                         "  <type: option, value: :verbosity>\n"
                         "   <type: number, value: 2>\n"
                         "  <type: quoted-symbol, value: a b>\n");
}

TEST(ASTNodeTest, AccessorsOnEmptyNodes) {
    ASTNode n(ASTNode::Symbol);
    // A node without text reads as an empty string, so callers can compare it without a null test.
    EXPECT_STREQ(n.text(), "");
    EXPECT_EQ(n.childCount(), 0);
    EXPECT_EQ(n.firstChild(), nullptr);
    // firstChild has two empty cases to handle: no list at all, above, and a list with no
    // elements, here.
    n.children = new ASTNodeList();
    EXPECT_EQ(n.firstChild(), nullptr);
}

TEST(ASTNodeTest, ListsInOnePieceGrowAndGiveTheirBlocksBack) {
    // A partly used current block would blur the count; once it is retired, only blocks held by
    // live nodes remain.
    astpool::retireCurrent();
    std::size_t const before = astpool::blocksInUse();
    {
        // A node whose list and elements share its piece, a list of its own
        // piece under a node with a text, and an empty one; each grows past
        // its inline elements.
        ASTNode* kids[3] = {mk(ASTNode::Symbol, "a"), mk(ASTNode::Symbol, "b"), nullptr};
        std::unique_ptr<ASTNode> app(ASTNode::withChildren(ASTNode::LongQualId, 0, kids, 3));
        ASTNode* one = mk(ASTNode::Number, "1");
        std::unique_ptr<ASTNode> named(
            ASTNode::withText(ASTNode::UserAttr, ASTNode::newText(":k", 2), ASTNodeList::make(&one, 1)));
        std::unique_ptr<ASTNode> none(ASTNode::withChildren(ASTNode::SortList, 0, nullptr, 0));
        EXPECT_EQ(app->childCount(), 3);
        // The capacity is exactly the three elements passed in, so the first push_back below
        // already has to leave the inline storage.
        EXPECT_EQ(app->children->capacity(), 3u);
        EXPECT_STREQ(app->firstChild()->text(), "a");
        EXPECT_STREQ(named->text(), ":k");
        EXPECT_STREQ(named->firstChild()->text(), "1");
        ASSERT_NE(none->children, nullptr);
        EXPECT_EQ(none->childCount(), 0);
        // The three lists start with 3, 1 and 0 elements and end with 103, 101 and 100.
        for (int i = 0; i < 100; i++) {
            std::string const t = std::to_string(i);
            app->children->push_back(mk(ASTNode::Symbol, t.c_str()));
            named->children->push_back(mk(ASTNode::Symbol, t.c_str()));
            none->children->push_back(mk(ASTNode::Symbol, t.c_str()));
        }
        ASSERT_EQ(app->childCount(), 103);
        // Elements that were stored inline must survive the growth in their old places, the null
        // one included.
        EXPECT_STREQ((*app->children)[1]->text(), "b");
        EXPECT_EQ((*app->children)[2], nullptr);
        EXPECT_STREQ(app->children->back()->text(), "99");
        EXPECT_STREQ((*named->children)[0]->text(), "1");
        // Index 100 is the last element: one original child, then "0" to "99" at indices 1 to 100.
        EXPECT_STREQ((*named->children)[100]->text(), "99");
        EXPECT_STREQ((*none->children)[0]->text(), "0");
        std::ostringstream out;
        app->print(out, 0);
        std::string const printed = out.str();
        // One line for the root plus 103 children less the null one makes 103.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 103); // the null child is skipped
    }
    // The unique_ptrs ended with the inner scope, so the grown lists and all nodes must have
    // returned their blocks by now.
    astpool::retireCurrent();
    EXPECT_EQ(astpool::blocksInUse(), before);
}

TEST(ASTNodeTest, DeepTreesAreDestroyedWithoutRecursion) {
    // A chain a million nodes deep, each with a sibling leaf and a text.
    ASTNode* n = mk(ASTNode::SExprList, "leaf");
    // The chain hangs on the first child and a leaf follows it, so destruction has to deal with
    // siblings at every level, not just follow a single link.
    for (int i = 0; i < 1000000; i++) n = mk(ASTNode::SExprList, "x", {n, mk(ASTNode::Symbol, "s")});
    delete n;

    // Printing walks without recursion too (kept shallower: the indentation
    // grows with the square of the depth).
    ASTNode* m = mk(ASTNode::Symbol, "bottom");
    for (int i = 0; i < 2000; i++) m = mk(ASTNode::SExprList, nullptr, {m});
    std::ostringstream out;
    m->print(out, 0);
    std::string const s = out.str();
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 2001);
    // The bottom node sits under 2000 wrappers and the root starts at indentation 0, hence 2000
    // spaces. All lines together hold 0 + 1 + ... + 2000 = 2001000 of them.
    EXPECT_NE(s.find(std::string(2000, ' ') + "<type: symbol, value: bottom>\n"), std::string::npos);
    delete m;
}

} // namespace
