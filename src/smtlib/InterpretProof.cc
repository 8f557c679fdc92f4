// get-proof and get-unsat-core: what the last unsatisfiable answer rests on.
#include "smtlib/Interpret.h"
#include "solver/cores/UnsatCore.h"

#include <iostream>

namespace tallisk {

// Written straight to standard output: a proof can run to gigabytes of text,
// too much to hold in a buffer first.
void Interpret::getProof() {
    mainSolver->printResolutionProofSMT2(std::cout);
    std::cout << std::flush;
}

void Interpret::getUnsatCore() {
    std::unique_ptr<UnsatCore> core = mainSolver->getUnsatCore();
    core->print(std::cout);
}

} // namespace tallisk
