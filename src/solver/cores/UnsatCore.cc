/*
 * Writes an unsatisfiable core as a parenthesised list with one term per line, in the order
 * getTerms gives. The base class fixes the frame and the loop, while each kind of core supplies
 * its terms and the way one is written: by its first name, or as the term's own text.
 */
#include "solver/cores/UnsatCore.h"

#include "terms/Logic.h"
#include "terms/QuotedNames.h"
#include "terms/TermNames.h"

#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace tallisk {

void UnsatCore::print(std::ostream& out) const {
    printBegin(out);
    printBody(out);
    printEnd(out);
}

void UnsatCore::print() const { print(std::cout); }

void UnsatCore::printBegin(std::ostream& out) const { out << "(\n"; }

void UnsatCore::printBody(std::ostream& out) const {
    for (PTRef t : getTerms()) {
        printTerm(out, t);
        out << '\n';
    }
}

void UnsatCore::printEnd(std::ostream& out) const { out << ')' << std::endl; }

NamedUnsatCore::NamedUnsatCore(TermNames const& termNames, vec<PTRef>&& terms, vec<PTRef>&& hiddenTerms)
    : termNames(termNames), terms(std::move(terms)), hiddenTerms(std::move(hiddenTerms)) {}

void NamedUnsatCore::printTerm(std::ostream& out, PTRef term) const {
    std::vector<std::string> const& names = termNames.namesOf(term);
    // Calling front() on an empty list would be undefined behaviour, so a term without names is
    // refused first.
    if (names.empty()) throw std::out_of_range("NamedUnsatCore::printTerm: the term has no name");
    out << quoteName(names.front());
}

FullUnsatCore::FullUnsatCore(Logic& logic, vec<PTRef>&& terms) : logic(logic), terms(std::move(terms)) {}

void FullUnsatCore::printTerm(std::ostream& out, PTRef term) const { out << logic.printTerm_(term, false, false); }

} // namespace tallisk
