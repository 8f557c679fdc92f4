/*
 * Makes, prints and destroys syntax tree nodes and their child lists, with storage cut from the
 * node pool. A node can share one pool piece with its text (newText, then withText) or with its
 * child list (withChildren). Destruction must therefore know which parts are separate: a text is
 * recognised by its address, a list by the flags in its cap field. The node destructor ties this
 * together, emptying each list before dropping it, and releases a shared piece once, through the
 * node.
 */
#include "smtlib/ASTNode.h"

#include "smtlib/ASTNodePool.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace tallisk {

// Entries follow the order of the Type enum with the quoted-symbol pair left out, so a new kind
// must be added at the same place in both.
char const* const ASTNode::typestr[72] = {"command",
                                          "command-list",
                                          "symbol",
                                          "symbol-list",
                                          "number",
                                          "number_list",
                                          "sort",
                                          "sort-list",
                                          "sorted-var",
                                          "sorted-var-list",
                                          "user-attr",
                                          "user-attr-list",
                                          "predef-attr",
                                          "predef-attr-list",
                                          "gen-attr",
                                          "gen-attr-list",
                                          "spec-const",
                                          "spec-const-list",
                                          "s-expr",
                                          "s-expr-list",
                                          "identifier",
                                          "identifier-list",
                                          "long-identifier",
                                          "long-identifier-list",
                                          "decimal",
                                          "decimal-list",
                                          "hex",
                                          "hex-list",
                                          "binary",
                                          "binary-list",
                                          "string",
                                          "string-list",
                                          "as",
                                          "as-list",
                                          "var-binding",
                                          "var-binding-list",
                                          "term",
                                          "term-list",
                                          "qualified-id",
                                          "qualified-id-list",
                                          "long-qual-id",
                                          "long-qual-id-list",
                                          "let",
                                          "let-list",
                                          "forall",
                                          "forall-list",
                                          "exists",
                                          "exists-list",
                                          "!",
                                          "!-list",
                                          "sort-sym-decl",
                                          "sort-sym-decl-list",
                                          "fun-sym-decl",
                                          "fun-sym-decl-list",
                                          "par-fun-sym-decl",
                                          "par-fun-sym-decl-list",
                                          "pf-2nd",
                                          "pf-2nd-list",
                                          "theory-attr",
                                          "theory-attr-list",
                                          "theory-decl",
                                          "theory-decl-list",
                                          "logic-attr",
                                          "logic-attr-list",
                                          "logic",
                                          "logic-list",
                                          "bool",
                                          "bool-list",
                                          "option",
                                          "option-list",
                                          "info-flag",
                                          "info-flag-list"};

// This compares counts only; the order of the names is not checked.
static_assert(sizeof(ASTNode::typestr) / sizeof(ASTNode::typestr[0]) + 2 == ASTNode::TypeCount,
              "every type number except the quoted-symbol pair has a name");

// The quoted-symbol pair is answered first because it has no entry, and the range test precedes
// the lookup, so no number indexes outside the table. Number, which is 6, reads entry 4, and the
// last type, 73, reads entry 71.
char const* ASTNode::typeName(int type) {
    if (type == QuotedSymbol) return "quoted-symbol";
    if (type == QuotedSymbolList) return "quoted-symbol-list";
    if (type < 0 || type >= TypeCount) return "unknown";
    return typestr[type < QuotedSymbol ? type : type - 2];
}

// ---- child lists ----

void* ASTNodeList::operator new(std::size_t bytes) { return astpool::allocate(bytes); }

// The size matters only for poisoning, since the pool counts pieces and not bytes. Elements stored
// inline were already poisoned by the destructor.
void ASTNodeList::operator delete(void* p) noexcept { astpool::release(p, sizeof(ASTNodeList)); }

// Gives back the element storage only, not the nodes pointed to; ~ASTNode takes those out
// beforehand. Inline elements are part of a pool piece and must not reach free.
ASTNodeList::~ASTNodeList() {
    if (cap & inlineData) {
        if (astpool::poisons()) astpool::poison(data, capacity() * sizeof(ASTNode*));
    } else {
        std::free(data);
    }
}

// Needs bytes(n) bytes at p and n no larger than capMask, because the capacity shares cap with the
// flags. The capacity equals n, so the first push_back moves the elements out.
ASTNodeList* ASTNodeList::placeAt(void* p, ASTNode* const* kids, std::size_t n, uint32_t flags) noexcept {
    ASTNodeList* l = ::new (p) ASTNodeList();
    l->data = reinterpret_cast<ASTNode**>(l + 1);
    l->count = static_cast<uint32_t>(n);
    l->cap = static_cast<uint32_t>(n) | inlineData | flags;
    // With n of 0, kids may be null, which memcpy must not be given.
    if (n > 0) std::memcpy(l->data, kids, n * sizeof(ASTNode*));
    return l;
}

// A larger n would spill into the flag bits of cap, so it is refused before anything is allocated.
ASTNodeList* ASTNodeList::make(ASTNode* const* kids, std::size_t n) {
    if (n > capMask) throw std::bad_alloc();
    return placeAt(astpool::allocate(bytes(n)), kids, n, 0);
}

// Appends to what is there. Five nodes put into an empty list grow it twice, to 4 and then to 8.
void ASTNodeList::assign(ASTNode* const* kids, std::size_t n) {
    for (std::size_t i = 0; i < n; i++) push_back(kids[i]);
}

// Doubles the capacity, with a minimum of 4: 3 becomes 4, 5 becomes 10. The list is changed only
// after the new block is obtained and filled, so a throw leaves it as it was.
void ASTNodeList::grow() {
    std::size_t const old = capacity();
    std::size_t const want = old < 4 ? 4 : 2 * old;
    if (want > capMask) throw std::bad_alloc();
    void* fresh = std::malloc(want * sizeof(ASTNode*));
    if (fresh == nullptr) throw std::bad_alloc();
    if (count > 0) std::memcpy(fresh, data, count * sizeof(ASTNode*));
    if (cap & inlineData) {
        // The inline elements stay part of the piece, unused.
        if (astpool::poisons()) astpool::poison(data, old * sizeof(ASTNode*));
    } else {
        std::free(data);
    }
    data = static_cast<ASTNode**>(fresh);
    // inlineData is cleared because the elements now sit in a malloc block, but inNode must
    // survive: the list object itself has not moved, and dropList still has to know that.
    cap = static_cast<uint32_t>(want) | (cap & inNode);
}

// ---- nodes ----

void* ASTNode::operator new(std::size_t bytes) { return astpool::allocate(bytes); }

void ASTNode::operator delete(void* p) noexcept { astpool::release(p, sizeof(ASTNode)); }

// The text need not be zero-terminated. With 64-bit pointers a node takes 24 bytes, so a text of 3
// characters asks for 24 + 3 + 1 = 28 bytes and starts at offset 24.
char* ASTNode::newText(char const* text, std::size_t length) {
    char* piece = static_cast<char*>(astpool::allocate(sizeof(ASTNode) + length + 1));
    char* t = piece + sizeof(ASTNode);
    std::memcpy(t, text, length);
    t[length] = '\0';
    return t;
}

// Steps back over the room kept for the node to reach the start of the piece. Only for texts from
// newText that no node owns yet; null is ignored.
void ASTNode::freeText(char* text) noexcept {
    if (text != nullptr) astpool::release(text - sizeof(ASTNode), sizeof(ASTNode) + std::strlen(text) + 1);
}

// Allocates nothing, hence noexcept. The text ends up directly behind the node, which is the
// address dropText tests for, and deleting the node releases both.
ASTNode* ASTNode::withText(int type, char* text, ASTNodeList* children) noexcept {
    return ::new (text - sizeof(ASTNode)) ASTNode(type, 0, text, children);
}

// The list lies where a text would otherwise be, so value stays null. With 64-bit pointers, two
// children take 24 + 16 + 2 * 8 = 56 bytes.
ASTNode* ASTNode::withChildren(int type, int token, ASTNode* const* kids, std::size_t n) {
    if (n > ASTNodeList::capMask) throw std::bad_alloc();
    char* piece = static_cast<char*>(astpool::allocate(sizeof(ASTNode) + ASTNodeList::bytes(n)));
    ASTNodeList* list = ASTNodeList::placeAt(piece + sizeof(ASTNode), kids, n, ASTNodeList::inNode);
    return ::new (piece) ASTNode(type, token, nullptr, list);
}

// A list inside its node's piece is only destructed; deleting it as well would count that piece as
// released twice.
void ASTNode::dropList(ASTNodeList* list) noexcept {
    if (list->cap & ASTNodeList::inNode) {
        list->~ASTNodeList();
        if (astpool::poisons()) astpool::poison(list, sizeof(ASTNodeList));
    } else {
        delete list;
    }
}

void ASTNode::dropText() noexcept {
    // A text behind the node goes with the node's piece; any other is the
    // system allocator's. The address just past a node always lies in its
    // pool block, where no system block can start.
    if (value == reinterpret_cast<char*>(this) + sizeof(ASTNode)) {
        if (astpool::poisons()) astpool::poison(value, std::strlen(value) + 1);
    } else {
        std::free(value);
    }
    // For the node being destroyed, this null also serves as the link that ends the destructor's
    // stack.
    value = nullptr;
}

// Children are taken from the back, and a node goes once its list is empty. For a root with leaf A
// and then B, where B has leaf C, the order is C, B, A, and last the root's own list.
ASTNode::~ASTNode() {
    dropText();
    if (children == nullptr) return;
    // No recursion (a script can nest far deeper than the C stack allows) and
    // no allocation (a tree is also destroyed when memory has run out): the
    // nodes whose children are being destroyed form a stack linked through
    // their text fields, each text released when its node joins the stack.
    ASTNode* top = this; // this node ends the stack: its link is null
    while (top != nullptr) {
        ASTNodeList* list = top->children;
        if (list->empty()) {
            ASTNode* done = top;
            // The link to the parent has to be read before value is cleared below.
            top = reinterpret_cast<ASTNode*>(done->value);
            dropList(list);
            done->children = nullptr;
            // Without this, the nested destructor would treat the link as a text and pass the
            // parent node to free. With both fields null it returns at once, so the nesting stays
            // one level deep.
            done->value = nullptr;
            // The storage of this node is left to whoever is destroying it.
            if (done != this) delete done;
            continue;
        }
        ASTNode* c = list->back();
        list->pop_back();
        if (c == nullptr) continue;
        // A node without a list needs no place on the stack: its destructor drops the text and
        // returns.
        if (c->children == nullptr) {
            delete c;
            continue;
        }
        // The text must go first, since the link overwrites the only pointer to it.
        c->dropText();
        c->value = reinterpret_cast<char*>(top);
        top = c;
    }
}

// Prints a node before its subtree, keeping pending nodes with their depths in a vector, which may
// throw when it grows. A root at depth 0 with children a and c, where a has child b, prints root,
// a, b, c indented by 0, 1, 2 and 1 blanks.
void ASTNode::print(std::ostream& out, int depth) const {
    std::vector<std::pair<ASTNode const*, int>> todo{{this, depth}};
    while (!todo.empty()) {
        // Copies the pair, because pop_back destroys the entry.
        auto [n, d] = todo.back();
        todo.pop_back();
        for (int i = 0; i < d; i++) out << ' ';
        out << "<type: " << typeName(n->type) << ", value: " << (n->value ? n->value : "NULL") << ">" << std::endl;
        // Children in reverse, so that the first one is printed next.
        for (int i = n->childCount() - 1; i >= 0; i--) {
            ASTNode const* c = (*n->children)[i];
            if (c != nullptr) todo.emplace_back(c, d + 1);
        }
    }
}

} // namespace tallisk
