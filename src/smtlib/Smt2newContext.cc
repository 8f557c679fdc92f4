/*
 * Manages the memory of one parse: the constructors allocate a one-byte literal buffer before
 * setting up the scanner, insertBuf grows it on demand, and the destructor frees it last.
 */
#include "smtlib/Smt2newContext.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace tallisk {

ScannerException::ScannerException(std::string const& msg, int status) : ApiException(msg), exitStatus(status) {}
ScannerException::~ScannerException() = default;

namespace {
char* newBuffer() {
    char* b = static_cast<char*>(std::malloc(1));
    if (b == nullptr) throw std::bad_alloc();
    return b;
}
} // namespace

Smt2newContext::Smt2newContext(FILE* in, bool interactive)
    : buffer(newBuffer()), buffer_len(0), buffer_cap(1), root(nullptr), scanner(nullptr), result(0), is(in), s(nullptr),
      interactive(interactive), scanErrorStatus(0) {
    // A constructor that throws gets no destructor call, so the buffer must be freed here.
    try {
        init_scanner();
    } catch (...) {
        std::free(buffer);
        throw;
    }
}

Smt2newContext::Smt2newContext(char const* text, bool interactive)
    : buffer(newBuffer()), buffer_len(0), buffer_cap(1), root(nullptr), scanner(nullptr), result(0), is(nullptr),
      s(text), interactive(interactive), scanErrorStatus(0) {
    try {
        init_scanner();
    } catch (...) {
        std::free(buffer);
        throw;
    }
}

Smt2newContext::~Smt2newContext() {
    destroy_scanner();
    delete root;
    std::free(buffer);
}

void Smt2newContext::insertBuf(char c) {
    if (buffer_len == buffer_cap) {
        // Doubling stops at the int range: a literal that would need more is
        // refused rather than overflowing the capacity.
        if (buffer_cap == INT_MAX) throw ScannerException("Scanner: literal too long\n", 2);
        // With a 32-bit int, capacities run 1, 2, 4 up to 2^30, then INT_MAX.
        int cap = buffer_cap > INT_MAX / 2 ? INT_MAX : 2 * buffer_cap;
        char* b = static_cast<char*>(std::realloc(buffer, static_cast<size_t>(cap)));
        // A failed realloc leaves the old block valid and still owned by buffer.
        if (b == nullptr) throw std::bad_alloc();
        buffer = b;
        buffer_cap = cap;
    }
    buffer[buffer_len++] = c;
}

char const* Smt2newContext::getBuf() {
    // The zero takes a slot but is not counted: after "ab" buffer_len stays 2, and the next
    // insertBuf overwrites the zero or moves the block, ending the returned pointer's use.
    insertBuf('\0');
    buffer_len--;
    return buffer;
}

} // namespace tallisk
