// tallisk: reads an SMT-LIB 2 script from the file named on the command line,
// or from standard input, and writes the responses on standard output.
//
// Exit status: 0 when the script ran to its end (or to exit), 1 after a
// syntax or lexical error or an error response, 2 on an internal failure.
#include "config/SMTConfig.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    using namespace tallisk;
    SMTConfig::parseCMDLine(argc, argv); // returns only for at most one argument
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        SMTConfig::printHelp();
        return 0;
    }
    SMTConfig config;
    Interpret interpreter(config);
    try {
        int result = 0;
        if (argc > 1) {
            FILE* in = std::fopen(argv[1], "r");
            if (!in) {
                std::cerr << "tallisk: cannot open " << argv[1] << ": " << std::strerror(errno) << '\n';
                return 1;
            }
            try {
                result = interpreter.interpFile(in);
            } catch (...) {
                std::fclose(in);
                throw;
            }
            std::fclose(in);
        } else {
            result = interpreter.interpPipe();
        }
        std::cout << std::flush;
        return result == 0 ? 0 : 1;
    } catch (ScannerException const& e) {
        std::cout << std::flush;
        (e.status() == 1 ? std::cout : std::cerr) << e.what() << std::flush;
        return e.status();
    } catch (ApiException const& e) {
        std::cout << e.what() << std::flush;
        return 1;
    } catch (std::exception const& e) {
        std::cout << std::flush;
        std::cerr << "tallisk: internal error: " << e.what() << '\n';
        return 2;
    }
}
