/* Scanner for SMT-LIB 2 scripts: reentrant, one token per call of
 * tlsk_yylex. Reserved words come back with their command code, every other
 * token with a value as a copy of its text made by ASTNode::newText (the node
 * that takes it is made in front of it; one never taken is released with
 * ASTNode::freeText). Lexical errors and scanner failures never end the process:
 * they are recorded in the parser context and reported to the parser as the
 * error token, and tlsk_yyparse raises them once the parser has released its
 * partial results. So is exhausted memory, which every allocation of the
 * scanner reports as std::bad_alloc. */

%option reentrant bison-bridge bison-locations
%option prefix="tlsk_yy"
%option extra-type="tallisk::Smt2newContext*"
%option stack yylineno noyywrap nounput noinput noyy_top_state nodefault never-interactive
%option noyyalloc noyyrealloc noyyfree
%option warn
/* Uncompressed tables, one lookup per character; over all 256 byte values,
 * so bytes past ASCII are lexical errors as before. */
%option full 8bit

%top{
#include "smtlib/Smt2newContext.h"
}

%{
#include "smt2newparser.hh"
#include "smtlib/ASTNode.h"
#include "smtlib/CommandCodes.h"
#include "terms/Tokens.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

// The parser's value and location types under the names flex expects.
#define YYSTYPE TLSK_YYSTYPE
#define YYLTYPE TLSK_YYLTYPE

namespace {

// A failure inside flex's own code (read error, memory exhaustion).
struct ScannerFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A token's text, placed where the node that takes it will be made.
char* copyText(char const* text, std::size_t length) { return tallisk::ASTNode::newText(text, length); }

// Records the lexical error for tlsk_yyparse and gives the parser the error
// token, which makes it stop without a message of its own.
int lexicalError(tallisk::Smt2newContext* ctx, std::string msg) {
    ctx->scanError = std::move(msg);
    ctx->scanErrorStatus = 1;
    return TLSK_YYerror;
}

std::string nearText(int line, char const* text) {
    return "Syntax error at line " + std::to_string(line) + " near " + text;
}

} // namespace

#define YY_FATAL_ERROR(msg) throw ScannerFailure(msg)

// Each refill of a file buffer reads as much as the buffer has room for. A
// token longer than the buffer is moved to the front and rescanned at every
// refill; with reads of a fixed block size that is quadratic in the token's
// length, while filling the buffer (which doubles for a long token) keeps it
// linear.
#define YY_READ_BUF_SIZE INT_MAX

// Streams are read through stdio (the fast tables would read the descriptor
// beneath it, which loses what the stream has buffered and fails on streams
// without one). A read interrupted by a signal is tried again.
#define YY_INPUT(buf, result, max_size)                                                         \
    errno = 0;                                                                                  \
    while ((result = static_cast<int>(fread(buf, 1, static_cast<yy_size_t>(max_size), yyin))) == 0 \
           && ferror(yyin)) {                                                                  \
        if (errno != EINTR) {                                                                  \
            YY_FATAL_ERROR("input in flex scanner failed");                                    \
            break;                                                                             \
        }                                                                                      \
        errno = 0;                                                                             \
        clearerr(yyin);                                                                        \
    }

// The token is returned with the line it ends on.
#define YY_USER_ACTION yylloc->first_line = yylineno;

// The rules are run by tlsk_yylex below, which turns failures into an error
// token.
#define YY_DECL static int tlsk_yylex_run(YYSTYPE* yylval_param, YYLTYPE* yylloc_param, yyscan_t yyscanner)
YY_DECL;

#define CTX (yyextra)
#define RETURN_TEXT(tk) do { yylval->str = copyText(yytext, static_cast<std::size_t>(yyleng)); return tk; } while (0)
#define RETURN_CODE(tk, code) do { yylval->tok = code; return tk; } while (0)
%}

%x STR
%x PIPE

SYMCHAR     [a-zA-Z~!@$%^&*_\-+=<>.?/']
KEYCHAR     [a-zA-Z0-9~!@$%^&*_\-+=<>.?/]

%%

;[^\n]*                         /* comment; the newline is whitespace */
[ \t\n]+                        /* whitespace */

"!"                             { return '!'; }
"_"                             { return '_'; }

"as"                            { RETURN_CODE(TK_AS, tallisk::tokens::t_as); }
"DECIMAL"                       { RETURN_CODE(TK_DECIMAL, tallisk::tokens::t_decimal); }
"exists"                        { RETURN_CODE(TK_EXISTS, tallisk::tokens::t_exists); }
"forall"                        { RETURN_CODE(TK_FORALL, tallisk::tokens::t_forall); }
"let"                           { RETURN_CODE(TK_LET, tallisk::tokens::t_let); }
"NUMERAL"                       { RETURN_CODE(TK_NUMERAL, tallisk::tokens::t_numeral); }
"par"                           { RETURN_CODE(TK_PAR, tallisk::tokens::t_par); }
"STRING"                        { RETURN_CODE(TK_STRING, tallisk::tokens::t_string); }
"assert"                        { RETURN_CODE(TK_ASSERT, tallisk::tokens::t_assert); }
"check-sat"                     { RETURN_CODE(TK_CHECKSAT, tallisk::tokens::t_check_sat); }
"check-sat-assuming"            { RETURN_CODE(TK_CHECKSATASSUMING, tallisk::commands::t_check_sat_assuming); }
"declare-sort"                  { RETURN_CODE(TK_DECLARESORT, tallisk::tokens::t_declare_sort); }
"declare-fun"                   { RETURN_CODE(TK_DECLAREFUN, tallisk::tokens::t_declare_fun); }
"declare-const"                 { RETURN_CODE(TK_DECLARECONST, tallisk::tokens::t_declare_const); }
"define-sort"                   { RETURN_CODE(TK_DEFINESORT, tallisk::tokens::t_define_sort); }
"define-fun"                    { RETURN_CODE(TK_DEFINEFUN, tallisk::tokens::t_define_fun); }
"exit"                          { RETURN_CODE(TK_EXIT, tallisk::tokens::t_exit); }
"get-assertions"                { RETURN_CODE(TK_GETASSERTIONS, tallisk::tokens::t_get_assertions); }
"get-assignment"                { RETURN_CODE(TK_GETASSIGNMENT, tallisk::tokens::t_get_assignment); }
"get-info"                      { RETURN_CODE(TK_GETINFO, tallisk::tokens::t_get_info); }
"get-option"                    { RETURN_CODE(TK_GETOPTION, tallisk::tokens::t_get_option); }
"get-proof"                     { RETURN_CODE(TK_GETPROOF, tallisk::tokens::t_get_proof); }
"get-unsat-core"                { RETURN_CODE(TK_GETUNSATCORE, tallisk::tokens::t_get_unsat_core); }
"get-unsat-assumptions"         { RETURN_CODE(TK_GETUNSATASSUMPTIONS, tallisk::commands::t_get_unsat_assumptions); }
"get-value"                     { RETURN_CODE(TK_GETVALUE, tallisk::tokens::t_get_value); }
"get-model"                     { RETURN_CODE(TK_GETMODEL, tallisk::tokens::t_get_model); }
"pop"                           { RETURN_CODE(TK_POP, tallisk::tokens::t_pop); }
"push"                          { RETURN_CODE(TK_PUSH, tallisk::tokens::t_push); }
"set-logic"                     { RETURN_CODE(TK_SETLOGIC, tallisk::tokens::t_set_logic); }
"set-info"                      { RETURN_CODE(TK_SETINFO, tallisk::tokens::t_set_info); }
"set-option"                    { RETURN_CODE(TK_SETOPTION, tallisk::tokens::t_set_option); }
"theory"                        { RETURN_CODE(TK_THEORY, tallisk::tokens::t_theory); }
"get-interpolants"              { RETURN_CODE(TK_GETITPS, tallisk::tokens::t_get_interpolants); }
"simplify"                      { RETURN_CODE(TK_SIMPLIFY, tallisk::tokens::t_simplify); }
"echo"                          { RETURN_CODE(TK_ECHO, tallisk::tokens::t_echo); }

":sorts"                        { RETURN_TEXT(KW_SORTS); }
":funs"                         { RETURN_TEXT(KW_FUNS); }
":sorts-description"            { RETURN_TEXT(KW_SORTSDESCRIPTION); }
":funs-description"             { RETURN_TEXT(KW_FUNSDESCRIPTION); }
":definition"                   { RETURN_TEXT(KW_DEFINITION); }
":notes"                        { RETURN_TEXT(KW_NOTES); }
":theories"                     { RETURN_TEXT(KW_THEORIES); }
":extensions"                   { RETURN_TEXT(KW_EXTENSIONS); }
":values"                       { RETURN_TEXT(KW_VALUES); }
":print-success"                { RETURN_TEXT(KW_PRINTSUCCESS); }
":expand-definitions"           { RETURN_TEXT(KW_EXPANDDEFINITIONS); }
":interactive-mode"             { RETURN_TEXT(KW_INTERACTIVEMODE); }
":produce-proofs"               { RETURN_TEXT(KW_PRODUCEPROOFS); }
":produce-unsat-cores"          { RETURN_TEXT(KW_PRODUCEUNSATCORES); }
":minimal-unsat-cores"          { RETURN_TEXT(KW_MINIMALUNSATCORES); }
":print-cores-full"             { RETURN_TEXT(KW_PRINTCORESFULL); }
":produce-models"               { RETURN_TEXT(KW_PRODUCEMODELS); }
":produce-assignments"          { RETURN_TEXT(KW_PRODUCEASSIGNMENTS); }
":regular-output-channel"       { RETURN_TEXT(KW_REGULAROUTPUTCHANNEL); }
":diagnostic-output-channel"    { RETURN_TEXT(KW_DIAGNOSTICOUTPUTCHANNEL); }
":random-seed"                  { RETURN_TEXT(KW_RANDOMSEED); }
":verbosity"                    { RETURN_TEXT(KW_VERBOSITY); }
":error-behavior"               { RETURN_TEXT(KW_ERRORBEHAVIOR); }
":name"                         { RETURN_TEXT(KW_NAME); }
":named"                        { RETURN_TEXT(KW_NAMED); }
":authors"                      { RETURN_TEXT(KW_AUTHORS); }
":version"                      { RETURN_TEXT(KW_VERSION); }
":status"                       { RETURN_TEXT(KW_STATUS); }
":reason-unknown"               { RETURN_TEXT(KW_REASONUNKNOWN); }
":all-statistics"               { RETURN_TEXT(KW_ALLSTATISTICS); }

    /* Digits with leading zeros are one numeral: split after the first zero, */
    /* 012 would read as the two numerals 0 and 12. */
0[0-9]*|-?[1-9][0-9]*           { RETURN_TEXT(TK_NUM); }
-?[0-9]+\.[0-9]+                { RETURN_TEXT(TK_DEC); }
#x[0-9a-fA-F]+                  { RETURN_TEXT(TK_HEX); }
#b[01]+                         { RETURN_TEXT(TK_BIN); }
{SYMCHAR}({SYMCHAR}|[0-9])*     { RETURN_TEXT(TK_SYM); }
:{KEYCHAR}+                     { RETURN_TEXT(TK_KEY); }

"("                             { return '('; }
")"                             { return ')'; }

\"                              { yy_push_state(STR, yyscanner); }
\|                              { yy_push_state(PIPE, yyscanner); }

.                               { return lexicalError(CTX, nearText(yylineno, yytext) + "\n"); }

<STR>{
\\\"                            { CTX->insertBuf('"'); }
\\\\                            { CTX->insertBuf('\\'); }
  /* Any other backslash is kept as it stands, so no character is lost. */
\\                              { CTX->insertBuf('\\'); }
[^"\\]                          { CTX->insertBuf(yytext[0]); }
\"                              {
                                    yylval->str = copyText(CTX->getBuf(), static_cast<std::size_t>(CTX->buffer_len));
                                    CTX->clearBuf();
                                    yy_pop_state(yyscanner);
                                    return TK_STR;
                                }
}

<PIPE>{
[^|\\]                          { CTX->insertBuf(yytext[0]); }
\|                              {
                                    yylval->str = copyText(CTX->getBuf(), static_cast<std::size_t>(CTX->buffer_len));
                                    CTX->clearBuf();
                                    yy_pop_state(yyscanner);
                                    return TK_QSYM;
                                }
\\                              {
                                    return lexicalError(CTX, nearText(yylineno, yytext)
                                                                 + ", \\ not allowed inside | ... |\n");
                                }
}

<*><<EOF>>                      { yylloc->first_line = yylineno; return 0; }

%%

static_assert(TK_AS == 258 && TK_ECHO == 293 && TK_NUM == 294 && TK_BIN == 301, "token numbers");
static_assert(KW_SORTS == 302 && KW_ALLSTATISTICS == 331, "keyword token numbers");
static_assert(TK_CHECKSATASSUMING == 332 && TK_GETUNSATASSUMPTIONS == 333, "later command token numbers");

// The entry the parser calls. Failures of the scanner's own machinery are
// recorded like lexical errors, with their own exit status.
int tlsk_yylex(YYSTYPE* lval, YYLTYPE* lloc, yyscan_t scanner) {
    tallisk::Smt2newContext* ctx = tlsk_yyget_extra(scanner);
    try {
        return tlsk_yylex_run(lval, lloc, scanner);
    } catch (tallisk::ScannerException const& e) {
        ctx->scanError = e.what();
        ctx->scanErrorStatus = e.status();
    } catch (std::bad_alloc const&) {
        ctx->outOfMemory = true;
    } catch (ScannerFailure const& e) {
        ctx->scanError = std::string("Scanner: ") + e.what() + "\n";
        ctx->scanErrorStatus = 2;
    }
    return TLSK_YYerror;
}

// The scanner's allocations: a failure is std::bad_alloc, so flex's own
// code never sees a null block.
void* tlsk_yyalloc(yy_size_t bytes, yyscan_t) {
    void* p = std::malloc(bytes);
    if (p == nullptr && bytes != 0) throw std::bad_alloc();
    return p;
}

void* tlsk_yyrealloc(void* block, yy_size_t bytes, yyscan_t) {
    void* p = std::realloc(block, bytes);
    if (p == nullptr && bytes != 0) throw std::bad_alloc();
    return p;
}

void tlsk_yyfree(void* block, yyscan_t) { std::free(block); }

namespace tallisk {

int Smt2newContext::init_scanner() {
    destroy_scanner();
    if (is == nullptr && s == nullptr) return -1;
    yyscan_t sc = nullptr;
    if (tlsk_yylex_init_extra(this, &sc) != 0) throw ScannerException("Scanner: cannot create the scanner\n", 2);
    try {
        if (is != nullptr) {
            tlsk_yyset_in(is, sc);
        } else {
            size_t len = std::strlen(s);
            // flex measures its buffers in int, with two bytes of end marks.
            if (len > static_cast<size_t>(INT32_MAX) - 2) throw ScannerFailure("input text too long");
            tlsk_yy_scan_bytes(s, static_cast<int>(len), sc);
            // A scan buffer does not set its line number; a stream's buffer,
            // made on the first read, starts at line 1.
            tlsk_yyset_lineno(1, sc);
        }
    } catch (ScannerFailure const& e) {
        tlsk_yylex_destroy(sc);
        throw ScannerException(std::string("Scanner: ") + e.what() + "\n", 2);
    } catch (...) {
        tlsk_yylex_destroy(sc);
        throw;
    }
    scanner = sc;
    return 0;
}

void Smt2newContext::destroy_scanner() {
    if (scanner == nullptr) return;
    tlsk_yylex_destroy(scanner);
    scanner = nullptr;
}

} // namespace tallisk
