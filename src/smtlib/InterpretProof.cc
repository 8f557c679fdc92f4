// get-proof: the resolution proof of the last unsatisfiable answer.
#include "smtlib/Interpret.h"

#include <iostream>

namespace tallisk {

// Written straight to standard output: a proof can run to gigabytes of text,
// too much to hold in a buffer first.
void Interpret::getProof() {
    mainSolver->printResolutionProofSMT2(std::cout);
    std::cout << std::flush;
}

} // namespace tallisk
