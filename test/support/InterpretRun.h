// Runs SMT-LIB scripts through an Interpret for tests: captures standard
// output, turns an error response into its text, and checks that every
// satisfiable answer left standing comes with a model of the assertions.
#pragma once

#include "config/SMTConfig.h"
#include "foundation/Exceptions.h"
#include "smtlib/Interpret.h"
#include "support/ModelCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallisk::test {

struct ScriptOutcome {
    std::string out;   // standard output
    std::string error; // what() of the error response, empty when none
    int result = -1;   // interpFile's result, -1 when it threw
};

// When the last answer is sat and models are on, the model must satisfy the
// assertions.
inline void expectModelOfLastAnswer(Interpret& interp, SMTConfig const& config) {
    bool const models = config.getIntOption(SMTConfig::o_produce_models, 1) != 0;
    if (models && interp.hasMainSolver() && interp.getMainSolver().getStatus() == s_True) {
        EXPECT_TRUE(modelSatisfiesAssertions(interp.getMainSolver()));
    }
}

// Runs script on interp without looking at the model.
inline ScriptOutcome interpretScript(Interpret& interp, std::string const& script) {
    std::vector<char> text(script.begin(), script.end());
    text.push_back('\0');
    ScriptOutcome o;
    ::testing::internal::CaptureStdout();
    try {
        o.result = interp.interpFile(text.data());
    } catch (ApiException const& e) {
        o.error = e.what();
    }
    o.out = ::testing::internal::GetCapturedStdout();
    return o;
}

// Runs script on interp; when the last answer is sat and models are on, the
// model must satisfy the assertions.
inline ScriptOutcome runScriptOn(Interpret& interp, SMTConfig const& config, std::string const& script) {
    ScriptOutcome o = interpretScript(interp, script);
    expectModelOfLastAnswer(interp, config);
    return o;
}

// The same on a fresh interpreter with the default configuration.
inline ScriptOutcome runScript(std::string const& script) {
    SMTConfig config;
    Interpret interp(config);
    return runScriptOn(interp, config, script);
}

} // namespace tallisk::test
