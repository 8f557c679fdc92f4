// proof-check: runs an SMT-LIB 2 script with proofs on and checks the proof
// of every unsat answer (the proof graph checks, the checks that do without
// the graph, and the proof text), as ProofCheckSupport.h defines them.
//
// Usage: proof-check FILE. Responses go to standard output as from the
// tallisk command; one summary line and every failed check go to standard
// error. Exit status: 0 every proof passed, 1 a proof failed, 2 an error
// response or an internal failure.
#include "proof/ProofCheckSupport.h"
#include "support/UnsatAnswerCheck.h"

#include <cstdio>
#include <iostream>

namespace {

using namespace tallisk;

class ProofCheckingInterpret : public test::UnsatAnswerChecker {
public:
    explicit ProofCheckingInterpret(SMTConfig& config) : UnsatAnswerChecker(config, "proof") {}

private:
    void checkUnsatAnswer() override {
        ::testing::AssertionResult ok = proof_check::proofIsSound(getMainSolver());
        if (!ok) fail(ok.message());
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: proof-check FILE\n";
        return 2;
    }
    FILE* in = test::openScriptFile("proof-check", argv[1]);
    if (!in) return 2;
    SMTConfig config;
    char const* msg = nullptr;
    config.setOption(":produce-proofs", SMTOption(1), msg);
    ProofCheckingInterpret interp(config);
    int const status = test::interpretScriptFile(interp, "proof-check", in);
    std::cerr << "; proofs checked: " << interp.answers << ", failed: " << interp.failures
              << ", check seconds: " << interp.checkTime << "\n";
    return interp.exitStatus(status);
}
