// core-check: runs an SMT-LIB 2 script with unsat cores on and checks the
// core of every unsat answer of check-sat: every assertion is named first
// (those without a name get one), and the core must be a set of current
// assertions that a fresh solver finds unsat on its own. With --minimal the
// cores are minimised, and leaving out any one core assertion must give sat.
//
// Usage: core-check [--minimal] FILE. Responses go to standard output as
// from the tallisk command; one summary line and every failed check go to
// standard error. Exit status: 0 every core passed, 1 a core failed, 2 an
// error response or an internal failure.
#include "solver/cores/CoreCheck.h"
#include "solver/cores/UnsatCore.h"
#include "support/UnsatAnswerCheck.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

namespace {

using namespace tallisk;

class CoreCheckingInterpret : public test::UnsatAnswerChecker {
public:
    bool minimal = false;
    std::size_t coreSize = 0; // assertions in all cores
    double coreTime = 0.0;    // seconds spent building the cores, of checkTime
    int nextName = 0;

    explicit CoreCheckingInterpret(SMTConfig& config) : UnsatAnswerChecker(config, "core") {}

    sstat checkSat() override {
        nameEveryAssertion();
        return UnsatAnswerChecker::checkSat();
    }

private:
    void nameEveryAssertion() {
        if (!hasMainSolver()) return;
        MainSolver& solver = getMainSolver();
        TermNames& names = solver.getTermNames();
        for (PTRef t : solver.getCurrentAssertionsAsAsserted()) {
            if (names.isNamed(t)) continue;
            std::string name;
            do name = "core." + std::to_string(nextName++);
            while (names.contains(name));
            names.insert(name, t);
        }
    }

    void checkUnsatAnswer() override {
        MainSolver& solver = getMainSolver();
        auto const start = std::chrono::steady_clock::now();
        std::unique_ptr<UnsatCore> core = solver.getUnsatCore();
        auto const built = std::chrono::steady_clock::now();
        coreTime += std::chrono::duration<double>(built - start).count();
        std::vector<PTRef> terms = test::toStd(core->getTerms());
        coreSize += terms.size();
        vec<PTRef> const current = solver.getCurrentAssertionsAsAsserted();
        std::set<PTRef> currentSet(current.begin(), current.end());
        for (PTRef t : terms)
            if (currentSet.count(t) == 0) fail("not a current assertion: " + getLogic().pp(t));
        if (auto const* named = dynamic_cast<NamedUnsatCore const*>(core.get());
            named != nullptr && named->getHiddenTerms().size() != 0)
            fail("an assertion without a name");
        ::testing::AssertionResult ok = test::coreIsUnsat(getLogic(), terms);
        if (!ok) fail(ok.message());
        if (ok && minimal) {
            ::testing::AssertionResult m = test::coreIsMinimal(getLogic(), terms);
            if (!m) fail(m.message());
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    bool minimal = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--minimal") == 0) {
        minimal = true;
        arg++;
    }
    if (arg + 1 != argc) {
        std::cerr << "usage: core-check [--minimal] FILE\n";
        return 2;
    }
    FILE* in = test::openScriptFile("core-check", argv[arg]);
    if (!in) return 2;
    SMTConfig config;
    char const* msg = nullptr;
    config.setOption(SMTConfig::o_produce_unsat_cores, SMTOption(1), msg);
    if (minimal) config.setOption(SMTConfig::o_minimal_unsat_cores, SMTOption(1), msg);
    CoreCheckingInterpret interp(config);
    interp.minimal = minimal;
    int const status = test::interpretScriptFile(interp, "core-check", in);
    std::cerr << "; cores checked: " << interp.answers << ", failed: " << interp.failures
              << ", assertions in cores: " << interp.coreSize << ", core seconds: " << interp.coreTime
              << ", check seconds: " << interp.checkTime - interp.coreTime << "\n";
    return interp.exitStatus(status);
}
