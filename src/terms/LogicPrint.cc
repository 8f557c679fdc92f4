// SMT-LIB text of names, sorts and terms.
#include "terms/Logic.h"

#include "terms/QuotedNames.h"
#include "terms/Tokens.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

bool Logic::hasQuotableChars(std::string const& name) const {
    if (!name.empty() && name.front() == '|' && name.back() == '|') return false;
    for (char c : name)
        if (!isSimpleSymbolChar(c)) return true;
    return false;
}

bool Logic::isReservedWord(std::string const& name) const { return tokens::tokenNames.count(name) != 0; }

std::string Logic::protectName(std::string const& name, bool isInternal) const {
    return isInternal ? name : quoteName(name);
}

std::string Logic::protectName(SymRef s) const { return protectName(getSymName(s), getSym(s).isInterpreted()); }

std::string Logic::disambiguateName(std::string const& name, SRef sort, bool isNullary, bool isInterpreted) const {
    if (!isNullary || isInterpreted) return name;
    std::string_view bare = name;
    if (name.size() >= 2 && name.front() == '|' && name.back() == '|') bare = bare.substr(1, bare.size() - 2);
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
    std::string const name = quoteName(sortStore[sort.getSymRef()].name);
    if (sort.getSize() == 0) return name;
    std::string text = "(" + name;
    for (unsigned i = 0; i < sort.getSize(); i++) text += " " + sortStore.printSort(sort[i]);
    return text + ")";
}

namespace {

// printSym of each symbol met during one print, so a large term does not
// quote and disambiguate the same name again at every occurrence. A small
// direct-mapped cache in front of the map answers the symbols met most.
class SymTexts {
    static constexpr int cacheSize = 16;
    Logic const& logic;
    std::unordered_map<uint32_t, std::string> texts;
    SymRef cachedSym[cacheSize];
    std::string const* cachedText[cacheSize];

public:
    explicit SymTexts(Logic const& logic) : logic(logic) {
        for (int i = 0; i < cacheSize; i++) {
            cachedSym[i] = SymRef::Undef;
            cachedText[i] = nullptr;
        }
    }
    std::string const& operator()(SymRef s) {
        unsigned const slot = (s.x * 2654435761u) >> 28;
        if (cachedSym[slot].x == s.x) return *cachedText[slot];
        auto it = texts.find(s.x);
        if (it == texts.end()) it = texts.emplace(s.x, logic.printSym(s)).first;
        cachedSym[slot] = s;
        cachedText[slot] = &it->second; // nodes of the map do not move
        return it->second;
    }
};

void appendHandle(std::string& out, PTRef t) {
    out += " <";
    out += std::to_string(t.x);
    out += '>';
}

// Writes t in prefix notation with an explicit stack, so the depth of a term
// never reaches the call stack. special(u, out) is asked first for every
// subterm u and may write u itself (answering true). With ext every subterm
// the walk writes is followed by " <handle>".
template <class Special>
void printTermIteratively(Logic const& logic, PTRef t, bool ext, Special&& special, std::string& out) {
    struct Frame {
        PTRef term;
        int next; // the next argument to write; -1 before the term is opened
    };
    SymTexts symText(logic);
    std::vector<Frame> stack(64);
    Frame* frames = stack.data(); // refreshed whenever the stack grows
    size_t depth = 1;
    frames[0] = Frame{t, -1};
    while (depth > 0) {
        Frame& top = frames[depth - 1];
        PTRef const u = top.term;
        if (top.next < 0 && special(u, out)) {
            depth--;
            continue;
        }
        Pterm const& term = logic.getPterm(u);
        int const n = term.size();
        if (top.next < 0) {
            if (n == 0) {
                out += symText(term.symb());
                if (ext) appendHandle(out, u);
                depth--;
                continue;
            }
            out += '(';
            out += symText(term.symb());
            top.next = 0;
        }
        if (top.next < n) {
            PTRef const arg = term[top.next++];
            out += ' ';
            if (depth == stack.size()) {
                stack.resize(2 * depth); // top is stale from here
                frames = stack.data();
            }
            frames[depth++] = Frame{arg, -1};
        } else {
            out += ')';
            if (ext) appendHandle(out, u);
            depth--;
        }
    }
}

} // namespace

bool Logic::printTermSpecial(PTRef, bool, bool, std::string&) const { return false; }

std::string Logic::printTerm_(PTRef t, bool ext, bool safe) const {
    checkTerm(t, "printTerm");
    std::string out;
    auto special = [&](PTRef u, std::string& text) { return printTermSpecial(u, ext, safe, text); };
    printTermIteratively(*this, t, ext, special, out);
    return out;
}

std::string Logic::pp(PTRef t) const {
    // The non-virtual rules alone: no subclass notation, no annotations.
    checkTerm(t, "pp");
    std::string out;
    printTermIteratively(
        *this, t, false, [](PTRef, std::string&) { return false; }, out);
    return out;
}

} // namespace tallisk
