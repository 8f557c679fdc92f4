// Prints a digest of everything a script leaves in its logic: every term in
// id order (handle, symbol, argument handles), every symbol (name, header,
// sorts), the value of every numeral, and the responses written on standard
// output. Two builds that read a script into the same terms in the same
// order print the same line, so a change to the term constructors can be
// checked to keep the numbering (which fixes argument orders and printed
// output) on any set of scripts.
//
// Usage: bench_TermDigest [--parse-only] [--dump OUT] FILE...
//   --parse-only answers every check-sat with unknown without solving, so
//   that large benchmark files cost their reading alone.
//   --dump writes one line per term (id, handle, symbol name, argument
//   count, a hash of the arguments) to OUT, to find the first term at which
//   two builds part.
// Output, one line per file: digest (16 hex digits), number of terms, number
// of symbols, exit code of the interpreter, file name.
#include "arith/ArithLogic.h"
#include "config/SMTConfig.h"
#include "smtlib/Interpret.h"
#include "smtlib/Smt2newContext.h"
#include "terms/Logic.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace tallisk;

struct Digest {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    void byte(uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    }
    void word(uint32_t w) {
        for (int i = 0; i < 4; i++) byte(static_cast<uint8_t>(w >> (8 * i)));
    }
    void text(std::string const& s) {
        word(static_cast<uint32_t>(s.size()));
        for (char c : s) byte(static_cast<uint8_t>(c));
    }
};

class ParseOnlyInterpret : public Interpret {
    bool parseOnly;

public:
    ParseOnlyInterpret(SMTConfig& config, bool parseOnly) : Interpret(config), parseOnly(parseOnly) {}
    sstat checkSat() override {
        if (!parseOnly) return Interpret::checkSat();
        notify_formatted(false, "unknown");
        return s_Undef;
    }
};

void digestLogic(Logic const& logic, Digest& d, int& terms, int& symbols, FILE* dump) {
    ArithLogic const* arith = dynamic_cast<ArithLogic const*>(&logic);
    SymStore const& syms = logic.getSymStore();
    symbols = syms.getSymbols().size();
    for (SymRef s : syms.getSymbols()) {
        Symbol const& sym = logic.getSym(s);
        d.word(s.x);
        d.word(sym.getId());
        d.text(logic.getSymName(s));
        d.word(sym.rsort().x);
        d.word(static_cast<uint32_t>(sym.nargs()));
        for (int i = 0; i < sym.nargs(); i++) d.word(sym[i].x);
        d.word(sym.isInterpreted() ? 1 : 0);
        d.word(logic.isConstant(s) ? 1 : 0);
    }
    PtStore const& store = logic.getTermStore();
    terms = store.getNumberOfTerms();
    for (int i = 0; i < terms; i++) {
        PTRef const t = store.getTermFromId(static_cast<uint32_t>(i));
        Pterm const& p = logic.getPterm(t);
        d.word(t.x);
        d.word(p.symb().x);
        d.word(static_cast<uint32_t>(p.size()));
        for (PTRef a : p) d.word(a.x);
        if (arith != nullptr && arith->isNumConst(t)) d.text(arith->getNumConst(t).get_str());
        if (dump != nullptr) {
            Digest a;
            for (PTRef x : p) a.word(x.x);
            std::fprintf(dump, "%d %u %s %d %016llx\n", i, t.x, logic.getSymName(p.symb()), p.size(),
                         static_cast<unsigned long long>(a.h));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    bool parseOnly = false;
    FILE* dump = nullptr;
    int first = 1;
    for (; first < argc; first++) {
        if (std::strcmp(argv[first], "--parse-only") == 0) {
            parseOnly = true;
        } else if (std::strcmp(argv[first], "--dump") == 0 && first + 1 < argc) {
            dump = std::fopen(argv[++first], "w");
            if (dump == nullptr) {
                std::fprintf(stderr, "cannot write %s\n", argv[first]);
                return 2;
            }
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--parse-only] [--dump OUT] FILE...\n", argv[0]);
        return 2;
    }
    for (int f = first; f < argc; f++) {
        Digest d;
        int terms = 0, symbols = 0, rc = 0;
        std::ostringstream out;
        std::streambuf* const saved = std::cout.rdbuf(out.rdbuf());
        {
            SMTConfig config;
            ParseOnlyInterpret interp(config, parseOnly);
            FILE* in = std::fopen(argv[f], "r");
            if (in == nullptr) {
                std::cout.rdbuf(saved);
                std::fprintf(stderr, "cannot open %s\n", argv[f]);
                return 2;
            }
            try {
                rc = interp.interpFile(in);
            } catch (std::exception const& e) {
                out << "exception: " << e.what() << '\n';
                rc = -1;
            }
            std::fclose(in);
            std::cout.flush();
            if (interp.hasLogic()) digestLogic(interp.getLogic(), d, terms, symbols, dump);
        }
        std::cout.rdbuf(saved);
        d.text(out.str());
        std::printf("%016llx %d %d %d %s\n", static_cast<unsigned long long>(d.h), terms, symbols, rc, argv[f]);
        std::fflush(stdout);
    }
    if (dump != nullptr) std::fclose(dump);
    return 0;
}
