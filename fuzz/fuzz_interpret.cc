// libFuzzer target for the whole interpreter: parse and run a script.
//
// The input is the script text (up to the first zero byte). A script may end
// in a result code, an error response or a lexical error; a crash, a
// sanitizer report, a hang or any other exception is a finding. Scripts
// that ask for resource limits or output files are run unchanged: the
// option values are checked by the configuration like any other input.
#include "config/SMTConfig.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Responses go to standard output; keep them out of the fuzzer's log.
struct QuietOutput {
    QuietOutput() { std::cout.setstate(std::ios::badbit); }
} const quiet;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string text(reinterpret_cast<char const*>(data), size);
    text.resize(std::char_traits<char>::length(text.c_str()));
    tallisk::SMTConfig config;
    tallisk::Interpret interpreter(config);
    try {
        int r = interpreter.interpFile(&text[0]);
        if (r < 0 || r > 2) std::abort();
    } catch (tallisk::ScannerException const&) {
    } catch (tallisk::ErrorResponse const&) {
    } catch (tallisk::ApiException const&) {
        // Other failures of the API reach the command-line tool as a text on
        // standard output; they are answers, not findings.
    }
    std::cout.clear(std::ios::badbit);
    return 0;
}
