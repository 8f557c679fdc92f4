// Scoped term names.
#include "terms/TermNames.h"

#include "foundation/Exceptions.h"

#include <algorithm>

namespace tallisk {

bool TermNames::globalDeclarations() const { return config.isOptionOn(SMTConfig::o_global_declarations); }

void TermNames::insert(std::string const& name, PTRef term) {
    if (term == PTRef::Undef) throw ApiException("name " + name + " given to PTRef::Undef, which is not a term");
    // A second declaration of a live name would leave nameToTerm and the
    // per-term lists disagreeing after the inner pop.
    if (nameToTerm.count(name) != 0) throw ApiException("name " + name + " already exists");
    nameToTerm.emplace(name, term);
    termToNames[term].push_back(name);
    declarations.push(std::make_pair(name, term));
}

void TermNames::pushScope() {
    bool const open = !globalDeclarations();
    scopeOpened.push_back(open);
    if (open) declarations.pushScope();
}

void TermNames::popScope() {
    if (scopeOpened.empty()) throw InternalException("TermNames::popScope: no matching pushScope");
    bool const opened = scopeOpened.back();
    scopeOpened.pop_back();
    // The option may have changed since the push; what that push did decides.
    if (!opened) return;
    declarations.popScope([this](std::pair<std::string, PTRef>& decl) {
        auto const it = nameToTerm.find(decl.first);
        if (it == nameToTerm.end()) return;
        std::vector<std::string>& names = termToNames.at(decl.second);
        auto const pos = std::find(names.begin(), names.end(), decl.first);
        if (pos != names.end()) names.erase(pos);
        nameToTerm.erase(it);
    });
}

bool TermNames::isNamed(PTRef term) const {
    auto const it = termToNames.find(term);
    return it != termToNames.end() && !it->second.empty();
}

} // namespace tallisk
