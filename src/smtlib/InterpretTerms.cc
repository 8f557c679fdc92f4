// Sorts, declarations, definitions and terms of the interpreter.
#include "arith/ArithExceptions.h"
#include "smtlib/Interpret.h"

#include <atomic>

namespace tallisk {

namespace {

// Terms and sorts nested deeper than this are refused: building them
// recursively would exhaust the stack.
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

SRef Interpret::sortFromASTNode(ASTNode const& node, int depth) const {
    if (depth > maxTermDepth)
        throw ErrorResponse("(error \"sort nested too deeply (more than " + std::to_string(maxTermDepth) +
                            " levels)\")\n\n");
    if (node.type == ASTNode::Symbol || node.type == ASTNode::QuotedSymbol) {
        SSymRef sym;
        if (!logic->peekSortSymbol(SortSymbol(node.text(), 0), sym)) return SRef::Undef;
        return logic->getSort(sym, vec<SRef>());
    }
    if (node.type == ASTNode::LongIdentifier && node.childCount() >= 2) {
        int nargs = node.childCount() - 1;
        SSymRef sym;
        if (!logic->peekSortSymbol(SortSymbol(childText(node, 0), static_cast<uint32_t>(nargs)), sym))
            return SRef::Undef;
        vec<SRef> args;
        for (int i = 1; i <= nargs; ++i) {
            SRef a = sortFromASTNode(*(*node.children)[i], depth + 1);
            if (a == SRef::Undef) return SRef::Undef;
            args.push(a);
        }
        return logic->getSort(sym, std::move(args));
    }
    return SRef::Undef;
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

PTRef Interpret::letNameResolve(char const* name, LetRecords const& records) const { return records.resolve(name); }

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

PTRef Interpret::parseTerm(ASTNode const& node, LetRecords& records, int depth) {
    if (depth > maxTermDepth) notify_formatted(true, "term nested too deeply (more than %d levels)", maxTermDepth);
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
    case ASTNode::LongQualId:
        return parseApplication(node, records, depth);
    case ASTNode::Let:
        return parseLet(node, records, depth);
    case ASTNode::Bang:
        return parseAnnotation(node, records, depth);
    default:
        comment_formatted("Unknown term type");
        return PTRef::Undef;
    }
}

PTRef Interpret::parseApplication(ASTNode const& node, LetRecords& records, int depth) {
    ASTNode const& fun = *(*node.children)[0];
    if (fun.type == ASTNode::As) notify_formatted(true, "Qualified function applications are not supported");
    vec<PTRef> args;
    for (int i = 1; i < node.childCount(); ++i) {
        PTRef a = parseTerm(*(*node.children)[i], records, depth + 1);
        if (a == PTRef::Undef) return PTRef::Undef;
        args.push(a);
    }
    try {
        return resolveTerm(fun.text(), std::move(args), SRef::Undef, SymbolMatcher::Any);
    } catch (ErrorResponse const&) {
        throw;
    } catch (ApiException const& e) {
        notify_formatted(true, "%s", e.what());
    } catch (ArithDivisionByZeroException const& e) {
        notify_formatted(true, "%s", e.what());
    }
    return PTRef::Undef;
}

PTRef Interpret::parseLet(ASTNode const& node, LetRecords& records, int depth) {
    records.pushFrame();
    struct FrameGuard {
        LetRecords& r;
        ~FrameGuard() { r.popFrame(); }
    } guard{records};
    if (!addLetFrame(*(*node.children)[0], records, depth)) {
        comment_formatted("Let name addition failed");
        return PTRef::Undef;
    }
    PTRef body = parseTerm(*(*node.children)[1], records, depth + 1);
    if (body == PTRef::Undef) comment_formatted("Failed in parsing the let scoped term");
    return body;
}

bool Interpret::addLetFrame(ASTNode const& bindings, LetRecords& records, int depth) {
    int n = bindings.childCount();
    if (n == 0) return true;
    vec<PTRef> values;
    for (int i = 0; i < n; ++i) {
        ASTNode const& b = *(*bindings.children)[i];
        ASTNode const* t = b.firstChild();
        PTRef v = t ? parseTerm(*t, records, depth + 1) : PTRef::Undef;
        if (v == PTRef::Undef) return false;
        values.push(v);
    }
    SymStore const& syms = logic->getSymStore();
    for (int i = 0; i < n; ++i) {
        char const* name = (*bindings.children)[i]->text();
        if (syms.contains(name)) {
            vec<SymRef> const& refs = syms.nameToRef(name);
            if (refs.size() > 0 && logic->getSym(refs[0]).noScoping())
                notify_formatted(true, "Names marked as no scoping cannot be overloaded with let variables: %s", name);
        }
        records.addBinding(name, values[i]);
    }
    return true;
}

PTRef Interpret::parseAnnotation(ASTNode const& node, LetRecords& records, int depth) {
    PTRef t = parseTerm(*(*node.children)[0], records, depth + 1);
    if (t == PTRef::Undef) return PTRef::Undef;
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

// ---- assert ----

void Interpret::assertCmd(ASTNode const& cmd) {
    LetRecords records;
    PTRef t = parseTerm(*(*cmd.children)[0], records);
    if (t == PTRef::Undef) notify_formatted(true, "assertion returns an unknown sort");
    // Only a formula the solver accepted joins the list, so the list stays in
    // step with the solver's assertions.
    mainSolver->insertFormula(t);
    assertions.push(t);
    notify_success();
}

} // namespace tallisk
