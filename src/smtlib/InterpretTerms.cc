// Sorts, declarations, definitions and terms of the interpreter.
#include "arith/ArithExceptions.h"
#include "smtlib/Interpret.h"

#include <atomic>

namespace tallisk {

namespace {

// The deepest nesting of terms and sorts a script may use; deeper ones are
// refused with an error response. They are built with work stacks, as every
// later pass walks them, so an accepted depth never depends on the C stack.
constexpr int maxTermDepth = 10000;

// The fresh-name counter of define-fun parameters, shared by every
// interpreter in the process.
std::atomic<unsigned> template_arg_counter{0};

char const* childText(ASTNode const& node, int i) { return (*node.children)[i]->text(); }

} // namespace

// ---- let records and defined functions ----

void LetRecords::popFrame() {
    std::size_t limit = frameLimits.back();
    frameLimits.pop_back();
    while (names.size() > limit) {
        auto it = binders.find(names.back());
        names.pop_back();
        LetBinder& b = it->second;
        if (b.shadowed.size() > 0) {
            b.current = b.shadowed.last();
            b.shadowed.pop();
        } else {
            binders.erase(it);
        }
    }
}

void LetRecords::addBinding(std::string const& name, PTRef t) {
    auto it = binders.find(name);
    if (it != binders.end()) {
        it->second.shadowed.push(it->second.current);
        it->second.current = t;
    } else {
        binders[name].current = t;
    }
    names.push_back(name);
}

PTRef LetRecords::resolve(std::string const& name) const {
    if (binders.empty()) return PTRef::Undef;
    auto it = binders.find(name);
    return it == binders.end() ? PTRef::Undef : it->second.current;
}

void DefinedFunctions::insert(std::string const& name, TemplateFunction tf, bool global) {
    defs.emplace(name, std::move(tf));
    if (!global) scopedNames.push(name);
}

void DefinedFunctions::popScope() {
    scopedNames.popScope([this](std::string& name) { defs.erase(name); });
}

// ---- sorts ----

// The lookup of a sort symbol goes by name alone, so (declare-sort U 1) would
// let U stand as a sort by itself, which no reader of the answers accepts.
void Interpret::checkSortArity(SSymRef sym, int nargs) const {
    SortSymbol const& symbol = logic->getSortSymbol(sym);
    if (symbol.arity == static_cast<uint32_t>(nargs)) return;
    throw ApiException("Sort " + symbol.name + " needs exactly " + std::to_string(symbol.arity) +
                       " argument sorts, got " + std::to_string(nargs));
}

SRef Interpret::sortFromASTNode(ASTNode const& root) const {
    // A work stack, as for terms: a parametric sort's symbol is looked up
    // before its arguments, which are resolved left to right, and the first
    // unknown one makes the whole sort unknown.
    struct SortWork {
        ASTNode const* node;
        int depth;
        SSymRef sym;
        vec<SRef> args;
        SortWork(ASTNode const* node, int depth) : node(node), depth(depth) {}
        SortWork(SortWork&&) = default;
        SortWork& operator=(SortWork&&) = default;
    };
    std::vector<SortWork> work;
    SRef result = SRef::Undef;
    bool returned = false;
    auto enter = [&](ASTNode const& n, int depth) {
        if (depth > maxTermDepth)
            throw ErrorResponse("(error \"sort nested too deeply (more than " + std::to_string(maxTermDepth) +
                                " levels)\")\n\n");
        work.emplace_back(&n, depth);
    };
    auto finish = [&](SRef value) {
        work.pop_back();
        result = value;
        returned = true;
    };
    enter(root, 0);
    while (!work.empty()) {
        SortWork& w = work.back();
        ASTNode const& node = *w.node;
        bool const back = returned;
        returned = false;
        if (node.type == ASTNode::Symbol || node.type == ASTNode::QuotedSymbol) {
            SSymRef sym;
            if (!logic->peekSortSymbol(SortSymbol(node.text(), 0), sym)) {
                finish(SRef::Undef);
            } else {
                checkSortArity(sym, 0);
                finish(logic->getSort(sym, vec<SRef>()));
            }
            continue;
        }
        if (node.type != ASTNode::LongIdentifier || node.childCount() < 2) {
            finish(SRef::Undef);
            continue;
        }
        int const nargs = node.childCount() - 1;
        if (!back) {
            if (!logic->peekSortSymbol(SortSymbol(childText(node, 0), static_cast<uint32_t>(nargs)), w.sym)) {
                finish(SRef::Undef);
                continue;
            }
            checkSortArity(w.sym, nargs);
        } else if (result == SRef::Undef) {
            finish(SRef::Undef);
            continue;
        } else {
            w.args.push(result);
        }
        if (w.args.size() < nargs) {
            int const depth = w.depth;
            enter(*(*node.children)[w.args.size() + 1], depth + 1);
            continue;
        }
        finish(logic->getSort(w.sym, std::move(w.args)));
    }
    return result;
}

SortSymbol Interpret::sortSymbolFromASTNode(ASTNode const& node) const {
    if (node.type == ASTNode::Symbol || node.type == ASTNode::QuotedSymbol) return SortSymbol(node.text(), 0);
    int n = node.childCount();
    return SortSymbol(n > 0 ? childText(node, 0) : "", static_cast<uint32_t>(n > 0 ? n - 1 : 0));
}

// ---- declarations and definitions ----

namespace {
// Names beginning with '.' belong to the solver (frame literals, ite and
// purification variables, definition parameters); a script symbol with such
// a name would be the same term as the solver's own and change its meaning.
bool isSolverName(char const* name) { return name != nullptr && name[0] == '.'; }
} // namespace

bool Interpret::declareFun(ASTNode const& cmd) {
    char const* name = childText(cmd, 0);
    if (isSolverName(name)) notify_formatted(true, "Symbol %s is reserved for the solver", name);
    ASTNode const& argList = *(*cmd.children)[1];
    ASTNode const& retNode = *(*cmd.children)[2];
    SRef ret = sortFromASTNode(retNode);
    if (ret == SRef::Undef)
        notify_formatted(true, "Unknown return sort %s of %s", sortSymbolFromASTNode(retNode).name.c_str(), name);
    vec<SRef> args;
    for (int i = 0; i < argList.childCount(); ++i) {
        ASTNode const& a = *(*argList.children)[i];
        SRef s = sortFromASTNode(a);
        if (s == SRef::Undef)
            notify_formatted(true, "Undefined sort %s in function %s", sortSymbolFromASTNode(a).name.c_str(), name);
        args.push(s);
    }
    SymRef sym = logic->declareFun(name, ret, args, SymConf::Default);
    if (sym == SymRef::Undef) {
        comment_formatted("Error while declare-fun %s", name);
        return false;
    }
    declarations.push(sym);
    return true;
}

bool Interpret::declareConst(ASTNode& cmd) {
    char const* name = childText(cmd, 0);
    if (isSolverName(name)) notify_formatted(true, "Symbol %s is reserved for the solver", name);
    SRef s = sortFromASTNode(*(*cmd.children)[2]);
    if (s == SRef::Undef) notify_formatted(true, "Failed to declare constant %s", name);
    SymRef sym = logic->declareFun(name, s, vec<SRef>(), SymConf::Default);
    if (sym == SymRef::Undef) {
        comment_formatted("Error while declare-const %s", name);
        return false;
    }
    declarations.push(sym);
    notify_success();
    return true;
}

bool Interpret::defineFun(ASTNode const& cmd) {
    char const* name = childText(cmd, 0);
    if (isSolverName(name)) notify_formatted(true, "Symbol %s is reserved for the solver", name);
    ASTNode const& params = *(*cmd.children)[1];
    ASTNode const& retNode = *(*cmd.children)[2];
    ASTNode const& bodyNode = *(*cmd.children)[3];
    vec<PTRef> vars;
    std::vector<std::string> paramNames;
    for (int i = 0; i < params.childCount(); ++i) {
        ASTNode const& p = *(*params.children)[i];
        ASTNode const* sortNode = p.firstChild();
        SRef s = sortNode ? sortFromASTNode(*sortNode) : SRef::Undef;
        if (s == SRef::Undef)
            notify_formatted(true, "Undefined sort %s in function %s",
                             sortNode ? sortSymbolFromASTNode(*sortNode).name.c_str() : "", name);
        // A name the script declared itself would capture its symbol.
        std::string fresh;
        do {
            fresh = ".arg" + std::to_string(template_arg_counter++);
        } while (logic->getSymStore().contains(fresh.c_str()));
        vars.push(logic->mkVar(s, fresh.c_str()));
        paramNames.push_back(p.text());
    }
    SRef ret = sortFromASTNode(retNode);
    if (ret == SRef::Undef)
        notify_formatted(true, "Unknown return sort %s of %s", sortSymbolFromASTNode(retNode).name.c_str(), name);
    LetRecords records;
    for (std::size_t i = 0; i < paramNames.size(); ++i) records.addBinding(paramNames[i], vars[static_cast<int>(i)]);
    PTRef body = parseTerm(bodyNode, records);
    if (body == PTRef::Undef) notify_formatted(true, "define-fun returns an unknown sort");
    if (logic->getSortRef(body) != ret)
        notify_formatted(true, "define-fun term and return sort do not match: %s and %s\n",
                         logic->printSort(logic->getSortRef(body)).c_str(), logic->printSort(ret).c_str());
    if (!storeDefinedFun(name, vars, ret, body)) notify_formatted(true, "define-fun failed");
    notify_success();
    return true;
}

bool Interpret::storeDefinedFun(std::string const& name, vec<PTRef> const& args, SRef retSort, PTRef body) {
    if (definedFunctions.has(name)) return false;
    SMTOption const& g = config.getOption(":global-declarations");
    bool global = !g.isEmpty() && config.getIntOption(":global-declarations", 0) > 0;
    definedFunctions.insert(name, TemplateFunction(name, args, retSort, body), global);
    return true;
}

// ---- terms ----

PTRef Interpret::letNameResolve(char const* name, LetRecords const& records) const {
    return records.empty() ? PTRef::Undef : records.resolve(name);
}

PTRef Interpret::resolveTerm(char const* name, vec<PTRef>&& args, SRef sort, SymbolMatcher matcher) {
    if (definedFunctions.has(name)) return logic->instantiateFunctionTemplate(definedFunctions.get(name), args);
    return logic->resolveTerm(name, std::move(args), sort, matcher);
}

PTRef Interpret::resolveQualifiedIdentifier(char const* name, ASTNode const& sortNode, bool quoted) {
    SRef s = sortFromASTNode(sortNode);
    try {
        return resolveTerm(name, vec<PTRef>(), s, quoted ? SymbolMatcher::Uninterpreted : SymbolMatcher::Any);
    } catch (ErrorResponse const&) {
        throw;
    } catch (ApiException const& e) {
        notify_formatted(true, "%s", e.what());
    }
    return PTRef::Undef;
}

namespace {

// One node on the work stack of parseTerm: the index of the next child to
// parse and the values of its children so far (an application's are on the
// argument stack from position base on, a let's bound values in values).
struct TermWork {
    ASTNode const* node;
    int depth;
    int next = 0;
    std::size_t base;
    vec<PTRef> values;
    TermWork(ASTNode const* node, int depth, std::size_t base) : node(node), depth(depth), base(base) {}
    TermWork(TermWork&&) = default;
    TermWork& operator=(TermWork&&) = default;
};

// A large tree is read once, long after it was built, so nearly every node
// read is a cache miss. The loads of an application's argument nodes, and of
// their children vectors, are started together instead of one after another.
void prefetchArguments(ASTNode const& node) {
    ASTNodeList const& kids = *node.children;
    for (std::size_t i = 1; i < kids.size(); i++) __builtin_prefetch(kids[i]);
    for (std::size_t i = 1; i < kids.size(); i++) {
        ASTNodeList const* grand = kids[i] != nullptr ? kids[i]->children : nullptr;
        if (grand != nullptr) __builtin_prefetch(grand);
    }
}

} // namespace

// Terms are parsed with a work stack rather than by recursion, so the depth
// a script may nest terms to does not depend on the C stack. Children are
// parsed left to right and the first undefined one makes its parent
// undefined at once, as a recursive descent would.
PTRef Interpret::parseTerm(ASTNode const& root, LetRecords& records) {
    std::size_t const openFrames = records.frameCount();
    std::size_t const argBase = termArgStack.size();
    std::vector<TermWork> work;
    PTRef result = PTRef::Undef;
    bool returned = false; // result is the value of the node just finished
    auto enter = [&](ASTNode const& n, int depth) {
        if (depth > maxTermDepth) notify_formatted(true, "term nested too deeply (more than %d levels)", maxTermDepth);
        work.emplace_back(&n, depth, termArgStack.size());
    };
    auto finish = [&](PTRef value) {
        work.pop_back();
        result = value;
        returned = true;
    };
    try {
        enter(root, 0);
        while (!work.empty()) {
            TermWork& w = work.back();
            ASTNode const& node = *w.node;
            int const depth = w.depth;
            bool const back = returned;
            returned = false;
            switch (node.type) {
            case ASTNode::LongQualId: {
                if (back) {
                    if (result == PTRef::Undef) {
                        termArgStack.resize(w.base);
                        finish(PTRef::Undef);
                        break;
                    }
                    termArgStack.push_back(result);
                } else {
                    if ((*node.children)[0]->type == ASTNode::As)
                        notify_formatted(true, "Qualified function applications are not supported");
                    prefetchArguments(node);
                }
                if (w.next + 1 < node.childCount()) {
                    enter(*(*node.children)[++w.next], depth + 1);
                    break;
                }
                // The arguments leave the stack in a vector that is used
                // again by the next application, so it rarely allocates.
                vec<PTRef>& args = termApplyArgs;
                args.clear();
                for (std::size_t i = w.base; i < termArgStack.size(); i++) args.push(termArgStack[i]);
                termArgStack.resize(w.base);
                finish(applyFunction(node, std::move(args)));
                break;
            }
            case ASTNode::Let: {
                // Parallel let: every bound term is parsed with the records as
                // they are, then the names are bound for the body.
                ASTNode const& bindings = *(*node.children)[0];
                int const n = bindings.childCount();
                if (!back) {
                    records.pushFrame();
                } else if (w.next <= n) {
                    if (result == PTRef::Undef) {
                        comment_formatted("Let name addition failed");
                        records.popFrame();
                        finish(PTRef::Undef);
                        break;
                    }
                    w.values.push(result);
                } else {
                    if (result == PTRef::Undef) comment_formatted("Failed in parsing the let scoped term");
                    records.popFrame();
                    finish(result);
                    break;
                }
                if (w.next < n) {
                    ASTNode const* t = (*bindings.children)[w.next++]->firstChild();
                    if (t == nullptr) {
                        comment_formatted("Let name addition failed");
                        records.popFrame();
                        finish(PTRef::Undef);
                        break;
                    }
                    enter(*t, depth + 1);
                    break;
                }
                bindLetFrame(bindings, w.values, records);
                w.next = n + 1;
                enter(*(*node.children)[1], depth + 1);
                break;
            }
            case ASTNode::Bang:
                if (!back) {
                    enter(*(*node.children)[0], depth + 1);
                    break;
                }
                finish(result == PTRef::Undef ? PTRef::Undef : annotate(node, result));
                break;
            default:
                finish(parseLeaf(node, records));
            }
        }
    } catch (...) {
        while (records.frameCount() > openFrames) records.popFrame();
        termArgStack.resize(argBase);
        throw;
    }
    return result;
}

PTRef Interpret::parseLeaf(ASTNode const& node, LetRecords const& records) {
    switch (node.type) {
    case ASTNode::Term: { // constant
        char const* text = node.firstChild() ? node.firstChild()->text() : "";
        try {
            return logic->mkConst(text);
        } catch (ApiException const& e) {
            comment_formatted("While processing %s: %s", text, e.what());
            return PTRef::Undef;
        }
    }
    case ASTNode::QualifiedId: {
        ASTNode const* id = node.firstChild();
        if (!id) return PTRef::Undef;
        if (id->type == ASTNode::As) {
            ASTNode const* inner = id->firstChild();
            if (!inner || id->childCount() < 2) return PTRef::Undef;
            return resolveQualifiedIdentifier(inner->text(), *(*id->children)[1], inner->type == ASTNode::QuotedSymbol);
        }
        PTRef bound = letNameResolve(id->text(), records);
        if (bound != PTRef::Undef) return bound;
        try {
            return resolveTerm(id->text(), vec<PTRef>(), SRef::Undef,
                               id->type == ASTNode::QuotedSymbol ? SymbolMatcher::Uninterpreted : SymbolMatcher::Any);
        } catch (ErrorResponse const&) {
            throw;
        } catch (ApiException const& e) {
            notify_formatted(true, "%s", e.what());
        }
        return PTRef::Undef;
    }
    default:
        comment_formatted("Unknown term type");
        return PTRef::Undef;
    }
}

PTRef Interpret::applyFunction(ASTNode const& node, vec<PTRef>&& args) {
    try {
        return resolveTerm((*node.children)[0]->text(), std::move(args), SRef::Undef, SymbolMatcher::Any);
    } catch (ErrorResponse const&) {
        throw;
    } catch (ApiException const& e) {
        notify_formatted(true, "%s", e.what());
    } catch (ArithDivisionByZeroException const& e) {
        notify_formatted(true, "%s", e.what());
    }
    return PTRef::Undef;
}

void Interpret::bindLetFrame(ASTNode const& bindings, vec<PTRef> const& values, LetRecords& records) {
    SymStore const& syms = logic->getSymStore();
    for (int i = 0; i < bindings.childCount(); ++i) {
        char const* name = (*bindings.children)[i]->text();
        if (syms.contains(name)) {
            vec<SymRef> const& refs = syms.nameToRef(name);
            if (refs.size() > 0 && logic->getSym(refs[0]).noScoping())
                notify_formatted(true, "Names marked as no scoping cannot be overloaded with let variables: %s", name);
        }
        records.addBinding(name, values[i]);
    }
}

PTRef Interpret::annotate(ASTNode const& node, PTRef t) {
    ASTNode const* attrs = node.childCount() > 1 ? (*node.children)[1] : nullptr;
    ASTNode const* attr = attrs ? attrs->firstChild() : nullptr;
    if (!attr || std::string(attr->text()) != ":named") return t;
    ASTNode const* value = attr->firstChild();
    if (!value || (value->type != ASTNode::Symbol && value->type != ASTNode::QuotedSymbol))
        notify_formatted(true, "the value of :named must be a symbol");
    std::string name = value->text();
    TermNames& names = mainSolver->getTermNames();
    if (names.contains(name)) notify_formatted(true, "name %s already exists", name.c_str());
    names.insert(name, t);
    termNameOrder.push_back(name);
    return t;
}

// A short text for a term node in an error response: a symbol as written,
// anything larger by its head only, so the text stays bounded for any input.
std::string Interpret::shortTermText(ASTNode const& node) {
    ASTNode const* c = node.firstChild();
    switch (node.type) {
    case ASTNode::Term:
        return c ? c->text() : "";
    case ASTNode::QualifiedId:
        if (!c) return "";
        if (c->type == ASTNode::As) return "(as ...)";
        if (c->type == ASTNode::QuotedSymbol) return std::string("|") + c->text() + "|";
        if (c->childCount() > 0) return std::string("(_ ") + c->text() + " ...)";
        return c->text();
    case ASTNode::LongQualId:
        return std::string("(") + (c && c->type != ASTNode::As ? c->text() : "as") + " ...)";
    case ASTNode::Let:
        return "(let ...)";
    case ASTNode::Forall:
        return "(forall ...)";
    case ASTNode::Exists:
        return "(exists ...)";
    case ASTNode::Bang:
        return "(! ...)";
    default:
        return "a term";
    }
}

// ---- assert ----

void Interpret::assertCmd(ASTNode const& cmd) {
    LetRecords records;
    PTRef t = parseTerm(*(*cmd.children)[0], records);
    if (t == PTRef::Undef) notify_formatted(true, "assertion returns an unknown sort");
    // Only a formula the solver accepted joins the list, so the list stays in
    // step with the solver's assertions.
    mainSolver->insertFormula(t);
    noteAssertion(t);
    notify_success();
}

} // namespace tallisk
