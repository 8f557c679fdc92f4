/*
 * Runs SMT-LIB text through tlsk_yyparse and compares the return code, the text printed on
 * standard output and the tree left in the context's root. Trees are compared as strings: parse()
 * runs one text with the output captured, shape() draws the root, and commands() adds the checks
 * of a successful parse and strips the root's wrapper. Grammar errors come back as a non-zero code
 * with a printed message and a null root, whereas lexical and read errors leave the parser as a
 * ScannerException. Text goes in as a C string or as a stream, and that choice decides whether
 * printed syntax errors carry a line number.
 */
#include "smtlib/Smt2newContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tallisk;

namespace {

// A compact picture of a tree: the type number, "#code" for a command token,
// "{text}" for a value, and "[...]" for a children vector (also when empty).
std::string shape(ASTNode const* root) {
    // A refused text leaves a null root, so the error tests compare with this word.
    if (root == nullptr) return "null";
    // Iterative, since the deep-nesting cases build very deep trees.
    std::string s;
    // Each entry pairs a node with the index of its next child, which makes the vector the call
    // stack. For "0#27[6{1}]", opening the command writes "0#27[", its child is written as "6{1}"
    // and popped at once for want of children, and the index, now 1, equals the size, so "]"
    // follows.
    std::vector<std::pair<ASTNode const*, size_t>> todo{{root, 0}};
    // Writes the part of a node that comes before its children; the loop adds the closing bracket
    // after the last child. A token of 0 is left out of the picture.
    auto open = [&s](ASTNode const* n) {
        s += std::to_string(n->type);
        if (n->token != 0) s += "#" + std::to_string(n->token);
        if (n->value != nullptr) s += std::string("{") + n->value + "}";
        if (n->children != nullptr) s += "[";
    };
    open(root);
    while (!todo.empty()) {
        // These names refer into the vector, and emplace_back below may move its storage. The
        // child is therefore copied to c and next is advanced before the push, and neither name is
        // used after it.
        auto& [n, next] = todo.back();
        if (n->children == nullptr) {
            todo.pop_back();
        } else if (next == n->children->size()) {
            s += "]";
            todo.pop_back();
        } else {
            ASTNode const* c = (*n->children)[next];
            // The test sees the old index, so the first child gets no space before it and later
            // ones get one, as in "2{U} 6{0}".
            if (next++ > 0) s += " ";
            // A null child is drawn but not pushed, since the loop reads the children of whatever
            // is on the stack.
            if (c == nullptr) {
                s += "null";
            } else {
                open(c);
                todo.emplace_back(c, 0);
            }
        }
    }
    return s;
}

struct Parsed {
    // Differs from the 0, 1 and 2 that the tests expect, so a result that was never filled in
    // cannot pass for a real one.
    int rc = -1;
    std::string out;   // what the parser wrote on standard output
    std::string shape; // shape of the root, "null" when there is none
};

// Parses text as an interactive text, or through a file stream.
Parsed parse(std::string const& text, bool fromFile = false) {
    Parsed p;
    ::testing::internal::CaptureStdout();
    // GoogleTest allows one capture of standard output at a time, so the capture has to end on
    // both ways out. If an exception left it open, the next call of parse() would abort the test
    // program.
    try {
        if (fromFile) {
            // The size is passed along, so a zero byte does not end the stream. Mode "r" means the
            // buffer is not written to, which makes the const_cast acceptable.
            FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
            if (f == nullptr) { // an empty buffer cannot be opened on every libc
                f = tmpfile();
                fwrite(text.data(), 1, text.size(), f);
                // Writing leaves the position at the end of the file, and without this the parser
                // would start reading there.
                rewind(f);
            }
            {
                Smt2newContext ctx(f);
                p.rc = tlsk_yyparse(&ctx);
                // The tree goes away with the context at the end of the block, so its picture has
                // to be taken here.
                p.shape = shape(ctx.root);
            }
            fclose(f);
        } else {
            // A C string ends at its first zero byte, so texts that contain one have to take the
            // stream path.
            Smt2newContext ctx(text.c_str());
            p.rc = tlsk_yyparse(&ctx);
            p.shape = shape(ctx.root);
        }
    } catch (...) {
        // The text is lost with p when the exception goes on; the call is here to end the capture.
        p.out = ::testing::internal::GetCapturedStdout();
        throw;
    }
    p.out = ::testing::internal::GetCapturedStdout();
    return p;
}

// The shape of the commands under the root of a successful parse.
std::string commands(std::string const& text) {
    Parsed p = parse(text);
    // The ASSERT_ macros return without a value and so do not compile in a function that returns a
    // string. After a failed check the code carries on, and a null root ends up as "bad root:
    // null", which matches no expected tree.
    EXPECT_EQ(p.rc, 0) << text << "\n" << p.out;
    EXPECT_EQ(p.out, "") << text;
    std::string const prefix = "1{main-script}[";
    if (p.shape.compare(0, prefix.size(), prefix) != 0) return "bad root: " + p.shape;
    // The extra 1 drops the root's closing bracket. "1{main-script}[0#9]" has 19 characters and
    // the prefix 15, so 3 are kept: "0#9". An empty script leaves nothing between the brackets and
    // yields "".
    return p.shape.substr(prefix.size(), p.shape.size() - prefix.size() - 1);
}

// For the script test, text is a whole script and shape the trees of its commands. For the token
// test, both hold just the inside of one parenthesised list.
struct TreeCase {
    char const* text;
    char const* shape;
};

// The expected trees spell out node types and command tokens as plain numbers, so renumbering
// either breaks many cases at once. In "0#10[2{U} 6{0}]" a node of type 0 with token 10 has two
// children: type 2 with value U and type 6 with value 0.
TEST(ParserTest, ScriptsBuildTheirTrees) {
    // Some differences are easy to miss. A symbol in bars has type 4 instead of 2 and loses its
    // bars, even when nothing is between them. An empty list still shows as "[]", so "9[]" for no
    // argument sorts is not the same as a node without a children vector. Constants sit inside a
    // node of type 18 in attribute values but of type 38 in terms.
    TreeCase const cases[] = {
        {"", ""},
        {"  ; only a comment", ""},
        {"(check-sat)", "0#9"},
        {"; c\n(check-sat) ; trailing\n;last", "0#9"},
        {"(set-logic QF_UF)", "0#28[2{QF_UF}]"},
        {"(set-logic |a b|)", "0#28[4{a b}]"},
        {"(set-logic ||)", "0#28[4{}]"},
        {"(set-logic |a\nb|)", "0#28[4{a\nb}]"},
        // Options: the nine Boolean keywords, the channels, the numbers.
        {"(set-option :print-success true)", "0#21[70{:print-success}[68{true}]]"},
        {"(set-option :produce-models false)", "0#21[70{:produce-models}[68{false}]]"},
        {"(set-option :print-success |true|)", "0#21[70{:print-success}[68{true}]]"},
        {"(set-option :regular-output-channel \"o\")", "0#21[70{:regular-output-channel}[32{o}]]"},
        {"(set-option :diagnostic-output-channel \"e\")", "0#21[70{:diagnostic-output-channel}[32{e}]]"},
        {"(set-option :random-seed 5)", "0#21[70{:random-seed}[6{5}]]"},
        {"(set-option :verbosity 2)", "0#21[70{:verbosity}[6{2}]]"},
        // The same keywords without a value of their kind are generic attributes.
        {"(set-option :verbosity high)", "0#21[70[14{:verbosity}[2{high}]]]"},
        {"(set-option :verbosity)", "0#21[70[14{:verbosity}]]"},
        {"(set-option :produce-models 1)", "0#21[70[14{:produce-models}[18[6{1}]]]]"},
        {"(set-option :random-seed \"x\")", "0#21[70[14{:random-seed}[18[32{x}]]]]"},
        {"(set-option :name (a b))", "0#21[70[14{:name}[21[2{a} 2{b}]]]]"},
        {"(set-option :produce-interpolants true)", "0#21[70[12{:produce-interpolants}[2{true}]]]"},
        {"(set-option :foo)", "0#21[70[12{:foo}]]"},
        {"(set-info :status sat)", "0#19[14{:status}[2{sat}]]"},
        {"(set-info :source |x y|)", "0#19[12{:source}[4{x y}]]"},
        {"(set-info :k 2.5)", "0#19[12{:k}[18[26{2.5}]]]"},
        {"(set-info :k (a 1 :b (c) () \"s\" #x1F #b01 2.5 |q|))",
         "0#19[12{:k}[21[2{a} 18[6{1}] 12{:b} 21[2{c}] 21[] 18[32{s}] 18[28{#x1F}] 18[30{#b01}] 18[26{2.5}] 4{q}]]]"},
        // Declarations and definitions.
        {"(declare-sort U 0)", "0#10[2{U} 6{0}]"},
        {"(define-sort S (X Y) (Array X Y))", "0#11[2{S} 3[2{X} 2{Y}] 24[2{Array} 2{X} 2{Y}]]"},
        {"(define-sort S () Int)", "0#11[2{S} 3[] 2{Int}]"},
        {"(declare-fun f (Int (_ BitVec 8)) Bool)", "0#12[2{f} 9[2{Int} 2{BitVec}[6{8}]] 2{Bool}]"},
        {"(declare-fun f () (Array Int (Array Int Bool)))",
         "0#12[2{f} 9[] 24[2{Array} 2{Int} 24[2{Array} 2{Int} 2{Bool}]]]"},
        {"(declare-const x Int)", "0#13[2{x} 9[] 2{Int}]"},
        {"(declare-const 5 Int)", "0#13[6{5} 9[] 2{Int}]"},
        {"(declare-const \"s\" Int)", "0#13[32{s} 9[] 2{Int}]"},
        {"(define-fun g ((x Int) (y Int)) Int (+ x y))",
         "0#14[2{g} 11[10{x}[2{Int}] 10{y}[2{Int}]] 2{Int} 42[2{+} 40[2{x}] 40[2{y}]]]"},
        {"(define-fun c () Bool true)", "0#14[2{c} 11[] 2{Bool} 40[2{true}]]"},
        {"(push 1)(pop 2)", "0#27[6{1}] 0#26[6{2}]"},
        // Terms.
        {"(assert (and a (not b)))", "0#8[42[2{and} 40[2{a}] 42[2{not} 40[2{b}]]]]"},
        {"(assert 1.5)", "0#8[38[26{1.5}]]"},
        {"(assert (f #b10 \"s\"))", "0#8[42[2{f} 38[30{#b10}] 38[32{s}]]]"},
        {"(assert ((_ extract 1 0) x))", "0#8[42[2{extract}[6{1} 6{0}] 40[2{x}]]]"},
        {"(assert (_ bv5 32))", "0#8[40[2{bv5}[6{32}]]]"},
        {"(assert ((as const (Array Int Int)) 0))", "0#8[42[34[2{const} 24[2{Array} 2{Int} 2{Int}]] 38[6{0}]]]"},
        {"(assert (as x Int))", "0#8[40[34[2{x} 2{Int}]]]"},
        {"(assert (let ((a true) (|b c| false)) (and a b)))",
         "0#8[44[37[36{a}[40[2{true}]] 36{b c}[40[2{false}]]] 42[2{and} 40[2{a}] 40[2{b}]]]]"},
        {"(assert (forall ((x Int) (y U)) (p x)))", "0#8[46[11[10{x}[2{Int}] 10{y}[2{U}]] 42[2{p} 40[2{x}]]]]"},
        {"(assert (exists ((x Int)) (p x)))", "0#8[48[11[10{x}[2{Int}]] 42[2{p} 40[2{x}]]]]"},
        {"(assert (! a :named n))", "0#8[50[40[2{a}] 17[14{:named}[2{n}]]]]"},
        {"(assert (! a :pattern (f x) :k))", "0#8[50[40[2{a}] 17[12{:pattern}[21[2{f} 2{x}]] 12{:k}]]]"},
        // Commands without arguments.
        {"(check-sat)(get-assertions)(get-proof)(get-unsat-core)(get-model)(get-assignment)(simplify)(exit)",
         "0#9 0#16 0#22 0#23 0#25 0#17 0#31 0#15"},
        {"(get-interpolants)", "0#29[]"},
        {"(get-interpolants a (and a b))", "0#29[40[2{a}] 42[2{and} 40[2{a}] 40[2{b}]]]"},
        {"(get-value (x (f y)))", "0#24[40[2{x}] 42[2{f} 40[2{y}]]]"},
        {"(get-option :foo)", "0#20[12{:foo}]"},
        {"(get-option :verbosity)", "0#20[14{:verbosity}]"},
        {"(get-info :name)", "0#18[72{:name}]"},
        {"(get-info :all-statistics)", "0#18[72{:all-statistics}]"},
        {"(get-info :foo)", "0#18[72[16{:foo}]]"},
        {"(echo \"hi there\")", "0#33[12{hi there}]"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch. The left side is a std::string, so
    // contents are compared and not pointers.
    for (TreeCase const& c : cases) EXPECT_EQ(commands(c.text), c.shape) << c.text;
}

// Tokens need no blank between them, so the scanner alone decides where one ends. "1.2.3" splits
// into the decimal 1.2 and the symbol .3, as a decimal has one point. "-1.5x" stays whole, because
// a symbol matches all five characters and a decimal just four.
TEST(ParserTest, TokensFollowTheLongestMatch) {
    TreeCase const cases[] = {
        // Leading zeros stay in one numeral (read as 0 and 1, (= x 01) would
        // be (= x 0 1)); -0 is a symbol, -7 a numeral, -1a a symbol.
        {"01 00 0", "18[6{01}] 18[6{00}] 18[6{0}]"},
        {"-0 -00 -7 -1a 1a", "2{-0} 2{-00} 18[6{-7}] 2{-1a} 18[6{1}] 2{a}"},
        {"1. 1.2.3 00.5 -1.5 -1.5x", "18[6{1}] 2{.} 18[26{1.2}] 2{.3} 18[26{00.5}] 18[26{-1.5}] 2{-1.5x}"},
        {"#xAf09 #b0110", "18[28{#xAf09}] 18[30{#b0110}]"},
        {"x' !x __ ~@$%^&*_-+=<>.?/", "2{x'} 2{!x} 2{__} 2{~@$%^&*_-+=<>.?/}"},
        // The apostrophe is no keyword character.
        {":x' :namedx", "12{:x} 2{'} 12{:namedx}"},
        // Reserved words differ by case from the symbols.
        {"decimal Decimal write-state read-state write-funs", "2{decimal} 2{Decimal} 2{write-state} 2{read-state} "
                                                              "2{write-funs}"},
        {"|as| |a\"b| |;x|", "4{as} 4{a\"b} 4{;x}"},
        {"\"a\\\"b\\\\c\" \"a\nb\" \"x;y|z\"", "18[32{a\"b\\c}] 18[32{a\nb}] 18[32{x;y|z}]"},
        // A backslash before another character stays in the literal.
        {"\"a\\nb\" \"\\q\\ \"", "18[32{a\\nb}] 18[32{\\q\\ }]"},
        {"\"\" \"\xc3\xa9\"", "18[32{}] 18[32{\xc3\xa9}]"},
    };
    for (TreeCase const& c : cases) {
        // A parenthesised attribute value takes constants, symbols and keywords in any order, so a
        // run of unrelated tokens still parses and each one shows up as a child.
        std::string text = std::string("(set-info :k (") + c.text + "))";
        // The three brackets close the list (21), the attribute (12) and the command (0#19).
        EXPECT_EQ(commands(text), std::string("0#19[12{:k}[21[") + c.shape + "]]]") << c.text;
    }
}

// The echo command accepts nothing but a string literal, so putting another word in its place
// forces a syntax error that names that word's token. "(echo as)" reports TK_AS, which shows that
// the scanner did not take it for a symbol.
TEST(ParserTest, ReservedWordsAndKeywordsAreTokensOfTheirOwn) {
    // The error message names the token the scanner produced.
    struct Case {
        char const* word;
        char const* token;
    };
    Case const cases[] = {
        {"as", "TK_AS"},
        {"DECIMAL", "TK_DECIMAL"},
        {"NUMERAL", "TK_NUMERAL"},
        {"STRING", "TK_STRING"},
        {"par", "TK_PAR"},
        {"let", "TK_LET"},
        {"forall", "TK_FORALL"},
        {"exists", "TK_EXISTS"},
        {"theory", "TK_THEORY"},
        {"assert", "TK_ASSERT"},
        {"get-interpolants", "TK_GETITPS"},
        {"echo", "TK_ECHO"},
        {"!", "'!'"},
        {"_", "'_'"},
        {"(", "'('"},
        {"12", "TK_NUM"},
        {"1.0", "TK_DEC"},
        {"#x0", "TK_HEX"},
        {"#b1", "TK_BIN"},
        {"x", "TK_SYM"},
        {"write-state", "TK_SYM"},
        {"|x|", "TK_QSYM"},
        {":x", "TK_KEY"},
        {":named", "KW_NAMED"},
        {":sorts", "KW_SORTS"},
        {":all-statistics", "KW_ALLSTATISTICS"},
        {":print-success", "KW_PRINTSUCCESS"},
    };
    for (Case const& c : cases) {
        // The parser stops at the word itself, so the unbalanced text "(echo ()" still reports '('
        // and not the end of the input.
        Parsed p = parse(std::string("(echo ") + c.word + ")");
        EXPECT_EQ(p.rc, 1) << c.word;
        EXPECT_EQ(p.out,
                  std::string("At interactive input: syntax error, unexpected ") + c.token + ", expecting TK_STR\n")
            << c.word;
    }
}

struct ErrorCase {
    char const* text;
    // Picks the start of a syntax error message: "At line N" for a stream, "At interactive input"
    // for a string. The message about Boolean option values has neither.
    bool fromFile;
    int rc;
    char const* out;
};

TEST(ParserTest, SyntaxErrorsAreReportedAndReleaseEverything) {
    ErrorCase const cases[] = {
        {"(set-logic QF_UF", true, 1, "At line 1: syntax error, unexpected end of file, expecting ')'\n"},
        {"(set-logic QF_UF", false, 1, "At interactive input: syntax error, unexpected end of file, expecting ')'\n"},
        {"(set-logic QF_UF\n\n", true, 1, "At line 3: syntax error, unexpected end of file, expecting ')'\n"},
        {"(check-sat)\n(check-sat)\n(set-logic)", true, 1,
         "At line 3: syntax error, unexpected ')', expecting TK_SYM or TK_QSYM\n"},
        // The line is the one on which the offending token ends.
        {"(echo \"a\nb\") (set-logic |x\ny| z)", true, 1,
         "At line 3: syntax error, unexpected TK_SYM, expecting ')'\n"},
        {"(set-option :print-success yes)", false, 1, "Syntax error: expecting either 'true' or 'false', got 'yes'\n"},
        {"(set-option :print-success |yes no|)", true, 1,
         "Syntax error: expecting either 'true' or 'false', got 'yes no'\n"},
        {"(check-sat)(set-option :produce-models True)", false, 1,
         "Syntax error: expecting either 'true' or 'false', got 'True'\n"},
        {"(get-value ())", false, 1, "At interactive input: syntax error, unexpected ')'\n"},
        {"(get-info :named)", false, 1, "At interactive input: syntax error, unexpected KW_NAMED\n"},
        {"(theory)", false, 1, "At interactive input: syntax error, unexpected TK_THEORY\n"},
        {"(write-state \"f\")", false, 1, "At interactive input: syntax error, unexpected TK_SYM\n"},
        {")", false, 1, "At interactive input: syntax error, unexpected ')', expecting end of file\n"},
        {"(check-sat))", false, 1, "At interactive input: syntax error, unexpected ')', expecting end of file\n"},
        {"check-sat", false, 1, "At interactive input: syntax error, unexpected TK_CHECKSAT, expecting end of file\n"},
        {"(declare-sort A 0 1)", false, 1, "At interactive input: syntax error, unexpected TK_NUM, expecting ')'\n"},
        {"(push -0)", false, 1, "At interactive input: syntax error, unexpected TK_SYM, expecting TK_NUM\n"},
        {"(push 1.5)", false, 1, "At interactive input: syntax error, unexpected TK_DEC, expecting TK_NUM\n"},
        {"(echo \"x\"\"y\")", false, 1, "At interactive input: syntax error, unexpected TK_STR, expecting ')'\n"},
        // Unterminated literals end the token stream.
        {"(echo \"abc", false, 1, "At interactive input: syntax error, unexpected end of file, expecting TK_STR\n"},
        {"(echo \"abc)\n(check-sat)", true, 1, "At line 2: syntax error, unexpected end of file, expecting TK_STR\n"},
        {"(set-logic |abc", false, 1,
         "At interactive input: syntax error, unexpected end of file, expecting TK_SYM or TK_QSYM\n"},
        {"(define-fun f ((x Int)) ", false, 1,
         "At interactive input: syntax error, unexpected end of file, expecting TK_SYM or TK_QSYM or '('\n"},
        {"(declare-fun f (Int", true, 1,
         "At line 1: syntax error, unexpected end of file, expecting TK_SYM or TK_QSYM or '(' or ')'\n"},
        {"(assert (! a))", false, 1, "At interactive input: syntax error, unexpected ')'\n"},
        {"(assert (let () a))", false, 1, "At interactive input: syntax error, unexpected ')', expecting '('\n"},
        {"(assert (forall () a))", false, 1, "At interactive input: syntax error, unexpected ')', expecting '('\n"},
        {"(assert ((_ f) x))", false, 1, "At interactive input: syntax error, unexpected ')', expecting TK_NUM\n"},
        {"(assert (f))", false, 1, "At interactive input: syntax error, unexpected ')'\n"},
        {"(assert a b)", false, 1, "At interactive input: syntax error, unexpected TK_SYM, expecting ')'\n"},
        // Errors deep inside partial trees: everything built so far is released.
        {"(check-sat)(define-fun f ((x Int)) Int (let ((y (+ x 1))) (! y :named n :k (1 (2 \"s\"", false, 1,
         "At interactive input: syntax error, unexpected end of file\n"},
        {"(set-info :k (a (b (c", false, 1, "At interactive input: syntax error, unexpected end of file\n"},
    };
    for (ErrorCase const& c : cases) {
        Parsed p = parse(c.text, c.fromFile);
        EXPECT_EQ(p.rc, c.rc) << c.text;
        EXPECT_EQ(p.out, c.out) << c.text;
        // This holds even where complete commands came before the error, as in "(check-sat))": a
        // failed parse hands out no partial script.
        EXPECT_EQ(p.shape, "null") << c.text;
    }
}

// No return code exists for these inputs, since the exception passes straight through
// tlsk_yyparse.
TEST(ParserTest, LexicalErrorsAreThrownNotFatal) {
    struct Case {
        char const* text;
        bool fromFile;
        char const* message;
    };
    Case const cases[] = {
        {"(set-logic #X1)", false, "Syntax error at line 1 near #\n"},
        {"(set-info :k #b2)", false, "Syntax error at line 1 near #\n"},
        {"(set-info :k #x)", true, "Syntax error at line 1 near #\n"},
        {"(check-sat)\r\n(check-sat)\r\n", true, "Syntax error at line 1 near \r\n"},
        {"(check-sat)\n(exit)\r\n", true, "Syntax error at line 2 near \r\n"},
        {"(declare-fun |a\\b| () Bool)", false, "Syntax error at line 1 near \\, \\ not allowed inside | ... |\n"},
        {"(set-logic |a\nb\\|)", true, "Syntax error at line 2 near \\, \\ not allowed inside | ... |\n"},
        {"(get-option :)", false, "Syntax error at line 1 near :\n"},
        {"(echo \"a\nb\")\n\n{", true, "Syntax error at line 4 near {\n"},
        {"\f", false, "Syntax error at line 1 near \f\n"},
        {"(check-sat) [", false, "Syntax error at line 1 near [\n"},
        {"(set-logic \xc3\xa9)", false, "Syntax error at line 1 near \xc3\n"},
        // Deep inside a partial tree; what was built is released.
        {"(assert (and (or a b) (! c :named n) #", false, "Syntax error at line 1 near #\n"},
    };
    for (Case const& c : cases) {
        try {
            parse(c.text, c.fromFile);
            // Without this, a text that parses or merely prints a syntax error would pass
            // unnoticed.
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (ScannerException const& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
            // Status 1 marks bad input text; the read failure tested below has status 2.
            EXPECT_EQ(e.status(), 1) << c.text;
        }
    }
    // The scanner's error is an ApiException, which generic handlers see.
    EXPECT_THROW(parse("(echo #)"), ApiException);
}

TEST(ParserTest, ReadErrorsAreScannerFailures) {
    // A directory opens as a stream on Linux, but every read fails.
    FILE* dir = fopen("/", "r");
    if (dir == nullptr) GTEST_SKIP() << "cannot open a directory as a stream";
    {
        // The block ends the context before the stream is closed, so the stream is still open
        // while the context is torn down.
        Smt2newContext ctx(dir);
        try {
            tlsk_yyparse(&ctx);
            ADD_FAILURE() << "reading a directory succeeded";
        } catch (ScannerException const& e) {
            EXPECT_EQ(e.status(), 2);
            EXPECT_STREQ(e.what(), "Scanner: input in flex scanner failed\n");
        }
        EXPECT_EQ(ctx.root, nullptr);
    }
    fclose(dir);
}

TEST(ParserTest, ZeroBytesInAFileDoNotCrash) {
    // The length is given because the constructor would otherwise stop at the zero byte: 12 bytes
    // for the first line with its newline and 12 for the echo command.
    std::string text("(check-sat)\n(echo \"a\0b\")", 24);
    Parsed p = parse(text, true);
    EXPECT_EQ(p.rc, 0);
    // The literal is scanned past the zero byte up to its closing quote, or the parse would fail.
    // The value shows as "a" because shape() reads it as a C string.
    EXPECT_EQ(p.shape, "1{main-script}[0#9 0#33[12{a}]]");
    // Eleven characters and one zero byte. Between tokens a zero byte is neither blank space nor
    // the end of the input, so it is a lexical error.
    std::string outside("(check-sat)\0", 12);
    EXPECT_THROW(parse(outside, true), ScannerException);
}

TEST(ParserTest, ContextSetUp) {
    // The cast picks the overload, as a bare nullptr would fit both the string and the stream
    // constructor.
    Smt2newContext none(static_cast<char const*>(nullptr));
    EXPECT_EQ(none.scanner, nullptr);
    EXPECT_EQ(none.init_scanner(), -1);
    EXPECT_EQ(none.scanner, nullptr);
    // Parsing without a scanner is reported as an exception and not as a return code.
    EXPECT_THROW(tlsk_yyparse(&none), ApiException);

    Smt2newContext text("(check-sat)");
    EXPECT_TRUE(text.interactive);
    EXPECT_EQ(text.buffer_len, 0);
    EXPECT_EQ(text.buffer_cap, 1);
    EXPECT_EQ(text.root, nullptr);
    EXPECT_NE(text.scanner, nullptr);
    EXPECT_EQ(text.init_scanner(), 0); // replaces the scanner
    EXPECT_EQ(tlsk_yyparse(&text), 0);
    EXPECT_EQ(shape(text.root), "1{main-script}[0#9]");

    // The text is copied: the caller's buffer may change after set-up.
    std::string mutableText = "(exit)";
    Smt2newContext copy(mutableText.c_str());
    // The caller's text now reads "(xxit)", which is no command, so a context that kept the
    // pointer would fail below.
    mutableText[1] = 'x';
    EXPECT_EQ(tlsk_yyparse(&copy), 0);
    EXPECT_EQ(shape(copy.root), "1{main-script}[0#15]");

    Smt2newContext file(static_cast<FILE*>(nullptr));
    EXPECT_FALSE(file.interactive);
    EXPECT_EQ(file.scanner, nullptr);
}

TEST(ParserTest, LiteralBufferGrowsByDoubling) {
    Smt2newContext ctx("");
    // Five characters take the capacity from 1 through 2 and 4 to 8, the first power of two that
    // holds them.
    for (int i = 0; i < 5; i++) ctx.insertBuf(static_cast<char>('a' + i));
    EXPECT_EQ(ctx.buffer_len, 5);
    EXPECT_EQ(ctx.buffer_cap, 8);
    EXPECT_STREQ(ctx.getBuf(), "abcde");
    ctx.clearBuf();
    EXPECT_STREQ(ctx.getBuf(), "");

    std::string big(100000, 'x');
    // The newline makes both long literals span two lines, so growth and line breaks are tested
    // together.
    big[50000] = '\n';
    EXPECT_EQ(commands("(echo \"" + big + "\")"), "0#33[12{" + big + "}]");
    EXPECT_EQ(commands("(set-logic |" + big + "|)"), "0#28[4{" + big + "}]");
}

// Tokens far longer than the scanner's file buffer, which grows under them
// while it is refilled, come out whole.
TEST(ParserTest, LongTokensFromAFileComeOutWhole) {
    std::string const big(2 << 20, 'k');
    std::string spaced = big;
    // Puts 512 blanks into the 2097152 characters. Blanks are legal in strings and between bars
    // but would end a plain symbol, numeral or keyword, so those cases use big or zeros.
    for (std::size_t i = 0; i < spaced.size(); i += 4096) spaced[i] = ' ';
    struct Case {
        std::string text, shape;
    } const cases[] = {
        {"(set-logic " + big + ")", "0#28[2{" + big + "}]"},
        {"; " + big + "\n(exit)", "0#15"},
        {"(echo \"" + spaced + "\")", "0#33[12{" + spaced + "}]"},
        {"(set-logic |" + spaced + "|)", "0#28[4{" + spaced + "}]"},
        {"(push 1" + std::string(big.size(), '0') + ")", "0#27[6{1" + std::string(big.size(), '0') + "}]"},
        {"(get-option :" + big + ")", "0#20[12{:" + big + "}]"},
    };
    for (Case const& c : cases) {
        Parsed p = parse(c.text, true);
        EXPECT_EQ(p.rc, 0) << c.text.substr(0, 20);
        EXPECT_EQ(p.out, "");
        // Comparing with == inside EXPECT_TRUE keeps two strings of megabytes out of the failure
        // message, and the substr calls shorten the input for the same reason.
        EXPECT_TRUE(p.shape == "1{main-script}[" + c.shape + "]") << c.text.substr(0, 20);
    }
}

// Length of the chain of last children below n.
int firstChildDepth(ASTNode const* n) {
    int d = 0;
    while (n != nullptr && n->childCount() > 0) {
        // In "(not t)" the children are the identifier and then t, so the nesting continues in the
        // last child.
        n = n->children->back();
        d++;
    }
    return d;
}

TEST(ParserTest, DeepNestingParsesOrIsRefused) {
    // The nesting is far beyond what a recursive walk of the tree could be expected to survive, so
    // parsing, drawing and destroying it must all manage without deep recursion.
    int const deep = 300000; // within the parser's stack limit
    std::string terms = "(assert ";
    for (int i = 0; i < deep; i++) terms += "(not ";
    terms += "a";
    terms += std::string(deep, ')') + ")";
    {
        ::testing::internal::CaptureStdout();
        Smt2newContext ctx(terms.c_str());
        EXPECT_EQ(tlsk_yyparse(&ctx), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_NE(ctx.root, nullptr);
        // root, command, one long-qual-id per level, then the identifier a.
        EXPECT_EQ(firstChildDepth(ctx.root), deep + 3);
    } // the context destroys the deep tree

    std::string sexprs = "(set-info :k ";
    for (int i = 0; i < deep; i++) sexprs += "(";
    sexprs += std::string(deep, ')') + ")";
    Parsed ok = parse(sexprs);
    EXPECT_EQ(ok.rc, 0);

    // A million levels exceed the stack limit: refused, nothing left behind.
    int const tooDeep = 1000000;
    std::string refused = "(assert ";
    for (int i = 0; i < tooDeep; i++) refused += "(not ";
    refused += "a" + std::string(tooDeep, ')') + ")";
    Parsed p = parse(refused);
    // Code 2 is Bison's answer when its stack may not grow further, distinct from 1 for a syntax
    // error.
    EXPECT_EQ(p.rc, 2);
    EXPECT_EQ(p.out, "At interactive input: memory exhausted\n");
    EXPECT_EQ(p.shape, "null");

    Parsed f = parse("(set-info :k " + std::string(tooDeep, '(') + std::string(tooDeep, ')') + ")", true);
    EXPECT_EQ(f.rc, 2);
    EXPECT_EQ(f.out, "At line 1: memory exhausted\n");

    // A deep unfinished input is a syntax error; the partial values are released.
    std::string unfinishedText = "(assert ";
    // This depth is below the stack limit, so the parser reaches the end of the input and returns
    // 1 instead of 2.
    for (int i = 0; i < 100000; i++) unfinishedText += "(f ";
    Parsed unfinished = parse(unfinishedText);
    EXPECT_EQ(unfinished.rc, 1);
    EXPECT_EQ(unfinished.out, "At interactive input: syntax error, unexpected end of file\n");
}

TEST(ParserTest, ManyCommandsKeepTheirOrder) {
    std::string text;
    for (int i = 0; i < 20000; i++) text += "(push " + std::to_string(i) + ")";
    Smt2newContext ctx(text.c_str());
    // The checks below follow root and index its children, so the test has to stop here if there
    // is no tree.
    ASSERT_EQ(tlsk_yyparse(&ctx), 0);
    ASSERT_EQ(ctx.root->childCount(), 20000);
    // A step of 997 samples 21 positions from 0 to 19940; the numeral of each push equals its
    // position, so a lost or swapped command shifts the values.
    for (int i = 0; i < 20000; i += 997)
        EXPECT_STREQ((*ctx.root->children)[i]->firstChild()->value, std::to_string(i).c_str());
}

} // namespace
