// The values that a main solver's current assertions, as the caller gave
// them, force on their Boolean subterms: through conjunctions and negations,
// and through connectives whose other arguments have values in the last
// search (an ite's condition, all disjuncts but one, a side of an
// equivalence or of an xor; values that only the substitutions and theory
// facts give count too), and through a read of a write at its own index.
// Preprocessing may take such a term away (by a substitution, say), so that
// the search has no value for it.
//
// The assertions are read on the first query, and the search's values asked
// once per term; the answers hold while the solver's assertions and search
// stay as they were then. Nothing is built.
#pragma once

#include "solver/MainSolver.h"
#include "terms/Lbool.h"
#include "terms/pterms/PTRef.h"

#include <unordered_map>

namespace tallisk {

class AssertedValues {
public:
    // solver must outlive this object.
    explicit AssertedValues(MainSolver const& solver) : solver(solver) {}

    // The value forced on t, or on a term t negates, or that a connective
    // takes from such values and the search's; undefined when the
    // assertions force none.
    lbool valueOf(PTRef t);

private:
    void read();
    lbool searchValue(PTRef t);
    lbool fromArguments(PTRef t);

    MainSolver const& solver;
    bool readDone = false;
    std::unordered_map<PTRef, bool, PTRefHash> forced; // term -> the value forced on it
    std::unordered_map<PTRef, lbool, PTRefHash> searchValues;
    std::unordered_map<PTRef, lbool, PTRefHash> derived; // connectives valued from their arguments
    static constexpr int maxRewrittenLookups = 256;
    int rewrittenLookups = 0;
};

} // namespace tallisk
