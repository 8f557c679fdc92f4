// SolverDescr: the descriptor of a theory-solver kind (a number, a short name
// and a one-line description) from which every theory solver is constructed.
//
// Each descriptor registers its own address in one process-wide list when it
// is constructed, and takes its number from a process-wide counter; both live
// for the life of the process and nothing reads them after registration. The
// counter and the list are not guarded: descriptors are built during the
// load-time initialisation of the library, before any thread can exist.
#pragma once

#include "foundation/Vec.h"

namespace tallisk {

class SolverDescr {
public:
    // Takes the next number from id_counter, keeps both pointers (the texts
    // are not copied and must outlive the descriptor: pass literals) and
    // appends this descriptor to the solver list. Throws OutOfMemoryException.
    SolverDescr(char const* name, char const* description);

    int id;                  // number taken from id_counter at construction
    char const* name;        // short name of the solver kind
    char const* description; // one-line description

    // Number that the next descriptor receives; starts at 0.
    static int id_counter;

    // Every descriptor constructed so far, in order of construction; created
    // empty on first use.
    static vec<SolverDescr*>& getSolverList();
};

// The registered descriptors of the built-in solver kinds. The congruence
// solvers use ufSolverDescr, the linear-arithmetic solver laSolverDescr, the
// array solver arraySolverDescr, the integer difference-logic solver
// stpSolverDescr and the real one rdlSolverDescr, which carries the same two
// texts as stpSolverDescr under its own number.
extern SolverDescr stpSolverDescr;
extern SolverDescr rdlSolverDescr;
extern SolverDescr ufSolverDescr;
extern SolverDescr laSolverDescr;
extern SolverDescr arraySolverDescr;

} // namespace tallisk
