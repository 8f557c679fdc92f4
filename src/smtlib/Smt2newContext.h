// Smt2newContext: the state of one parse of an SMT-LIB 2 script, and the
// parser entry point tlsk_yyparse.
//
// A context reads either an open file stream or a zero-terminated text (the
// text is copied when the scanner is set up, so the caller's text need not
// outlive the constructor). tlsk_yyparse reads the whole input and, on
// success, leaves the syntax tree in root: a type CommandList node whose
// children are the command nodes in input order. The context owns the tree
// until someone takes it (sets root to null) and destroys what is left of it
// in its destructor.
//
// The literal buffer collects the characters of the string literal or quoted
// symbol being scanned; buffer_len < buffer_cap holds whenever the buffer is
// terminated.
//
// Typical use:
//     Smt2newContext ctx(text);            // or Smt2newContext ctx(file);
//     int r = tlsk_yyparse(&ctx);          // 0, 1 or 2; may throw ScannerException
//     if (r == 0) { run(ctx.root); }       // ctx destroys the tree afterwards
#pragma once

#include "foundation/Exceptions.h"
#include "smtlib/ASTNode.h"

#include <cstdio>
#include <string>

namespace tallisk {

// A lexical error or a failure of the scanner itself. The parse has been
// abandoned and every partial result released when this is thrown.
// what() is the whole diagnostic, trailing newline included, e.g.
// "Syntax error at line 1 near #\n". status() is the exit status a
// command-line tool reports: 1 for a lexical error (the text belongs on
// standard output), 2 for an internal failure of the scanner (read error,
// memory exhaustion, literal too long; the text belongs on standard error).
class ScannerException : public ApiException {
public:
    ScannerException(std::string const& msg, int status);
    ~ScannerException() override;
    int status() const { return exitStatus; }

private:
    int exitStatus;
};

class Smt2newContext {
public:
    char* buffer;     // literal characters collected so far (heap, malloc'ed)
    int buffer_len;   // characters in buffer
    int buffer_cap;   // allocated size of buffer
    ASTNode* root;    // the parsed script; null until a parse succeeds
    void* scanner;    // the scanner's state, null when there is none
    int result;       // unused
    FILE* is;         // input stream, or null
    char const* s;    // input text, or null
    bool interactive; // true for text input: selects the wording of parse errors

    // Over an open stream (not interactive by default; the stream is not
    // closed). Sets up the scanner; a null stream leaves it without one.
    explicit Smt2newContext(FILE* in, bool interactive = false);
    // Over a zero-terminated text (interactive by default), copied at once.
    // A null text leaves the context without a scanner. Throws
    // ScannerException (status 2) when the text is too long for the scanner.
    explicit Smt2newContext(char const* text, bool interactive = true);
    // Destroys the scanner, then the tree still under root, then the buffer.
    ~Smt2newContext();
    Smt2newContext(Smt2newContext const&) = delete;
    Smt2newContext& operator=(Smt2newContext const&) = delete;

    // Creates the scanner over the stream, or else over a copy of the text;
    // an existing scanner is destroyed first. Returns 0, or -1 when there is
    // neither a stream nor a text (then nothing is created).
    int init_scanner();
    // Destroys the scanner, if any.
    void destroy_scanner();

    // Literal buffer: append one character, terminate and read, empty.
    // insertBuf throws ScannerException (status 2) past the int size limit.
    void insertBuf(char c);
    char const* getBuf();
    void clearBuf() { buffer_len = 0; }

    // Set by the scanner when it meets a lexical error or fails; the parser
    // then stops and tlsk_yyparse throws it as ScannerException.
    std::string scanError; // diagnostic text, empty while there is none
    int scanErrorStatus;   // 1 lexical error, 2 internal failure, 0 none
    // Set when the scanner or the parser's stack could not get memory; the
    // parser then stops and tlsk_yyparse throws std::bad_alloc.
    bool outOfMemory = false;
};

} // namespace tallisk

// Parses the whole input of the context. A tree left under root by an
// earlier parse is destroyed first; a failed parse leaves root null.
// 0: complete script, root set. 1: syntax error, or a Boolean option value
// other than true/false (the message is already on standard output). 2: the
// parser's stack limit was reached ("memory exhausted" on standard output).
// Throws ScannerException on a lexical error or a scanner failure,
// std::bad_alloc when memory runs out (the partial results are released when
// the scanner or the parser's stack ran out, not when a tree node could not
// be made), and ApiException when the context has no scanner (no input).
int tlsk_yyparse(tallisk::Smt2newContext* context);
