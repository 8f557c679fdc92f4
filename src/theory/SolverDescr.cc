#include "theory/SolverDescr.h"

namespace tallisk {

int SolverDescr::id_counter = 0;

vec<SolverDescr*>& SolverDescr::getSolverList() {
    // Function-local so that descriptors in any object file can register
    // during load-time initialisation, whatever the order of initialisers.
    static vec<SolverDescr*> options;
    return options;
}

SolverDescr::SolverDescr(char const* name, char const* description)
    : id(id_counter++), name(name), description(description) {
    getSolverList().push(this);
}

// Constructed in this order during the initialisation of this object file.
SolverDescr stpSolverDescr("STP Solver", "Solver for Simple Temporal Problem (Difference Logic)");
SolverDescr rdlSolverDescr("STP Solver", "Solver for Simple Temporal Problem (Difference Logic)");
SolverDescr ufSolverDescr("UF Solver", "Solver for Quantifier Free Theory of Uninterpreted Functions with Equalities");
SolverDescr laSolverDescr("LA Solver", "Solver for Quantifier Free Linear Arithmetics");
SolverDescr arraySolverDescr("Array Solver", "Solver for Theory of Arrays");

} // namespace tallisk
