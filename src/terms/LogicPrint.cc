// SMT-LIB text of names, sorts and terms.
#include "terms/Logic.h"

#include "terms/Tokens.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tallisk {

namespace {

// The characters that may stand in an unquoted SMT-LIB symbol.
bool isPlainSymbolChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("~!@$%^&*_-+=<>.?/", c) != nullptr;
}

} // namespace

bool Logic::hasQuotableChars(std::string const& name) const {
    if (!name.empty() && name.front() == '|' && name.back() == '|') return false;
    for (char c : name)
        if (!isPlainSymbolChar(c)) return true;
    return false;
}

bool Logic::isReservedWord(std::string const& name) const { return tokens::tokenNames.count(name) != 0; }

std::string Logic::protectName(std::string const& name, bool isInternal) const {
    if (isInternal) return name;
    bool const leadingDigit = !name.empty() && name[0] >= '0' && name[0] <= '9';
    if (hasQuotableChars(name) || leadingDigit || isReservedWord(name)) return "|" + name + "|";
    return name;
}

std::string Logic::protectName(SymRef s) const { return protectName(getSymName(s), getSym(s).isInterpreted()); }

std::string Logic::disambiguateName(std::string const& name, SRef sort, bool isNullary, bool isInterpreted) const {
    if (!isNullary || isInterpreted) return name;
    std::string_view bare = name;
    if (name.size() > 2 && name.front() == '|' && name.back() == '|') bare = bare.substr(1, bare.size() - 2);
    bool const abstract = !bare.empty() && bare[0] == s_abstract_value_prefix[0];
    if (abstract || termStore.isAmbiguousNullarySymbolName(bare)) return "(as " + name + " " + printSort(sort) + ")";
    return name;
}

std::string Logic::printSym(SymRef s) const {
    Symbol const& sym = getSym(s);
    bool const interpreted = sym.isInterpreted();
    std::string const quoted = protectName(getSymName(s), interpreted);
    return disambiguateName(quoted, sym.rsort(), sym.nargs() == 0, interpreted);
}

std::string Logic::printSort(SRef s) const {
    Sort const& sort = sortStore[s];
    std::string const& name = sortStore[sort.getSymRef()].name;
    if (sort.getSize() == 0) return name;
    std::string text = "(" + name;
    for (unsigned i = 0; i < sort.getSize(); i++) text += " " + sortStore.printSort(sort[i]);
    return text + ")";
}

std::string Logic::printTerm_(PTRef t, bool ext, bool safe) const {
    Pterm const& term = getPterm(t);
    std::string text = printSym(term.symb());
    if (term.size() > 0) {
        text = "(" + text;
        for (int i = 0; i < term.size(); i++) text += " " + printTerm_(term[i], ext, safe);
        text += ")";
    }
    if (ext) text += " <" + std::to_string(t.x) + ">";
    return text;
}

std::string Logic::pp(PTRef t) const {
    // Written out in one depth-first pass with an explicit stack, so deep
    // terms do not exhaust the call stack.
    std::string text;
    std::vector<std::pair<PTRef, int>> stack{{t, -1}}; // term, index of the next argument (-1: not opened)
    while (!stack.empty()) {
        auto& [u, next] = stack.back();
        Pterm const& term = getPterm(u);
        if (next < 0) {
            if (term.size() == 0) {
                text += printSym(term.symb());
                stack.pop_back();
                continue;
            }
            text += "(" + printSym(term.symb());
            next = 0;
        }
        if (next < term.size()) {
            PTRef const arg = term[next++];
            text += " ";
            stack.emplace_back(arg, -1);
        } else {
            text += ")";
            stack.pop_back();
        }
    }
    return text;
}

} // namespace tallisk
