#include "smtlib/ASTNode.h"

#include "smtlib/ASTNodePool.h"

#include <cstdlib>
#include <utility>

namespace tallisk {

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

static_assert(sizeof(ASTNode::typestr) / sizeof(ASTNode::typestr[0]) + 2 == ASTNode::TypeCount,
              "every type number except the quoted-symbol pair has a name");

char const* ASTNode::typeName(int type) {
    if (type == QuotedSymbol) return "quoted-symbol";
    if (type == QuotedSymbolList) return "quoted-symbol-list";
    if (type < 0 || type >= TypeCount) return "unknown";
    return typestr[type < QuotedSymbol ? type : type - 2];
}

void* ASTNode::operator new(std::size_t bytes) { return astpool::allocate(bytes); }

void ASTNode::operator delete(void* p) noexcept { astpool::release(p); }

ASTNode::~ASTNode() {
    std::free(value);
    if (children == nullptr) return;
    // Flatten the subtree into one work list instead of recursing: a script
    // can nest s-expressions far deeper than the C stack allows.
    std::vector<ASTNode*>* work = children;
    children = nullptr;
    while (!work->empty()) {
        ASTNode* n = work->back();
        work->pop_back();
        if (n == nullptr) continue;
        if (n->children != nullptr) {
            for (ASTNode* c : *n->children) work->push_back(c);
            delete n->children;
            n->children = nullptr;
        }
        delete n;
    }
    delete work;
}

void ASTNode::print(std::ostream& out, int depth) const {
    std::vector<std::pair<ASTNode const*, int>> todo{{this, depth}};
    while (!todo.empty()) {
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
