// SMT-LIB dumps of formulas: let form, header, check-sat trailer, function
// definitions, and the term counts of a formula.
#include "terms/Logic.h"
#include "terms/QuotedNames.h"

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_set>

namespace tallisk {

namespace {

// The name without the vertical bars of a quoted symbol: |x| and x are the
// same SMT-LIB symbol.
std::string bareName(std::string const& name) {
    if (name.size() >= 2 && name.front() == '|' && name.back() == '|') return name.substr(1, name.size() - 2);
    return name;
}

bool isPrefixAndDigits(std::string const& name, std::string const& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); i++)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// "?def", lengthened with "_" until no symbol of the logic is the prefix
// followed by digits: a binding must never shadow a symbol of the formula.
std::string bindingPrefix(Logic const& logic) {
    std::string prefix = "?def";
    vec<SymRef> const& symbols = logic.getSymStore().getSymbols();
    for (bool clash = true; clash;) {
        clash = false;
        for (SymRef s : symbols) {
            // Built-in constants (true, false, numerals) are never named like
            // a binding, and a numeral's name is only written when asked for.
            if (logic.isBuiltinConstant(s)) continue;
            if (isPrefixAndDigits(bareName(logic.getSymName(s)), prefix)) {
                clash = true;
                prefix += "_";
                break;
            }
        }
    }
    return prefix;
}

} // namespace

void Logic::dumpWithLets(std::ostream& out, PTRef formula) const {
    checkTerm(formula, "dumpWithLets");
    std::string const prefix = bindingPrefix(*this);
    std::map<PTRef, std::string> names; // term -> its binding name
    auto isBound = [this](PTRef t) { return isBooleanOperator(t) || isEquality(t); };
    vec<PTRef> stack{formula};
    int counter = 0;
    while (stack.size() > 0) {
        PTRef const t = stack.last();
        if (names.count(t) != 0) {
            stack.pop();
            continue;
        }
        bool pushed = false;
        for (PTRef a : getPterm(t)) {
            if (names.count(a) == 0 && isBound(a)) {
                stack.push(a);
                pushed = true;
            }
        }
        if (pushed) continue;
        stack.pop();
        std::string name = prefix + std::to_string(counter++);
        Pterm const& term = getPterm(t);
        out << "(let "
            << "((" << name << " ";
        if (term.size() > 0) out << "(";
        out << printSym(term.symb());
        for (PTRef a : getPterm(t)) {
            out << " ";
            if (isBound(a)) {
                out << names[a];
            } else {
                out << printTerm_(a, false, false);
                if (isAnd(t)) out << std::endl;
            }
        }
        if (getPterm(t).size() > 0) out << ")";
        out << "))"
            << "\n";
        names.emplace(t, std::move(name));
    }
    out << "\n" << names[formula] << "\n";
    for (int i = 0; i < counter; i++) out << ")";
}

std::string Logic::dumpWithLets(PTRef formula) const {
    // A text that cannot grow throws instead of being cut short.
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    dumpWithLets(out, formula);
    return out.str();
}

void Logic::dumpFormulaToFile(std::ostream& out, PTRef formula, bool negate, bool toassert) const {
    checkTerm(formula, "dumpFormulaToFile");
    if (toassert)
        out << "(assert"
            << "\n";
    if (negate) {
        out << "(not ";
        dumpWithLets(out, formula);
        out << ")";
    } else {
        dumpWithLets(out, formula);
    }
    if (toassert)
        out << ")"
            << "\n";
}

void Logic::dumpHeaderToFile(std::ostream& out) const {
    out << "(set-logic " << getName() << ")"
        << "\n";
    for (SSymRef ssr : sortStore.getSortSyms()) {
        SortSymbol const& sym = sortStore[ssr];
        if (isBuiltinSortSym(ssr) || sym.isInternal()) continue;
        out << "(declare-sort " << quoteName(sym.name) << " " << sym.arity << ")"
            << "\n";
    }

    // The logic's own constants (the default value of each sort) are never
    // declared: the caller did not make them.
    std::unordered_set<uint32_t> defaultValueSyms;
    for (SRef s : sortStore.getSorts())
        if (defaultValueForSort.has(s)) defaultValueSyms.insert(getSymRef(defaultValueForSort[s]).x);

    for (SymRef s : symStore.getSymbols()) {
        if (s == trueSym || s == falseSym) continue;
        // Numerals are never declared; tested before their names are read,
        // which are only written when asked for.
        if (isConstant(s) && isBuiltinConstant(s)) continue;
        Symbol const& sym = getSym(s);
        // Names beginning with '.' are the solver's own variables (frames,
        // ite elimination, purification); scripts cannot declare them.
        if (getSymName(s)[0] == '.') continue;
        // Formal arguments of model tables are bound where they are used.
        if (symStore.isFormal(s)) continue;
        // Declared under the bare (quoted when needed) name: printSym may
        // give an (as name sort) expression, which is no declarable name.
        std::string const name = protectName(s);
        if (isConstant(s)) {
            if (isBuiltinConstant(s) || defaultValueSyms.count(s.x) != 0) continue;
            out << "(declare-const " << name << " " << printSort(sym.rsort()) << ")"
                << "\n";
            continue;
        }
        // The per-sort ite, select and store and .uf-not belong to the
        // logic's vocabulary as well; declaring them would redefine them.
        if (isBuiltinFunction(s) || isIte(s) || isArraySelect(s) || isArrayStore(s) || s == ufNotSym) continue;
        out << "(declare-fun " << name << " "
            << "(";
        for (int i = 0; i < sym.nargs(); i++) out << printSort(sym[i]) << " ";
        out << ") " << printSort(sym.rsort()) << ")"
            << "\n";
    }
}

void Logic::dumpChecksatToFile(std::ostream& out) const {
    out << "(check-sat)" << std::endl;
    out << "(exit)" << std::endl;
}

void Logic::dumpFunction(std::ostream& out, TemplateFunction const& f) {
    out << "(define-fun " << protectName(f.getName(), false) << " ( ";
    for (PTRef x : f.getArgs()) {
        // A sorted variable needs a plain name, never an (as ...) expression.
        std::string const text = isVar(x) ? protectName(getSymRef(x)) : printTerm_(x, false, false);
        out << "(" << text << " " << printSort(getSortRef(x)) << ") ";
    }
    out << ") " << printSort(f.getRetSort());
    dumpFormulaToFile(out, f.getBody(), false, false);
    out << ")"
        << "\n";
}

void Logic::collectStats(PTRef f, int& nBoolOps, int& nUFEqualities, int& nUFApplications, int& nIFApplications) {
    checkTerm(f, "collectStats");
    nBoolOps = nUFEqualities = nUFApplications = nIFApplications = 0;
    std::unordered_set<PTRef, PTRefHash> seen;
    vec<PTRef> queue{f};
    for (int head = 0; head < queue.size(); head++) {
        PTRef const t = queue[head];
        if (!seen.insert(t).second) continue;
        bool descend = true;
        if (isBooleanOperator(t))
            nBoolOps++;
        else if (isUFEquality(t))
            nUFEqualities++;
        else if (isUF(t))
            nUFApplications++;
        else if (isIF(t))
            nIFApplications++;
        else
            descend = false;
        if (!descend) continue;
        for (PTRef a : getPterm(t)) queue.push(a);
    }
}

} // namespace tallisk
