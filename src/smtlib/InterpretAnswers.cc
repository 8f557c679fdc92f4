// The answering commands of the interpreter: check-sat, get-value,
// get-model and get-assignment.
#include "foundation/Exceptions.h"
#include "smtlib/Interpret.h"
#include "solver/AssertedValues.h"
#include "solver/model/Model.h"
#include "terms/QuotedNames.h"
#include "terms/Substitutor.h"

#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

// The theory solvers that cannot build models say so with this text.
constexpr char const* unsupportedModelMessage = "Model computation not supported for the used theory yet!";

bool isUnsupportedModel(std::logic_error const& e) { return std::string(e.what()) == unsupportedModelMessage; }

} // namespace

sstat Interpret::checkSat() {
    sstat res = mainSolver->check();
    reportCheckAnswer(res);
    return res;
}

void Interpret::reportCheckAnswer(sstat res) {
    notify_formatted(false, "%s", res == s_True ? "sat" : res == s_False ? "unsat" : "unknown");
    Info const& status = config.getInfo(":status");
    if (!status.isEmpty()) {
        std::string expected = status.toString();
        if (expected == "sat" && res == s_False)
            notify_formatted(false, "(error \"check status which says sat\")");
        else if (expected == "unsat" && res == s_True)
            notify_formatted(false, "(error \"check status which says unsat\")");
    }
}

void Interpret::echoTerm(std::ostream& out, ASTNode const& root) const {
    // Symbols are written quoted where SMT-LIB needs it (the parser keeps a
    // quoted symbol without its bars), so that the answer reads back.
    auto symbolText = [](ASTNode const& n) -> std::string {
        bool const symbol = n.type == ASTNode::Symbol || n.type == ASTNode::QuotedSymbol;
        return symbol ? quoteName(n.text()) : n.text();
    };
    // A head or an identifier: a symbol, or (as id sort) echoed as written.
    auto identifierText = [&](ASTNode const* c) -> std::string {
        if (!c) return "";
        if (c->type != ASTNode::As) return symbolText(*c);
        ASTNode const* id = c->firstChild();
        ASTNode const* sort = c->childCount() > 1 ? (*c->children)[1] : nullptr;
        std::string text = "(as " + (id ? symbolText(*id) : std::string()) + ' ';
        if (sort) {
            SRef s = sortFromASTNode(*sort);
            text += s == SRef::Undef ? quoteName(sortSymbolFromASTNode(*sort).name) : logic->printSort(s);
        }
        return text + ')';
    };
    // What is left to write, last piece first: a node, or a text as it is.
    struct Piece {
        ASTNode const* node;
        std::string text;
    };
    std::vector<Piece> todo{{&root, {}}};
    auto text = [&todo](std::string t) { todo.push_back({nullptr, std::move(t)}); };
    auto node = [&todo](ASTNode const* n) {
        if (n != nullptr) todo.push_back({n, {}});
    };
    while (!todo.empty()) {
        Piece const p = std::move(todo.back());
        todo.pop_back();
        if (p.node == nullptr) {
            out << p.text;
            continue;
        }
        ASTNode const& n = *p.node;
        switch (n.type) {
        case ASTNode::Term:
        case ASTNode::QualifiedId:
            out << identifierText(n.firstChild());
            break;
        case ASTNode::LongQualId:
            out << '(' << identifierText((*n.children)[0]);
            text(")");
            for (int i = n.childCount() - 1; i >= 1; --i) {
                node((*n.children)[i]);
                text(" ");
            }
            break;
        case ASTNode::Let: {
            ASTNode const& binds = *(*n.children)[0];
            out << "(let (";
            text(")");
            node((*n.children)[1]);
            text(") ");
            for (int i = binds.childCount() - 1; i >= 0; --i) {
                ASTNode const& b = *(*binds.children)[i];
                text(")");
                node(b.firstChild());
                text(" ");
                text(quoteName(b.text()));
                text(i > 0 ? " (" : "(");
            }
            break;
        }
        case ASTNode::Bang: {
            out << "(! ";
            text(")");
            ASTNode const* attrs = n.childCount() > 1 ? (*n.children)[1] : nullptr;
            ASTNode const* attr = attrs ? attrs->firstChild() : nullptr;
            if (attr) {
                if (ASTNode const* v = attr->firstChild()) {
                    // a constant value sits under a spec-constant wrapper
                    ASTNode const* shown = v->type == ASTNode::SpecConst && v->firstChild() ? v->firstChild() : v;
                    text(symbolText(*shown));
                    text(" ");
                }
                text(attr->text());
                text(" ");
            }
            node((*n.children)[0]);
            break;
        }
        default:
            throw std::logic_error("Unsupported term type");
        }
    }
}

void Interpret::getValue(ASTNodeList const& terms) {
    std::unique_ptr<Model> model;
    try {
        model = mainSolver->getModel();
    } catch (std::logic_error const& e) {
        // A logic without models answers this command with an error and the
        // script goes on; other internal errors still escape.
        if (!isUnsupportedModel(e)) throw;
        notify_formatted(false, "(error \"%s\")", e.what());
        return;
    }
    std::vector<std::pair<ASTNode const*, PTRef>> values;
    for (ASTNode const* node : terms) {
        LetRecords records;
        PTRef t = parseTerm(*node, records);
        if (t == PTRef::Undef) {
            // An ill-sorted or unknown term has no value: leaving it out of
            // the answer would pass the failure over in silence.
            comment_formatted("Error parsing the term %s", node->firstChild() ? node->firstChild()->text() : "");
            notify_formatted(true, "Error parsing the term %s", shortTermText(*node).c_str());
        }
        values.emplace_back(node, model->evaluate(t));
        // Printed only when shown: a defined name may stand for a large
        // shared term, whose printed form can be exponentially long.
        if (!config.getOption(":verbosity").isEmpty() && config.verbosity() >= 2)
            comment_formatted("Found the term %s", logic->printTerm_(t, false, false).c_str());
    }
    std::cout << '(';
    for (auto const& [node, value] : values) {
        // A text that cannot grow throws instead of being cut short.
        std::ostringstream echo;
        echo.exceptions(std::ios::badbit);
        try {
            echoTerm(echo, *node);
        } catch (std::logic_error const&) {
            std::cout << std::flush;
            notify_formatted(true, "Error in evaluating (get-value) command");
        }
        std::cout << '(' << echo.str() << ' ' << logic->printTerm_(value, false, true) << ')';
    }
    std::cout << ")\n" << std::flush;
}

// Answers print with the safe flag: a Real value is written in Real notation
// (5.0, not 5), so that a model reads back with its sorts.
std::string Interpret::printDefinitionSmtlib(PTRef term, PTRef value) {
    if (!logic) throw ApiException("No logic set for the definition");
    logic->checkTerm(term, "printDefinitionSmtlib");
    logic->checkTerm(value, "printDefinitionSmtlib");
    SymRef s = logic->getSymRef(term);
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    out << "  (define-fun " << logic->protectName(logic->getSymName(s), logic->getSym(s).isInterpreted()) << " () "
        << logic->printSort(logic->getSortRef(term)) << "\n"
        << "    " << logic->printTerm_(value, false, true) << ")\n";
    return out.str();
}

std::string Interpret::printDefinitionSmtlib(TemplateFunction const& tf) const {
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    // the name is quoted like any other symbol, or |f g| would not read back
    out << "  (define-fun " << logic->protectName(tf.getName(), false) << " (";
    vec<PTRef> const& args = tf.getArgs();
    for (int i = 0; i < args.size(); ++i) {
        SymRef s = logic->getSymRef(args[i]);
        if (i > 0) out << ' ';
        out << '(' << logic->protectName(logic->getSymName(s), logic->getSym(s).isInterpreted()) << ' '
            << logic->printSort(logic->getSortRef(args[i])) << ')';
    }
    out << ") " << logic->printSort(tf.getRetSort()) << "\n"
        << "    " << logic->printTerm_(tf.getBody(), false, true) << ")\n";
    return out.str();
}

void Interpret::getModel() {
    std::unique_ptr<Model> model;
    try {
        model = mainSolver->getModel();
    } catch (std::logic_error const& e) {
        if (!isUnsupportedModel(e)) throw;
        notify_formatted(false, "(error \"%s\")", e.what());
        return;
    }
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    out << "(\n";
    std::unordered_set<std::string> declaredConstants; // names
    std::vector<SymRef> functions;
    std::unordered_set<SymRef, SymRefHash> seenFunctions;
    for (int i = 0; i < declarations.size(); ++i) {
        SymRef s = declarations[i];
        if (logic->getSym(s).nargs() == 0) {
            PTRef term = logic->mkVar(logic->getSortRef(s), logic->getSymName(s));
            declaredConstants.insert(logic->getSymName(s));
            out << printDefinitionSmtlib(term, model->evaluate(term));
        } else if (seenFunctions.insert(s).second) {
            functions.push_back(s);
        }
    }
    unsigned counter = 0;
    for (SymRef s : functions) {
        TemplateFunction def = model->getDefinition(s);
        vec<PTRef> const& formals = def.getArgs();
        bool clash = false;
        // A binder named like a declared constant would be correct but
        // misleading to read, so such formals get other names.
        for (int i = 0; i < formals.size(); ++i)
            if (declaredConstants.count(logic->getSymName(logic->getSymRef(formals[i])))) clash = true;
        if (clash) {
            std::string prefix = logic->getSymName(s)[0] == 'x' ? "y!" : "x!";
            SubstitutionMap subst;
            vec<PTRef> newFormals;
            for (int i = 0; i < formals.size(); ++i) {
                SRef sort = logic->getSortRef(formals[i]);
                std::string name = prefix + std::to_string(counter++);
                while (declaredConstants.count(name)) name = prefix + std::to_string(counter++);
                PTRef const v = logic->mkFormalArg(sort, name);
                subst.insert(formals[i], v);
                newFormals.push(v);
            }
            PTRef body = Substitutor(*logic, subst).rewrite(def.getBody());
            def = TemplateFunction(def.getName(), newFormals, def.getRetSort(), body);
        }
        out << printDefinitionSmtlib(def);
    }
    out << ")";
    std::cout << out.str() << '\n' << std::flush;
}

void Interpret::getAssignment() {
    if (!logic) notify_formatted(true, "Illegal command before set-logic");
    if (mainSolver->getStatus() != s_True) notify_formatted(true, "Last solver call not satisfiable");
    TermNames& names = mainSolver->getTermNames();
    // Preprocessing may rewrite a named term away (ite elimination, splitting
    // of conjunctions, substitutions), so the SAT search never sees it; such
    // a term is answered from the model. Without a model (models disabled,
    // or none in this logic) or when its value is no Boolean constant, it
    // takes the value that the current assertions force on it, else the
    // value of its rewrite under the learnt substitutions and the values of
    // the search, and is unknown when both stay open.
    std::unique_ptr<Model> model;
    bool modelTried = false;
    auto valueFromModel = [&](PTRef t) -> lbool {
        if (!modelTried) {
            modelTried = true;
            try {
                model = mainSolver->getModel();
            } catch (ApiException const&) {
                model.reset();
            } catch (std::logic_error const& e) {
                // No models in this logic: the term stays unknown, as with
                // models disabled.
                if (!isUnsupportedModel(e)) throw;
                model.reset();
            }
        }
        if (!model) return l_Undef;
        PTRef v = PTRef::Undef;
        try {
            v = model->evaluate(t);
        } catch (ApiException const&) {
            return l_Undef;
        }
        return v == logic->getTerm_true() ? l_True : v == logic->getTerm_false() ? l_False : l_Undef;
    };
    AssertedValues asserted(*mainSolver); // reads the assertions when first asked
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    out << '(';
    bool first = true;
    std::set<std::string> shown;
    for (std::string const& name : termNameOrder) {
        // names forgotten by pop are no longer live; a name given again after
        // a pop is listed once
        if (!names.contains(name) || !shown.insert(name).second) continue;
        PTRef const term = names.termByName(name);
        // The literal of a connective means the connective only while the
        // frame whose clauses defined it is open (a popped frame can leave
        // it free); the model evaluates it from its atoms.
        lbool v = logic->isAtom(term) ? l_Undef : valueFromModel(term);
        if (v == l_Undef) v = mainSolver->getTermValue(term);
        if (v == l_Undef && logic->getSortRef(term) == logic->getSort_bool()) v = valueFromModel(term);
        if (v == l_Undef) v = asserted.valueOf(term);
        if (v == l_Undef) v = mainSolver->getRewrittenTermValue(term);
        if (!first) out << ' ';
        first = false;
        out << '(' << quoteName(name) << ' ' << (v == l_True ? "true" : v == l_False ? "false" : "unknown") << ')';
    }
    out << ')';
    notify_formatted(false, "%s", out.str().c_str());
}

} // namespace tallisk
