// libFuzzer target for the SMT-LIB 2 scanner and parser.
//
// The first byte picks the input path (text or file stream) and the rest is
// the script. Every input must end in a result code or a ScannerException;
// anything else (a crash, a sanitizer report, another exception, a tree on
// a failed parse) is a finding.
#include "smtlib/Smt2newContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using tallisk::Smt2newContext;

namespace {

// Parser diagnostics go to standard output; keep them out of the fuzzer's log.
struct QuietOutput {
    QuietOutput() { std::cout.setstate(std::ios::badbit); }
} const quiet;

void check(Smt2newContext& ctx) {
    int r = -1;
    try {
        r = tlsk_yyparse(&ctx);
    } catch (tallisk::ScannerException const& e) {
        if (e.status() != 1 && e.status() != 2) std::abort();
        if (ctx.root != nullptr) std::abort();
        return;
    }
    if (r < 0 || r > 2) std::abort();
    if ((r == 0) != (ctx.root != nullptr)) std::abort();
    if (ctx.root != nullptr) {
        // Touch every node and text of the tree.
        std::ostringstream out;
        ctx.root->print(out, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0) return 0;
    bool fromFile = data[0] & 1;
    std::string text(reinterpret_cast<char const*>(data + 1), size - 1);
    if (fromFile) {
        FILE* f = fmemopen(text.empty() ? nullptr : &text[0], text.size(), "r");
        if (f == nullptr) return 0;
        {
            Smt2newContext ctx(f);
            check(ctx);
        }
        fclose(f);
    } else {
        // Text input stops at the first zero byte, as for any C string.
        Smt2newContext ctx(text.c_str());
        check(ctx);
    }
    return 0;
}
