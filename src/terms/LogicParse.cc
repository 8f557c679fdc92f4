// Logic::parseFormula: formulas from SMT-LIB text through the interpreter.
#include "config/SMTConfig.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"
#include "terms/Logic.h"

#include <vector>

namespace tallisk {

PTRef Logic::parseFormula(std::string text) {
    SMTConfig config;
    Interpret interpreter(config, *this);
    // The text is data, not a script: anything but declarations, define-fun
    // and assert is refused before a command runs.
    interpreter.setFormulaOnly(true);
    interpreter.createMainSolver(getName().c_str());
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    int result;
    try {
        result = interpreter.interpFile(buffer.data());
    } catch (ScannerException const&) {
        result = 1; // a lexical error is a failure to parse as well
    }
    if (result != 0) throw ApiException("Failed to parse input formula");
    return interpreter.getParsedFormula();
}

} // namespace tallisk
