/*
 * Checks how ConfValue, SMTOption and Info are built from syntax tree nodes and plain values, how
 * they print, and that their copies share nothing. Small helpers build a node tree, a test reads a
 * value out of it, and the value's kind and toString() text are compared with a table. Table rows
 * hold a function that builds a fresh tree when the row runs. Trees, originals and copies are
 * destroyed or overwritten before the survivors are printed, so a value may not point into
 * anything it was made from.
 */
#include "config/ConfValue.h"
#include "foundation/Exceptions.h"
#include "smtlib/ASTNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tallisk;

namespace {

using Node = std::unique_ptr<ASTNode>;

// Without kids the node gets a null children pointer, not an empty list; the rows for a SpecConst
// or an Option without children depend on that. The text is handed over as a heap copy, so
// literals can be passed in.
ASTNode* mk(int type, const char* text = nullptr, std::vector<ASTNode*> kids = {}) {
    auto* ch = kids.empty() ? nullptr : new ASTNodeList(kids.begin(), kids.end());
    return new ASTNode(type, 0, text != nullptr ? strdup(text) : nullptr, ch);
}
// An s-expression list node; an empty one has an empty children vector.
ASTNode* sexpr(std::vector<ASTNode*> kids) {
    // mk cannot be used here: for no kids it would pass a null children pointer.
    return new ASTNode(ASTNode::SExprList, 0, nullptr, new ASTNodeList(kids.begin(), kids.end()));
}
// Constants come wrapped: the SpecConst node has no text of its own, and its single child carries
// the real type and the digits.
ASTNode* spec(int type, const char* text) { return mk(ASTNode::SpecConst, nullptr, {mk(type, text)}); }
ASTNode* sym(const char* text) { return mk(ASTNode::Symbol, text); }

// A list nested depth levels deep, built without recursion: ( ( ( ... ) ) ).
ASTNode* deepList(int depth) {
    ASTNode* n = sexpr({});
    // The innermost list is already one level, so the loop adds depth - 1 wrappers; depth 3 gives
    // ( ( ( ) ) ).
    for (int i = 1; i < depth; i++) n = sexpr({n});
    return n;
}

struct NodeCase {
    const char* label;
    std::function<ASTNode*()> build;
    ConfValueKind kind;
    std::string text;
};

// Integers are kept in 32 bits: the numeral 4294967295 has all low bits set and prints as -1,
// while the hex value with the same bits prints unsigned, and #x100000000 has only a higher bit
// set and becomes 0. List parts are joined by single spaces; a null child adds an empty text,
// which is why that row expects two spaces before the a. A numeral without text or a hex without
// digits gives 0.
TEST(ConfValueTest, FromNodeKindsAndTexts) {
    NodeCase const cases[] = {
        {"symbol", [] { return sym("abc"); }, ConfValueKind::Symbol, "abc"},
        {"keyword", [] { return mk(ASTNode::UserAttr, ":named"); }, ConfValueKind::Attribute, ":named"},
        {"numeral", [] { return spec(ASTNode::Number, "42"); }, ConfValueKind::Integer, "42"},
        {"numeral past 32 bits keeps the low bits", [] { return spec(ASTNode::Number, "4294967295"); },
         ConfValueKind::Integer, "-1"},
        {"decimal", [] { return spec(ASTNode::Decimal, "0.5"); }, ConfValueKind::Decimal, "0.5"},
        {"hex", [] { return spec(ASTNode::Hex, "#xff"); }, ConfValueKind::Hex, "255"},
        {"hex past 32 bits", [] { return spec(ASTNode::Hex, "#x100000000"); }, ConfValueKind::Hex, "0"},
        {"hex all ones prints unsigned", [] { return spec(ASTNode::Hex, "#xffffffff"); }, ConfValueKind::Hex,
         "4294967295"},
        {"binary", [] { return spec(ASTNode::Binary, "#b101"); }, ConfValueKind::Binary, "5"},
        {"string", [] { return spec(ASTNode::String, "hello world"); }, ConfValueKind::String, "hello world"},
        {"spec-const of another kind", [] { return spec(ASTNode::Symbol, "x"); }, ConfValueKind::Empty, ""},
        {"spec-const without child", [] { return mk(ASTNode::SpecConst); }, ConfValueKind::Empty, ""},
        {"list",
         [] {
             return sexpr({spec(ASTNode::Number, "1"), sym("a")});
         },
         ConfValueKind::List, "( 1 a )"},
        {"empty list", [] { return sexpr({}); }, ConfValueKind::List, "( )"},
        {"nested list",
         [] {
             return sexpr({spec(ASTNode::Number, "1"), sexpr({sym("a"), sexpr({})}), sym("b")});
         },
         ConfValueKind::List, "( 1 ( a ( ) ) b )"},
        {"list holding a null child",
         [] {
             return sexpr({nullptr, sym("a")});
         },
         ConfValueKind::List, "(  a )"},
        {"other node", [] { return mk(ASTNode::Term, "t"); }, ConfValueKind::Empty, ""},
        {"symbol without text", [] { return mk(ASTNode::Symbol); }, ConfValueKind::Symbol, ""},
        {"hex without digits", [] { return spec(ASTNode::Hex, "#"); }, ConfValueKind::Hex, "0"},
        {"numeral without text", [] { return mk(ASTNode::SpecConst, nullptr, {mk(ASTNode::Number)}); },
         ConfValueKind::Integer, "0"},
    };
    for (NodeCase const& c : cases) {
        SCOPED_TRACE(c.label);
        Node n(c.build());
        ConfValue v(*n);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.toString(), c.text);
        // A copy prints the same and survives the original.
        auto copy = std::make_unique<ConfValue>(v);
        v = ConfValue();
        EXPECT_EQ(copy->toString(), c.text);
    }
}

TEST(ConfValueTest, PlainConstructorsAndPrinting) {
    EXPECT_EQ(ConfValue().toString(), "");
    EXPECT_EQ(ConfValue().text, nullptr);
    EXPECT_EQ(ConfValue(-7).toString(), "-7");
    EXPECT_EQ(ConfValue(0.1).toString(), "0.1");
    EXPECT_EQ(ConfValue(1.0 / 3).toString(), "0.333333");
    EXPECT_EQ(ConfValue("txt").kind, ConfValueKind::String);
    EXPECT_EQ(ConfValue("txt").toString(), "txt");
    EXPECT_EQ(ConfValue(static_cast<const char*>(nullptr)).toString(), "");

    ConfValue b;
    b.kind = ConfValueKind::Boolean;
    b.integer = 1;
    EXPECT_EQ(b.toString(), "true");
    // Only the integer 1 prints as true here; 2 gives false, so code that sets this field directly
    // must store 0 or 1.
    b.integer = 2;
    EXPECT_EQ(b.toString(), "false");
    b.integer = 0;
    EXPECT_EQ(b.toString(), "false");

    // The source text is copied, not shared.
    char buf[] = "abc";
    ConfValue s(buf);
    buf[0] = 'x';
    EXPECT_EQ(s.toString(), "abc");
}

// A default value has a null text, yet copying it gives an allocated empty string. Whether a value
// is empty must therefore be asked of kind, not of the text pointer. The second copy starts from
// that changed form.
TEST(ConfValueTest, CopyOfEmptyOwnsAnEmptyText) {
    ConfValue e;
    ConfValue c(e);
    EXPECT_EQ(c.kind, ConfValueKind::Empty);
    ASSERT_NE(c.text, nullptr);
    EXPECT_STREQ(c.text, "");
    EXPECT_EQ(c.toString(), "");
    ConfValue d(c);
    EXPECT_EQ(d.toString(), "");
}

TEST(ConfValueTest, CorruptKindThrowsNotImplemented) {
    ConfValue v(5);
    v.kind = static_cast<ConfValueKind>(42);
    try {
        (void)v.toString();
        FAIL() << "expected InternalException";
    } catch (InternalException const& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
    // Puts back a real kind before v goes out of scope, so that its destructor does not run on the
    // invalid one.
    v.kind = ConfValueKind::Integer;
}

TEST(ConfValueTest, DeepCopiesAreIndependent) {
    Node n(sexpr({sym("a"), sexpr({spec(ASTNode::String, "s"), sexpr({spec(ASTNode::Number, "3")})})}));
    auto src = std::make_unique<ConfValue>(*n);
    std::string const text = src->toString();
    ConfValue copy(*src);
    ConfValue assigned;
    assigned = *src;
    // Assignment over a value that owns a payload releases it (checked by the
    // leak checker of the sanitizer build).
    ConfValue replaced(*src);
    replaced = ConfValue("other");
    EXPECT_EQ(replaced.toString(), "other");
    // The reference makes the next line a self-assignment. An assignment that released its payload
    // before copying would read freed memory there.
    ConfValue& alias = replaced;
    replaced = alias;
    EXPECT_EQ(replaced.toString(), "other");
    src.reset();
    EXPECT_EQ(copy.toString(), text);
    EXPECT_EQ(assigned.toString(), text);
    EXPECT_EQ(text, "( a ( s ( 3 ) ) )");
}

// Building from nodes, copying, printing and destroying must all manage without recursion, because
// 200000 nested calls could overflow the stack. The tree is freed before the copy is made, and the
// first value before the copy is printed, so destruction is covered at full depth too.
TEST(ConfValueTest, DeeplyNestedListsNeedNoStack) {
    int const depth = 200000;
    Node n(deepList(depth));
    auto v = std::make_unique<ConfValue>(*n);
    n.reset();
    ConfValue copy(*v);
    v.reset();
    std::string const s = copy.toString();
    // The innermost list prints as 3 characters and each of the other depth - 1 levels adds 4, two
    // before and two after: 3 + 4 * 199999 = 799999, which is 4 * depth - 1.
    EXPECT_EQ(s.size(), static_cast<size_t>(4 * depth - 1));
    EXPECT_EQ(s.substr(0, 6), "( ( ( ");
}

struct OptionCase {
    const char* label;
    std::function<ASTNode*()> build;
    ConfValueKind kind;
    std::string text;
};

TEST(ConfValueTest, OptionFromSetOptionNode) {
    // Two shapes reach SMTOption: opt puts the value directly under the Option node, while generic
    // puts it under an attribute node that is the Option's child.
    auto opt = [](ASTNode* v) { return mk(ASTNode::Option, ":kw", {v}); };
    auto generic = [](ASTNode* value) {
        return mk(ASTNode::Option, nullptr, {mk(ASTNode::UserAttr, ":foo", {value})});
    };
    // Under an attribute, the symbols true and false become Boolean while the symbol on becomes
    // String. A constant or a list there is converted as for ConfValue, so #x10 prints as 16. A
    // missing or null child, or a keyword as value, leaves the option Empty instead of failing.
    OptionCase const cases[] = {
        {"Boolean true", [&] { return opt(mk(ASTNode::Bool, "true")); }, ConfValueKind::Boolean, "true"},
        {"Boolean false", [&] { return opt(mk(ASTNode::Bool, "false")); }, ConfValueKind::Boolean, "false"},
        {"string", [&] { return opt(mk(ASTNode::String, "out.txt")); }, ConfValueKind::String, "out.txt"},
        {"numeral", [&] { return opt(mk(ASTNode::Number, "3")); }, ConfValueKind::Integer, "3"},
        {"decimal", [&] { return opt(mk(ASTNode::Decimal, "0.5")); }, ConfValueKind::Decimal, "0.5"},
        {"decimal without digits", [&] { return opt(mk(ASTNode::Decimal, "x")); }, ConfValueKind::Decimal, "0"},
        {"attribute with symbol on", [&] { return generic(sym("on")); }, ConfValueKind::String, "on"},
        {"attribute with symbol true", [&] { return generic(sym("true")); }, ConfValueKind::Boolean, "true"},
        {"attribute with symbol false", [&] { return generic(sym("false")); }, ConfValueKind::Boolean, "false"},
        {"attribute with constant", [&] { return generic(spec(ASTNode::Hex, "#x10")); }, ConfValueKind::Hex, "16"},
        {"attribute with list", [&] { return generic(sexpr({sym("x")})); }, ConfValueKind::List, "( x )"},
        {"attribute with keyword value", [&] { return generic(mk(ASTNode::UserAttr, ":k")); }, ConfValueKind::Empty,
         ""},
        {"attribute without value",
         [&] { return mk(ASTNode::Option, nullptr, {mk(ASTNode::PredefAttr, ":verbosity")}); }, ConfValueKind::Empty,
         ""},
        {"option without children", [] { return mk(ASTNode::Option, ":foo"); }, ConfValueKind::Empty, ""},
        {"null child", [] { return new ASTNode(ASTNode::Option, 0, nullptr, new ASTNodeList{nullptr}); },
         ConfValueKind::Empty, ""},
        {"numeral without text", [&] { return opt(mk(ASTNode::Number)); }, ConfValueKind::Integer, "0"},
    };
    for (OptionCase const& c : cases) {
        SCOPED_TRACE(c.label);
        Node n(c.build());
        SMTOption o(*n);
        EXPECT_EQ(o.getValue().kind, c.kind);
        EXPECT_EQ(o.toString(), c.text);
        EXPECT_EQ(o.isEmpty(), c.kind == ConfValueKind::Empty);
        // The rvalue constructor copies: both stay usable.
        SMTOption moved(std::move(o));
        EXPECT_EQ(moved.toString(), c.text);
        EXPECT_EQ(o.toString(), c.text);
    }
}

TEST(ConfValueTest, InfoFromSetInfoNode) {
    auto attr = [](ASTNode* v) { return mk(ASTNode::UserAttr, ":source", {v}); };
    // The value sits directly under the attribute node, with no Option node around it. Plain and
    // quoted symbols both become String; a keyword as value, or no value, gives Empty.
    OptionCase const cases[] = {
        {"no children", [] { return mk(ASTNode::UserAttr, ":status"); }, ConfValueKind::Empty, ""},
        {"quoted symbol", [&] { return attr(mk(ASTNode::QuotedSymbol, "a b")); }, ConfValueKind::String, "a b"},
        {"symbol", [&] { return attr(sym("sat")); }, ConfValueKind::String, "sat"},
        {"constant", [&] { return attr(spec(ASTNode::Decimal, "2.5")); }, ConfValueKind::Decimal, "2.5"},
        {"list",
         [&] {
             return attr(sexpr({sym("a"), sym("b")}));
         },
         ConfValueKind::List, "( a b )"},
        {"keyword", [&] { return attr(mk(ASTNode::UserAttr, ":x")); }, ConfValueKind::Empty, ""},
    };
    for (OptionCase const& c : cases) {
        SCOPED_TRACE(c.label);
        Node n(c.build());
        Info i(*n);
        EXPECT_EQ(i.getValue().kind, c.kind);
        EXPECT_EQ(i.toString(), c.text);
        Info copy(i);
        EXPECT_EQ(copy.toString(), c.text);
    }
}

} // namespace
