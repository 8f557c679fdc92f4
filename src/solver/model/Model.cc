#include "solver/model/Model.h"

#include "foundation/Vec.h"
#include "terms/Logic.h"

#include <utility>
#include <vector>

namespace tallisk {

Model::Model(Logic& logic, Evaluation values, SymbolDefinition definitions)
    : values(std::move(values)), definitions(std::move(definitions)), logic(logic) {}

PTRef Model::evaluate(PTRef root) {
    logic.checkTerm(root, "Model::evaluate");
    // The value of t when it is known without looking at its arguments:
    // constants, cached terms and variables (a variable absent from the
    // model gets its sort's default, which is cached so that it stays).
    auto known = [this](PTRef t, PTRef& out) {
        if (logic.isConstant(t)) {
            out = t;
            return true;
        }
        auto cached = evaluationCache.find(t);
        if (cached != evaluationCache.end()) {
            out = cached->second;
            return true;
        }
        if (logic.isVar(t)) {
            auto v = values.find(t);
            if (v != values.end()) {
                out = v->second;
            } else {
                out = logic.getDefaultValuePTRef(logic.getSortRef(t));
                evaluationCache.emplace(t, out);
            }
            return true;
        }
        return false;
    };

    PTRef result;
    if (known(root, result)) return result;

    // Post-order without recursion: a term stays on the stack until all its
    // arguments are known, then it is evaluated and cached. A term pushed
    // twice is found in the cache the second time.
    std::vector<PTRef> stack{root};
    vec<PTRef> args;
    vec<PTRef> argValues;
    while (!stack.empty()) {
        PTRef const t = stack.back();
        PTRef v;
        if (known(t, v)) {
            stack.pop_back();
            continue;
        }
        // Copy the arguments before anything is created: new terms may move
        // the term records.
        SymRef const f = logic.getSymRef(t);
        args.clear();
        for (PTRef a : logic.getPterm(t)) args.push(a);
        std::size_t const before = stack.size();
        argValues.clear();
        for (PTRef a : args) {
            PTRef av;
            if (known(a, av))
                argValues.push(av);
            else
                stack.push_back(a);
        }
        if (stack.size() != before) continue;

        auto def = definitions.find(f);
        PTRef value = PTRef::Undef;
        if (def != definitions.end()) {
            value = applyByTable(f, def->second, argValues);
            if (value == PTRef::Undef) value = logic.instantiateFunctionTemplate(def->second, argValues);
        } else if (logic.isUF(f)) {
            // A function the solvers never saw (preprocessing removed every
            // application of it) has the default definition, as getDefinition
            // gives it: its applications are values, not terms.
            value = logic.getDefaultValuePTRef(logic.getSym(f).rsort());
        } else {
            value = logic.insertTerm(f, std::move(argValues));
        }
        evaluationCache.emplace(t, value);
        stack.pop_back();
    }
    return evaluationCache.at(root);
}

Model::DecisionTable const& Model::decisionTableFor(SymRef s, TemplateFunction const& def) {
    auto found = decisionTables.find(s);
    if (found != decisionTables.end()) return found->second;
    DecisionTable& table = decisionTables[s];

    vec<PTRef> const& formals = def.getArgs();
    // A formal given twice is bound to the first argument, as in substitution.
    std::unordered_map<PTRef, int, PTRefHash> formalPosition;
    for (int i = 0; i < formals.size(); i++) formalPosition.emplace(formals[i], i);
    // The formal position and constant that condition c tests, when it is
    // (= formal constant) in either order, a Boolean formal (tests true) or
    // its negation (tests false).
    auto test = [&](PTRef c, int& formal, PTRef& key) {
        auto position = [&](PTRef t) {
            auto p = formalPosition.find(t);
            return p == formalPosition.end() ? -1 : p->second;
        };
        if (logic.isEquality(c) && logic.getPterm(c).size() == 2) {
            PTRef const a = logic.getPterm(c)[0];
            PTRef const b = logic.getPterm(c)[1];
            if (position(a) >= 0 && logic.isConstant(b)) {
                formal = position(a);
                key = b;
                return true;
            }
            if (position(b) >= 0 && logic.isConstant(a)) {
                formal = position(b);
                key = a;
                return true;
            }
            return false;
        }
        if (position(c) >= 0) {
            formal = position(c);
            key = logic.getTerm_true();
            return true;
        }
        if (logic.isNot(c) && position(logic.getPterm(c)[0]) >= 0) {
            formal = position(logic.getPterm(c)[0]);
            key = logic.getTerm_false();
            return true;
        }
        return false;
    };

    // Built without recursion: pending holds subterms whose node index is
    // fixed but whose node is not yet filled. Shared subterms get one node.
    std::unordered_map<PTRef, std::size_t, PTRefHash> nodeOf;
    std::vector<std::pair<PTRef, std::size_t>> pending;
    auto nodeFor = [&](PTRef t) {
        auto known = nodeOf.find(t);
        if (known != nodeOf.end()) return known->second;
        std::size_t const index = table.nodes.size();
        table.nodes.emplace_back();
        nodeOf.emplace(t, index);
        pending.emplace_back(t, index);
        return index;
    };
    nodeFor(def.getBody());
    while (!pending.empty()) {
        auto const [t, index] = pending.back();
        pending.pop_back();
        if (logic.isConstant(t)) {
            table.nodes[index].value = t;
            continue;
        }
        int formal = -1;
        PTRef key = PTRef::Undef;
        if (!logic.isIte(t) || !test(logic.getPterm(t)[0], formal, key)) {
            table.nodes.clear();
            return table; // not usable
        }
        // Follow the else branches while they test the same formal; an
        // earlier test of a key shadows a later one.
        std::unordered_map<PTRef, std::size_t, PTRefHash> branches;
        PTRef current = t;
        int f = formal;
        while (logic.isIte(current) && test(logic.getPterm(current)[0], f, key) && f == formal) {
            PTRef const thenBranch = logic.getPterm(current)[1];
            PTRef const elseBranch = logic.getPterm(current)[2];
            if (branches.count(key) == 0) branches.emplace(key, nodeFor(thenBranch));
            current = elseBranch;
        }
        std::size_t const otherwise = nodeFor(current);
        DecisionNode& node = table.nodes[index];
        node.formal = formal;
        node.branches = std::move(branches);
        node.otherwise = otherwise;
    }
    table.usable = true;
    return table;
}

PTRef Model::applyByTable(SymRef s, TemplateFunction const& def, vec<PTRef> const& args) {
    // Mismatches are left to the substitution path, which reports them.
    vec<PTRef> const& formals = def.getArgs();
    if (args.size() != formals.size()) return PTRef::Undef;
    for (int i = 0; i < args.size(); i++)
        if (logic.getSortRef(args[i]) != logic.getSortRef(formals[i])) return PTRef::Undef;
    DecisionTable const& table = decisionTableFor(s, def);
    if (!table.usable) return PTRef::Undef;
    std::size_t index = 0;
    while (table.nodes[index].value == PTRef::Undef) {
        DecisionNode const& node = table.nodes[index];
        PTRef const arg = args[node.formal];
        // Distinct constants are distinct values, so a constant argument
        // selects its branch by identity; anything else is left to substitution.
        if (!logic.isConstant(arg)) return PTRef::Undef;
        auto branch = node.branches.find(arg);
        index = branch != node.branches.end() ? branch->second : node.otherwise;
    }
    return table.nodes[index].value;
}

TemplateFunction Model::getDefinition(SymRef s) const {
    auto def = definitions.find(s);
    if (def != definitions.end()) return def->second;

    Symbol const& sym = logic.getSym(s);
    std::string const base = getFormalArgBaseNameForSymbol(logic, s, formalArgDefaultPrefix);
    vec<SRef> argSorts;
    for (int i = 0; i < sym.nargs(); i++) argSorts.push(sym[i]);
    SRef const rsort = sym.rsort();
    // Creating the formals may move the symbol records: sym is not used below.
    vec<PTRef> formals;
    for (int i = 0; i < argSorts.size(); i++) formals.push(mkFormalArg(logic, argSorts[i], base + std::to_string(i)));
    return TemplateFunction(logic.getSymName(s), formals, rsort, logic.getDefaultValuePTRef(rsort));
}

std::string Model::getFormalArgBaseNameForSymbol(Logic const& logic, SymRef s, std::string const& prefix) {
    std::string const name = logic.getSymName(s);
    if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0) return prefix;
    std::string base = prefix;
    unsigned const c = static_cast<unsigned char>(name[0]);
    base[0] = static_cast<char>((c + 1) % 26 + 97);
    return base;
}

PTRef Model::mkFormalArg(Logic& logic, SRef s, std::string const& name) { return logic.mkFormalArg(s, name); }

bool Model::isCorrect(SymbolDefinition const& defs) const {
    for (auto const& [s, def] : defs) {
        if (!logic.isUF(s)) return false;
        Symbol const& sym = logic.getSym(s);
        if (def.getName() != logic.getSymName(s)) return false;
        vec<PTRef> const& formals = def.getArgs();
        if (formals.size() != sym.nargs()) return false;
        if (def.getRetSort() != sym.rsort()) return false;
        for (int i = 0; i < formals.size(); i++)
            if (logic.getSortRef(formals[i]) != sym[i]) return false;
    }
    return true;
}

} // namespace tallisk
