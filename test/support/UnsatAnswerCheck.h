// The frame of the checker programs of the benchmark suites: an interpreter
// that checks what stands behind every unsat answer of check-sat, and the
// run of one script file through it.
//
// A checker answers on standard output as the tallisk command does. On
// standard error it writes one line "<what> <n> failed: ..." per failed
// check (n counts the unsat answers) and, at the end, one summary line
// beginning with "; " (the conventions of test/regress/benchsuite.py). Its
// exit status: 0 every check passed, 1 a check failed, 2 an error response
// or an internal failure.
#pragma once

#include "foundation/Exceptions.h"
#include "smtlib/Interpret.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace tallisk::test {

class UnsatAnswerChecker : public Interpret {
public:
    int answers = 0;        // unsat answers checked
    int failures = 0;       // failed checks
    double checkTime = 0.0; // seconds spent in checkUnsatAnswer

    sstat checkSat() override {
        sstat const r = Interpret::checkSat();
        if (r != s_False) return r;
        auto const start = std::chrono::steady_clock::now();
        answers++;
        checkUnsatAnswer();
        checkTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return r;
    }

    // The exit status of the checker after a run that ended with status.
    int exitStatus(int status) const { return failures > 0 ? 1 : status; }

protected:
    // what names the checked thing in the failure lines ("proof", "core").
    UnsatAnswerChecker(SMTConfig& config, char const* what) : Interpret(config), what(what) {}

    // Checks the unsat answer just given; every failed check goes to fail.
    virtual void checkUnsatAnswer() = 0;

    void fail(std::string const& why) {
        failures++;
        std::cerr << what << " " << answers << " failed: " << why << "\n";
    }

private:
    char const* what;
};

// The script file at path open for reading, or null once standard error
// says that program cannot open it.
inline FILE* openScriptFile(char const* program, char const* path) {
    FILE* in = std::fopen(path, "r");
    if (!in) std::cerr << program << ": cannot open " << path << "\n";
    return in;
}

// Runs the open script through interp and closes it: 0 when it ran to its
// end, 2 after a parse error, an error response (written to standard
// output, it ends the run) or an internal failure (said on standard error).
inline int interpretScriptFile(Interpret& interp, char const* program, FILE* in) {
    int status = 0;
    try {
        if (interp.interpFile(in) != 0) status = 2;
    } catch (ApiException const& e) {
        std::cout << e.what();
        status = 2;
    } catch (std::exception const& e) {
        std::cerr << program << ": internal error: " << e.what() << "\n";
        status = 2;
    }
    std::fclose(in);
    std::cout << std::flush;
    return status;
}

} // namespace tallisk::test
