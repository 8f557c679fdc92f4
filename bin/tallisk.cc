// tallisk: reads an SMT-LIB 2 script from the file named on the command line,
// or from standard input, and writes the responses on standard output.
//
// Exit status: 0 when the script ran to its end (or to exit), 1 after a
// syntax or lexical error or an error response (among them
// (error "out of memory")), 2 on an internal failure.
#include "config/SMTConfig.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"

#include <alloca.h>
#include <gmp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

namespace {

char const outOfMemoryResponse[] = "(error \"out of memory\")\n\n";

// Big numbers cannot report a failed allocation to their caller, so the
// command answers for them and ends.
[[noreturn]] void numbersOutOfMemory() {
    std::cout << std::flush;
    if (::write(1, outOfMemoryResponse, sizeof outOfMemoryResponse - 1) < 0) {
    }
    std::_Exit(1);
}

void* numberAlloc(std::size_t bytes) {
    void* p = std::malloc(bytes);
    if (p == nullptr) numbersOutOfMemory();
    return p;
}

void* numberRealloc(void* block, std::size_t, std::size_t bytes) {
    void* p = std::realloc(block, bytes);
    if (p == nullptr) numbersOutOfMemory();
    return p;
}

void numberFree(void* block, std::size_t) { std::free(block); }

// Under a memory cap the stack may not be able to grow once the heap has
// taken everything; a stack grown at the start stays.
void growStack() {
    rlimit lim{};
    std::size_t want = 256 * 1024;
    if (getrlimit(RLIMIT_STACK, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur / 4 < want)
        want = lim.rlim_cur / 4;
    volatile char* area = static_cast<volatile char*>(alloca(want));
    for (std::size_t i = 0; i < want; i += 1024) area[i] = 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tallisk;
    growStack();
    mp_set_memory_functions(numberAlloc, numberRealloc, numberFree);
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
            // A directory opens, but its first read fails inside the scanner,
            // which could only call that an internal failure.
            struct stat info {};
            if (::fstat(::fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
                std::fclose(in);
                std::cerr << "tallisk: cannot read " << argv[1] << ": " << std::strerror(EISDIR) << '\n';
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
        if (!std::cout) {
            // A response that could not be written is a lost answer.
            std::cerr << "tallisk: cannot write the responses to standard output\n";
            return 2;
        }
        return result == 0 ? 0 : 1;
    } catch (ScannerException const& e) {
        std::cout << std::flush;
        (e.status() == 1 ? std::cout : std::cerr) << e.what() << std::flush;
        return e.status();
    } catch (ApiException const& e) {
        std::cout << e.what() << std::flush;
        return 1;
    } catch (OutOfMemoryException const&) {
        // Not even the error response could be made.
        std::cout << outOfMemoryResponse << std::flush;
        return 1;
    } catch (std::bad_alloc const&) {
        std::cout << outOfMemoryResponse << std::flush;
        return 1;
    } catch (std::exception const& e) {
        std::cout << std::flush;
        std::cerr << "tallisk: internal error: " << e.what() << '\n';
        return 2;
    }
}
