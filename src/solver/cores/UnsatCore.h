// Unsatisfiable cores: a subset of the current assertions whose conjunction
// is unsatisfiable, read off the proof of an unsatisfiable check.
//
// UnsatCore is the interface the caller holds: the core's terms and their
// printing. A NamedUnsatCore holds the named core assertions and prints each
// by the first name it was given; the assertions of the core without a name
// are kept apart as hidden terms (part of the core, never printed). A
// FullUnsatCore holds every core assertion and prints the terms themselves.
// The terms are the assertions as the caller gave them (before if-then-else
// elimination), each once, and every one was a current assertion when the
// core was built.
#pragma once

#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"

#include <iosfwd>

namespace tallisk {

class Logic;
class TermNames;

class UnsatCore {
public:
    virtual ~UnsatCore() = default;
    // The terms of the core, in the order printed.
    virtual vec<PTRef> const& getTerms() const = 0;
    // Writes one term of the core (without a line end).
    virtual void printTerm(std::ostream& out, PTRef term) const = 0;

    // "(", a line per term, ")", then a line end and a flush.
    void print(std::ostream& out) const;
    // The same on standard output.
    void print() const;

protected:
    UnsatCore() = default;
    UnsatCore(UnsatCore const&) = default;
    UnsatCore& operator=(UnsatCore const&) = default;

    void printBegin(std::ostream& out) const;
    void printBody(std::ostream& out) const;
    void printEnd(std::ostream& out) const;
};

class NamedUnsatCore : public UnsatCore {
    TermNames const& termNames;
    vec<PTRef> terms;       // the named core assertions
    vec<PTRef> hiddenTerms; // the core assertions without a name

public:
    // The names must outlive the core (they are the solver's).
    NamedUnsatCore(TermNames const& termNames, vec<PTRef>&& terms, vec<PTRef>&& hiddenTerms);

    vec<PTRef> const& getTerms() const override { return terms; }
    vec<PTRef> const& getHiddenTerms() const { return hiddenTerms; }
    // The first live name given to term. Throws std::out_of_range for a term
    // without a name.
    void printTerm(std::ostream& out, PTRef term) const override;
};

class FullUnsatCore : public UnsatCore {
    Logic& logic;
    vec<PTRef> terms; // every core assertion, by ascending PTRef

public:
    // The logic must outlive the core.
    FullUnsatCore(Logic& logic, vec<PTRef>&& terms);

    vec<PTRef> const& getTerms() const override { return terms; }
    // The term's SMT-LIB text.
    void printTerm(std::ostream& out, PTRef term) const override;
};

} // namespace tallisk
