// interpolant-check: runs an SMT-LIB 2 script with interpolants on and, at
// every unsat answer, splits the current assertions into A (the first k) and
// B (the rest) at several points k, computes the interpolant of each split
// with each of the six labelled systems and the path interpolants of the
// splits, and checks them with fresh solvers (InterpolationTestSupport.h):
// A implies I, I and B are unsatisfiable, I speaks only of shared symbols,
// and along the path each interpolant with the assertions added implies the
// next.
//
// Usage: interpolant-check FILE. Responses go to standard output as from the
// tallisk command. A failed check is written to standard error as a line
// beginning with "proof <n> failed:", followed by one summary line beginning
// with "; proofs" (the conventions of the benchmark runner). Exit status: 0
// every interpolant passed, 1 one failed, 2 an error response or an internal
// failure.
#include "interpolation/InterpolationContext.h"
#include "interpolation/InterpolationTestSupport.h"
#include "solver/PartitionManager.h"
#include "support/UnsatAnswerCheck.h"

#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tallisk;

void setInt(SMTConfig& config, char const* name, int value) {
    char const* msg = nullptr;
    config.setOption(name, SMTOption(value), msg);
}

class InterpolantCheckingInterpret : public test::UnsatAnswerChecker {
public:
    int interpolants = 0; // interpolants checked

    explicit InterpolantCheckingInterpret(SMTConfig& config) : UnsatAnswerChecker(config, "proof"), config(config) {}

private:
    SMTConfig& config;

    void checkUnsatAnswer() override {
        MainSolver& solver = getMainSolver();
        Logic& logic = solver.getLogic();
        std::vector<PTRef> formulas;
        std::vector<uint32_t> indices;
        for (std::size_t level = 0; level <= solver.getAssertionLevel(); level++) {
            vec<PTRef> const& fs = solver.getAssertionsAtLevel(level);
            vec<uint32_t> const& is = solver.getPartitionIndicesAtLevel(level);
            for (int i = 0; i < fs.size(); i++) {
                formulas.push_back(fs[i]);
                indices.push_back(is[i]);
            }
        }
        std::size_t const n = formulas.size();
        std::set<std::size_t> splits;
        for (std::size_t k : {n / 4, n / 2, (3 * n) / 4})
            if (k >= 1 && k < n) splits.insert(k);
        if (n == 1) splits.insert(1);
        std::unique_ptr<InterpolationContext> ctx;
        try {
            ctx = solver.getInterpolationContext();
        } catch (ApiException const& e) {
            // The answer of a frame marked unsat earlier: no proof of its own.
            if (std::string(e.what()).find("UNSAT state") != std::string::npos) return;
            throw;
        }
        std::vector<PartitionMask> masks;
        for (std::size_t k : splits) {
            PartitionMask mask;
            for (std::size_t i = 0; i < k; i++) setbit(mask, indices[i]);
            masks.push_back(mask);
            std::vector<PTRef> const A(formulas.begin(), formulas.begin() + static_cast<long>(k));
            std::vector<PTRef> const B(formulas.begin() + static_cast<long>(k), formulas.end());
            for (int algo = 0; algo <= 5; algo++) {
                setInt(config, ":interpolation-bool-algorithm", algo);
                vec<PTRef> out;
                ctx->getSingleInterpolant(out, mask);
                interpolants++;
                ::testing::AssertionResult ok = itp_test::isCraigInterpolant(logic, A, B, out[0]);
                if (!ok)
                    fail("split " + std::to_string(k) + " of " + std::to_string(n) + ", system " +
                         std::to_string(algo) + ": " + ok.message());
            }
        }
        setInt(config, ":interpolation-bool-algorithm", 0);
        vec<PTRef> path;
        ctx->getPathInterpolants(path, masks);
        std::size_t previous = 0;
        int step = 0;
        for (std::size_t k : splits) {
            if (step > 0) {
                std::vector<PTRef> const added(formulas.begin() + static_cast<long>(previous),
                                               formulas.begin() + static_cast<long>(k));
                ::testing::AssertionResult ok = itp_test::isPathStep(logic, path[step - 1], added, path[step]);
                interpolants++;
                if (!ok) fail("path step to split " + std::to_string(k) + ": " + ok.message());
            }
            previous = k;
            step++;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: interpolant-check FILE\n";
        return 2;
    }
    FILE* in = test::openScriptFile("interpolant-check", argv[1]);
    if (!in) return 2;
    SMTConfig config;
    setInt(config, ":produce-interpolants", 1);
    InterpolantCheckingInterpret interp(config);
    int const status = test::interpretScriptFile(interp, "interpolant-check", in);
    std::cerr << "; proofs interpolated: " << interp.answers << ", interpolants checked: " << interp.interpolants
              << ", failed: " << interp.failures << ", check seconds: " << interp.checkTime << "\n";
    return interp.exitStatus(status);
}
