/*
 * Builds owned configuration values from parse-tree nodes, and copies, frees and prints them.
 * SMTOption and Info pick the child node that carries the value and either store its text or
 * number directly or pass the node to ConfValue, which converts leaves through setFromLeaf and
 * walks nested lists with a stack of frames. release() trusts the kind to choose between freeing
 * text, tearing down a list and doing nothing, so kind and payload must agree whenever it can run.
 * While a list grows, each new element is linked into its parent before its unique_ptr lets go, so
 * an exception always finds an owner that frees it.
 */
#include "config/ConfValue.h"

#include "foundation/Exceptions.h"
#include "smtlib/ASTNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

// The copy comes from strdup, hence from malloc, so release() must pair it with std::free and not
// delete. Null stays null; a failed allocation becomes bad_alloc instead of a silent null text.
char* copyText(char const* s) {
    if (s == nullptr) return nullptr;
    char* c = strdup(s);
    if (c == nullptr) throw std::bad_alloc();
    return c;
}

// Kinds whose payload release() passes to std::free. A numeric kind listed here would have its
// bits freed as a pointer; a text kind left out would leak.
bool ownsText(ConfValueKind k) {
    return k == ConfValueKind::Empty || k == ConfValueKind::String || k == ConfValueKind::Symbol ||
           k == ConfValueKind::Attribute;
}

// Numerals keep the low 32 bits of what strtol reads, as two's complement.
int32_t low32(long v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v))); }
// For example, #xffffffff is stored as -1, and toString() casts it back to print 4294967295.
int32_t low32u(unsigned long v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The digits of a #x or #b constant: its text without the two-character prefix.
char const* afterPrefix(ASTNode const& n) {
    // For example, "#x1F" gives "1F", which strtoul reads in base 16 as 31. The length test keeps
    // the pointer inside the text.
    char const* t = n.text();
    return std::strlen(t) >= 2 ? t + 2 : "";
}

// Should the list allocation throw, the value is a List with a null payload, which release()
// accepts.
std::unique_ptr<ConfValue> newList() {
    auto v = std::make_unique<ConfValue>();
    v->kind = ConfValueKind::List;
    v->items = new std::list<ConfValue*>();
    return v;
}

// A value from a node that is not an s-expression list.
void setFromLeaf(ConfValue& v, ASTNode const& n) {
    // v must arrive Empty with a null text: node types without a case leave it untouched, and the
    // old payload is not freed. The kind is set before the copy, so if copyText throws, the text
    // is still null and harmless to free.
    switch (n.type) {
    case ASTNode::Symbol:
        v.kind = ConfValueKind::Symbol;
        v.text = copyText(n.text());
        return;
    case ASTNode::UserAttr:
        v.kind = ConfValueKind::Attribute;
        v.text = copyText(n.text());
        return;
    case ASTNode::SpecConst: {
        ASTNode const* c = n.firstChild();
        if (c == nullptr) return;
        switch (c->type) {
        case ASTNode::Number:
            v.kind = ConfValueKind::Integer;
            // With a 64-bit long, 4294967295 becomes -1 and 2147483648 becomes -2147483648.
            v.integer = low32(std::strtol(c->text(), nullptr, 10));
            return;
        case ASTNode::Decimal:
            v.kind = ConfValueKind::Decimal;
            v.decimal = std::strtod(c->text(), nullptr);
            return;
        case ASTNode::Hex:
            v.kind = ConfValueKind::Hex;
            v.integer = low32u(std::strtoul(afterPrefix(*c), nullptr, 16));
            return;
        case ASTNode::Binary:
            v.kind = ConfValueKind::Binary;
            v.integer = low32u(std::strtoul(afterPrefix(*c), nullptr, 2));
            return;
        case ASTNode::String:
            v.kind = ConfValueKind::String;
            v.text = copyText(c->text());
            return;
        default:
            return;
        }
    }
    default:
        return;
    }
}

} // namespace

ConfValue::ConfValue(char const* s) : kind(ConfValueKind::String), text(copyText(s)) {}

// Starting as Empty with a null text gives setFromLeaf the blank value it needs.
ConfValue::ConfValue(ASTNode const& n) : kind(ConfValueKind::Empty), text(nullptr) {
    if (n.type != ASTNode::SExprList) {
        setFromLeaf(*this, n);
        return;
    }
    kind = ConfValueKind::List;
    items = new std::list<ConfValue*>();
    try {
        // Each frame is a list node, the next child to convert and the list
        // that receives the converted children.
        struct Frame {
            ASTNode const* node;
            int next;
            std::list<ConfValue*>* target;
        };
        std::vector<Frame> todo{{&n, 0, items}};
        while (!todo.empty()) {
            Frame& f = todo.back();
            if (f.next >= f.node->childCount()) {
                todo.pop_back();
                continue;
            }
            ASTNode const* c = (*f.node->children)[f.next++];
            // Copied out of the frame because pushing a new frame below may reallocate the vector
            // and leave f dangling.
            std::list<ConfValue*>* target = f.target;
            if (c != nullptr && c->type == ASTNode::SExprList) {
                auto sub = newList();
                std::list<ConfValue*>* subItems = sub->items;
                // Link first, release second: if push_back throws, sub still owns the value;
                // afterwards the parent list does, and the catch block reaches it from the root.
                target->push_back(sub.get());
                sub.release();
                todo.push_back({c, 0, subItems}); // f is invalid from here
            } else {
                auto leaf = std::make_unique<ConfValue>();
                // A null child still yields an Empty element, so the later elements keep their
                // positions.
                if (c != nullptr) setFromLeaf(*leaf, *c);
                target->push_back(leaf.get());
                leaf.release();
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the partly built
        // tree has to be freed here.
        release();
        throw;
    }
}

ConfValue::ConfValue(ConfValue const& other) : kind(ConfValueKind::Empty), text(nullptr) { copyFrom(other); }

ConfValue& ConfValue::operator=(ConfValue const& other) {
    if (this == &other) return *this;
    // Copying before releasing leaves this value unchanged if the copy throws, and also allows
    // other to be an element inside this value's own list.
    ConfValue copy(other);
    release();
    kind = copy.kind;
    // Moves the payload over as raw bytes, whichever member is active; the copy is then reset to
    // Empty so that its destructor does not free what this value now owns.
    std::memcpy(static_cast<void*>(&text), static_cast<void const*>(&copy.text), sizeof(double));
    copy.kind = ConfValueKind::Empty;
    copy.text = nullptr;
    return *this;
}

ConfValue::~ConfValue() { release(); }

// Expects a freshly constructed target, Empty with a null text, since it overwrites the payload
// without releasing it.
void ConfValue::copyFrom(ConfValue const& other) {
    switch (other.kind) {
    case ConfValueKind::Empty:
        text = copyText("");
        return;
    case ConfValueKind::String:
    case ConfValueKind::Symbol:
    case ConfValueKind::Attribute:
        kind = other.kind;
        text = copyText(other.text);
        return;
    case ConfValueKind::Decimal:
        kind = other.kind;
        decimal = other.decimal;
        return;
    case ConfValueKind::List:
        break;
    default:
        // Integer kinds, and unknown codes: the payload bits as they are.
        kind = other.kind;
        std::memcpy(static_cast<void*>(&text), static_cast<void const*>(&other.text), sizeof(double));
        return;
    }
    kind = ConfValueKind::List;
    items = new std::list<ConfValue*>();
    // A List with a null payload is copied as a List owning an empty list; nested ones are treated
    // alike.
    if (other.items == nullptr) return;
    try {
        struct Frame {
            std::list<ConfValue*> const* source;
            std::list<ConfValue*>::const_iterator next;
            std::list<ConfValue*>* target;
        };
        std::vector<Frame> todo{{other.items, other.items->begin(), items}};
        while (!todo.empty()) {
            Frame& f = todo.back();
            if (f.next == f.source->end()) {
                todo.pop_back();
                continue;
            }
            ConfValue const* s = *f.next++;
            std::list<ConfValue*>* target = f.target;
            if (s != nullptr && s->kind == ConfValueKind::List) {
                auto sub = newList();
                std::list<ConfValue*>* subItems = sub->items;
                target->push_back(sub.get());
                sub.release();
                if (s->items != nullptr) todo.push_back({s->items, s->items->begin(), subItems});
            } else {
                // The copy constructor is re-entered only for non-list elements, so it goes one
                // level deep at most. A null element becomes Empty.
                auto leaf = s != nullptr ? std::make_unique<ConfValue>(*s) : std::make_unique<ConfValue>();
                target->push_back(leaf.get());
                leaf.release();
            }
        }
    } catch (...) {
        release();
        throw;
    }
}

// Leaves the value Empty with a null text, so a second call, such as the destructor's, does
// nothing.
void ConfValue::release() noexcept {
    if (ownsText(kind)) {
        std::free(text);
    } else if (kind == ConfValueKind::List && items != nullptr) {
        // Nested lists are spliced into the outer one before their holder is
        // deleted, so no destructor recurses.
        std::list<ConfValue*>* work = items;
        while (!work->empty()) {
            ConfValue* v = work->front();
            work->pop_front();
            if (v == nullptr) continue;
            if (v->kind == ConfValueKind::List && v->items != nullptr) {
                // For ( a ( b c ) ), a is deleted first; then the inner list's b and c move to the
                // end of work and its emptied holder is deleted. Splicing moves nodes without
                // allocating, which suits a noexcept function.
                work->splice(work->end(), *v->items);
                delete v->items;
            }
            if (v->kind == ConfValueKind::List) {
                // With its list already gone, the holder must look Empty, or its destructor would
                // free the list again.
                v->kind = ConfValueKind::Empty;
                v->text = nullptr;
            }
            delete v;
        }
        delete work;
    }
    kind = ConfValueKind::Empty;
    text = nullptr;
}

std::string ConfValue::toString() const {
    switch (kind) {
    case ConfValueKind::Empty:
    case ConfValueKind::String:
    case ConfValueKind::Symbol:
    case ConfValueKind::Attribute:
        return text ? text : "";
    case ConfValueKind::Integer:
        return std::to_string(integer);
    case ConfValueKind::Decimal: {
        std::ostringstream os;
        // Default stream precision keeps six significant digits, so 3.14159265 prints as 3.14159.
        os << decimal;
        return os.str();
    }
    case ConfValueKind::Hex:
    case ConfValueKind::Binary:
        return std::to_string(static_cast<uint32_t>(integer));
    case ConfValueKind::Boolean:
        return integer == 1 ? "true" : "false";
    case ConfValueKind::List:
        break;
    default:
        throw InternalException("Not implemented");
    }
    // For ( a ( b c ) ) the text grows as "( ", "a ", "( ", "b ", "c ", ") ", ") ", and the last
    // blank is then dropped. Both an empty list and a null one print as "( )".
    std::string out = "( ";
    struct Frame {
        std::list<ConfValue*> const* list;
        std::list<ConfValue*>::const_iterator next;
    };
    std::vector<Frame> todo;
    if (items != nullptr) todo.push_back({items, items->begin()});
    while (!todo.empty()) {
        Frame& f = todo.back();
        if (f.next == f.list->end()) {
            todo.pop_back();
            out += ") "; // the blank after a finished element list
            continue;
        }
        ConfValue const* v = *f.next++;
        if (v != nullptr && v->kind == ConfValueKind::List) {
            out += "( ";
            if (v->items != nullptr)
                todo.push_back({v->items, v->items->begin()});
            else
                out += ") ";
        } else {
            // This call handles only non-list values, so it does not nest further. A null element
            // adds just the blank.
            out += v != nullptr ? v->toString() : "";
            out += ' ';
        }
    }
    // The outermost list ends without a trailing blank.
    if (items != nullptr)
        out.pop_back();
    else
        out += ")";
    return out;
}

// value starts Empty, so each early return and each unhandled node type leaves an Empty option.
SMTOption::SMTOption(ASTNode const& n) {
    ASTNode const* v = n.firstChild();
    if (v == nullptr) return;
    switch (v->type) {
    case ASTNode::Bool:
        // The fields are set directly because the int constructor would make an Integer; nothing
        // leaks, as value still holds a null text.
        value.kind = ConfValueKind::Boolean;
        value.integer = std::strcmp(v->text(), "true") == 0 ? 1 : 0;
        return;
    case ASTNode::String:
        value = ConfValue(v->text());
        return;
    case ASTNode::Number:
        value = ConfValue(static_cast<int>(low32(std::strtol(v->text(), nullptr, 10))));
        return;
    case ASTNode::Decimal: {
        double d = 0;
        if (std::sscanf(v->text(), "%lf", &d) != 1) d = 0;
        value = ConfValue(d);
        return;
    }
    default:
        break;
    }
    ASTNode const* g = v->firstChild();
    if (g == nullptr) return;
    if (g->type == ASTNode::Symbol) {
        // The symbols true and false become Boolean like a Bool node; another symbol is kept as a
        // String, not a Symbol.
        if (std::strcmp(g->text(), "true") == 0 || std::strcmp(g->text(), "false") == 0) {
            value.kind = ConfValueKind::Boolean;
            value.integer = std::strcmp(g->text(), "true") == 0 ? 1 : 0;
        } else {
            value = ConfValue(g->text());
        }
    } else if (g->type == ASTNode::SpecConst || g->type == ASTNode::SExprList) {
        // Conversion by node keeps the literal's own kind, so a hex constant stays Hex.
        value = ConfValue(*g);
    }
}

// A symbol is passed on as text and so becomes a String, where converting the node itself would
// give a Symbol. Other child types leave the value Empty.
Info::Info(ASTNode const& n) {
    ASTNode const* c = n.firstChild();
    if (c == nullptr) return;
    if (c->type == ASTNode::SpecConst || c->type == ASTNode::SExprList)
        value = ConfValue(*c);
    else if (c->type == ASTNode::Symbol || c->type == ASTNode::QuotedSymbol)
        value = ConfValue(c->text());
}

} // namespace tallisk
