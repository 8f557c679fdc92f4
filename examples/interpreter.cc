// SMT-LIB text run through the interpreter from a program: the responses go to
// standard output, so the program reads them from a string stream put in its
// place, and an error ends the script as an exception carrying the response.
#include <tallisk/tallisk.h>

#include <iostream>
#include <sstream>
#include <string>

using namespace tallisk;

namespace {

// Runs script through a fresh interpreter and returns what it wrote.
std::string run(std::string script) {
    SMTConfig config;
    Interpret interpreter(config);
    std::ostringstream responses;
    std::streambuf* saved = std::cout.rdbuf(responses.rdbuf());
    try {
        interpreter.interpFile(script.data());
    } catch (ApiException const& e) {
        responses << e.what(); // the (error "...") response
    }
    std::cout.rdbuf(saved);
    return responses.str();
}

} // namespace

int main() {
    std::string answer = run("(set-option :produce-models true)"
                             "(set-logic QF_LRA)"
                             "(declare-fun x () Real)"
                             "(declare-fun y () Real)"
                             "(assert (= (* 2 x) 3))"
                             "(assert (< y x))"
                             "(check-sat)"
                             "(get-value (x (- x 1)))");
    std::istringstream lines(answer);
    std::string check, values;
    std::getline(lines, check);
    std::getline(lines, values);
    std::cout << "check-sat answered " << check << '\n';
    std::cout << "get-value answered " << values << '\n';

    std::cout << run("(set-logic QF_UF)(assert x)");
    return 0;
}
