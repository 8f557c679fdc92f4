// ASTNode: one node of the SMT-LIB 2 syntax tree.
//
// A node is a type number, a command token (0 except for command nodes), an
// optional text and an optional list of children. A node owns its text, its
// children list and every child, so destroying the root releases the whole
// tree. A text is either a block from the system allocator (released with
// free) or, for the nodes the parser makes, stored right behind the node in
// one piece of the node pool (see newText); the two are told apart by address.
//
// The type numbers come in pairs, a kind followed by its list kind, and are
// shared with the configuration values that read option and attribute nodes.
// typestr names every type except the quoted-symbol pair 4-5: type t < 4 is
// entry t, type t >= 6 is entry t - 2.
//
// Destruction and printing walk the tree with an explicit stack, so deeply
// nested input cannot exhaust the C stack. Nodes made with new (and the
// parser's texts) come from the node pool (smtlib/ASTNodePool.h) rather than
// one heap block each, and so do child lists: a list the parser makes holds
// its elements right behind itself, and a node the parser makes without a
// text holds its list right behind itself, so a leaf term is one piece.
#pragma once

#include "smtlib/ASTNodePool.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <ostream>

namespace tallisk {

struct ASTNode;

// The children of a node: a vector of node pointers (null entries are
// allowed and skipped by the walks). Lists made with new live in the node
// pool. A list made by make() holds its elements inline, behind itself;
// growing past them moves the elements to a block of the system allocator.
class ASTNodeList {
public:
    ASTNodeList() = default;
    ASTNodeList(std::initializer_list<ASTNode*> kids) { assign(kids.begin(), kids.size()); }
    template <class It> ASTNodeList(It first, It last) {
        for (; first != last; ++first) push_back(*first);
    }
    ~ASTNodeList();
    ASTNodeList(ASTNodeList const&) = delete;
    ASTNodeList& operator=(ASTNodeList const&) = delete;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::size_t capacity() const { return cap & capMask; }
    ASTNode*& operator[](std::size_t i) { return data[i]; }
    ASTNode* operator[](std::size_t i) const { return data[i]; }
    ASTNode*& back() { return data[count - 1]; }
    ASTNode* back() const { return data[count - 1]; }
    ASTNode** begin() { return data; }
    ASTNode** end() { return data + count; }
    ASTNode* const* begin() const { return data; }
    ASTNode* const* end() const { return data + count; }
    // Throws std::bad_alloc when the elements cannot move to a larger block.
    void push_back(ASTNode* n) {
        if (count == capacity()) grow();
        data[count++] = n;
    }
    void pop_back() { count--; }

    // Storage from the node pool; throws std::bad_alloc when there is none.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

    // A list of the n nodes kids in one pool piece, elements inline. Throws
    // std::bad_alloc.
    static ASTNodeList* make(ASTNode* const* kids, std::size_t n);

private:
    friend struct ASTNode;
    // Flags in the top bits of cap.
    static constexpr uint32_t inlineData = 1u << 31; // data is right behind the list
    static constexpr uint32_t inNode = 1u << 30;     // the list is in the piece of its node
    static constexpr uint32_t capMask = inNode - 1;

    ASTNode** data = nullptr;
    uint32_t count = 0;
    uint32_t cap = 0; // capacity, and the flags

    // The list over n inline elements at the piece p (bytes(n) long).
    static ASTNodeList* placeAt(void* p, ASTNode* const* kids, std::size_t n, uint32_t flags) noexcept;
    static std::size_t bytes(std::size_t n) { return sizeof(ASTNodeList) + n * sizeof(ASTNode*); }
    void assign(ASTNode* const* kids, std::size_t n);
    void grow();
};

struct ASTNode {
    // Node type numbers.
    enum Type : int {
        Command = 0,
        CommandList,
        Symbol,
        SymbolList,
        QuotedSymbol,
        QuotedSymbolList,
        Number,
        NumberList,
        Sort,
        SortList,
        SortedVar,
        SortedVarList,
        UserAttr,
        UserAttrList,
        PredefAttr,
        PredefAttrList,
        GenAttr,
        GenAttrList,
        SpecConst,
        SpecConstList,
        SExpr,
        SExprList,
        Identifier,
        IdentifierList,
        LongIdentifier,
        LongIdentifierList,
        Decimal,
        DecimalList,
        Hex,
        HexList,
        Binary,
        BinaryList,
        String,
        StringList,
        As,
        AsList,
        VarBinding,
        VarBindingList,
        Term,
        TermList,
        QualifiedId,
        QualifiedIdList,
        LongQualId,
        LongQualIdList,
        Let,
        LetList,
        Forall,
        ForallList,
        Exists,
        ExistsList,
        Bang,
        BangList,
        SortSymDecl,
        SortSymDeclList,
        FunSymDecl,
        FunSymDeclList,
        ParFunSymDecl,
        ParFunSymDeclList,
        Pf2nd,
        Pf2ndList,
        TheoryAttr,
        TheoryAttrList,
        TheoryDecl,
        TheoryDeclList,
        LogicAttr,
        LogicAttrList,
        Logic,
        LogicList,
        Bool,
        BoolList,
        Option,
        OptionList,
        InfoFlag,
        InfoFlagList,
        TypeCount // number of type numbers, 74
    };

    int type;              // one of Type
    int token;             // command code for Command nodes, else 0
    char* value;           // owned text (malloc'ed or behind the node), or null
    ASTNodeList* children; // owned children, or null

    // Takes ownership of value (allocated with malloc or strdup) and of
    // children and the nodes in it.
    explicit ASTNode(int type, int token = 0, char* value = nullptr, ASTNodeList* children = nullptr)
        : type(type), token(token), value(value), children(children) {}
    // Destroys the subtree, children first. Null child pointers are skipped.
    ~ASTNode();
    ASTNode(ASTNode const&) = delete;
    ASTNode& operator=(ASTNode const&) = delete;

    // Storage from the node pool; throws std::bad_alloc when there is none.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;

    // A copy of length bytes of text (and a terminating zero) in a pool piece
    // with room for a node in front of it: the node that will own it is made
    // there by withText, so node and text are one piece. A text never given
    // to a node is released with freeText. newText throws std::bad_alloc.
    static char* newText(char const* text, std::size_t length);
    static void freeText(char* text) noexcept;
    // The node owning text (from newText), made in front of it.
    static ASTNode* withText(int type, char* text, ASTNodeList* children = nullptr) noexcept;
    // A node without a text over the n nodes kids, node, list and elements
    // in one pool piece. Throws std::bad_alloc.
    static ASTNode* withChildren(int type, int token, ASTNode* const* kids, std::size_t n);

    // The text of the node, or "" when it has none.
    char const* text() const { return value ? value : ""; }
    // The number of children (0 when there is no children vector).
    int childCount() const { return children ? static_cast<int>(children->size()) : 0; }
    // The first child, or null when there is none.
    ASTNode const* firstChild() const { return childCount() > 0 ? (*children)[0] : nullptr; }

    // Writes the node and its subtree to out, one line per node,
    // "<type: NAME, value: TEXT>", indented by depth blanks plus one blank per
    // level below this node. A null text prints as NULL.
    void print(std::ostream& out, int depth) const;

    // The 72 printable names of the type numbers, without the pair 4-5.
    static char const* const typestr[72];
    // The printable name of a type number; the quoted-symbol pair has its own
    // labels and numbers outside the table give "unknown".
    static char const* typeName(int type);

private:
    // Releases the text (see newText) and clears value.
    void dropText() noexcept;
    // Destroys an emptied children list, wherever it lives.
    static void dropList(ASTNodeList* list) noexcept;
};

} // namespace tallisk
