// TermNames: the names that a script gives to terms with ":named", scoped
// like declarations.
//
// declarations holds every (name, term) inserted, in insertion order, with
// one limit per open scope; nameToTerm gives the term of each live name and
// termToNames the live names of each named term, in insertion order. A name
// given after a push is forgotten at the matching pop unless
// ":global-declarations" is on. That option is read at every push and pop,
// and may change between them, so each push records whether it opened a
// scope and the matching pop closes exactly what was opened.
// Invariants: every live name occurs once in nameToTerm, once in its term's
// list and once in declarations; a term whose names have all been forgotten
// keeps an empty list.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/ScopedVector.h"
#include "terms/pterms/PTRef.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallisk {

class TermNames {
    SMTConfig& config;                                                          // read for ":global-declarations"
    ScopedVector<std::pair<std::string, PTRef>> declarations;                   // every (name, term), by scope
    std::unordered_map<std::string, PTRef> nameToTerm;                          // live names
    std::unordered_map<PTRef, std::vector<std::string>, PTRefHash> termToNames; // live names per term
    std::vector<bool> scopeOpened; // per pushScope call: whether it opened a scope of declarations

public:
    // Empty, no open scope.
    explicit TermNames(SMTConfig& config) : config(config) {}
    // Takes over the configuration reference and the containers.
    TermNames(TermNames&& other) = default;
    TermNames(TermNames const&) = delete;
    TermNames& operator=(TermNames const&) = delete;
    TermNames& operator=(TermNames&&) = delete;

    // Names term. Throws ApiException when name is live already (the
    // interpreter tests contains first) and for PTRef::Undef.
    void insert(std::string const& name, PTRef term);
    // Opens a scope of declarations unless ":global-declarations" is on.
    void pushScope();
    // Closes what the matching pushScope opened, forgetting the names given
    // since then (nothing when that push opened no scope). Throws
    // InternalException when there was no matching pushScope.
    void popScope();

    // Whether name is live.
    bool contains(std::string const& name) const { return nameToTerm.count(name) != 0; }
    // The term of a live name. Throws std::out_of_range for a name that is not live.
    PTRef termByName(std::string const& name) const { return nameToTerm.at(name); }
    // Whether term has at least one live name.
    bool isNamed(PTRef term) const;
    // The live names of term, in insertion order. Throws std::out_of_range
    // for a term that was never named.
    std::vector<std::string> const& namesOf(PTRef term) const { return termToNames.at(term); }
    // No declaration at all.
    bool empty() const { return declarations.empty(); }

private:
    bool globalDeclarations() const;
};

} // namespace tallisk
