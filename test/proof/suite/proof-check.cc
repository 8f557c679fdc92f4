// proof-check: runs an SMT-LIB 2 script with proofs on and checks the proof
// of every unsat answer (the proof graph checks, the checks that do without
// the graph, and the proof text), as ProofCheckSupport.h defines them.
//
// Usage: proof-check FILE. Responses go to standard output as from the
// tallisk command; one summary line and every failed check go to standard
// error. Exit status: 0 every proof passed, 1 a proof failed, 2 an error
// response or an internal failure.
#include "proof/ProofCheckSupport.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

using namespace tallisk;

class ProofCheckingInterpret : public Interpret {
public:
    int proofs = 0;         // unsat answers whose proof was checked
    int failures = 0;       // of those, proofs that failed a check
    double checkTime = 0.0; // seconds spent in the checks

    using Interpret::Interpret;

    sstat checkSat() override {
        sstat const r = Interpret::checkSat();
        if (r != s_False) return r;
        auto const start = std::chrono::steady_clock::now();
        proofs++;
        ::testing::AssertionResult ok = proof_check::proofIsSound(getMainSolver());
        checkTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            failures++;
            std::cerr << "proof " << proofs << " failed: " << ok.message() << "\n";
        }
        return r;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: proof-check FILE\n";
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::cerr << "proof-check: cannot open " << argv[1] << "\n";
        return 2;
    }
    SMTConfig config;
    char const* msg = nullptr;
    config.setOption(":produce-proofs", SMTOption(1), msg);
    ProofCheckingInterpret interp(config);
    int status = 0;
    try {
        if (interp.interpFile(in) != 0) status = 2;
    } catch (ScannerException const& e) {
        std::cout << e.what();
        status = 2;
    } catch (ApiException const& e) {
        std::cout << e.what();
        status = 2;
    } catch (InternalException const& e) {
        std::cerr << "proof-check: internal error: " << e.what() << "\n";
        status = 2;
    } catch (std::exception const& e) {
        std::cerr << "proof-check: internal error: " << e.what() << "\n";
        status = 2;
    }
    std::fclose(in);
    std::cout << std::flush;
    std::cerr << "; proofs checked: " << interp.proofs << ", failed: " << interp.failures
              << ", check seconds: " << interp.checkTime << "\n";
    if (interp.failures > 0) return 1;
    return status;
}
