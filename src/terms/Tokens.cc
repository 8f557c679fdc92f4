/*
 * Fills both keyword tables from one compile-time list of token texts, so the two cannot disagree
 * about a spelling. The public references are bound to static storage that starts out without a
 * table in it. A counter shared by the initialisers of all including files decides which
 * constructor call builds the tables and which destructor call tears them down. Reading through
 * the references is valid only between those two calls.
 */
#include "terms/Tokens.h"

#include <new>

namespace tallisk {
namespace tokens {

namespace {

// Constant-initialised storage, so the references below are bound before any
// dynamic initialiser runs; the counted initialiser of the header constructs
// the tables in place.
union TokenNameStorage {
    char none;
    TokenNameTable table;
    constexpr TokenNameStorage() : none() {}
    // Must be written out, since the table member has a non-trivial destructor; it leaves the
    // table alone, which ~TokenTablesInit destroys explicitly.
    ~TokenNameStorage() {}
};

union ReservedWordStorage {
    char none;
    ReservedWordSet set;
    constexpr ReservedWordStorage() : none() {}
    ~ReservedWordStorage() {}
};

TokenNameStorage nameStorage;
ReservedWordStorage wordStorage;
int initCount = 0; // number of live initialisers

struct TokenText {
    token tok;
    char const* text;
};

constexpr TokenText texts[] = {
    {t_none, "none"},
    {t_as, "as"},
    {t_decimal, "decimal"},
    {t_numeral, "numeral"},
    {t_par, "par"},
    {t_string, "string"},
    {t_exists, "exists"},
    {t_forall, "forall"},
    {t_assert, "assert"},
    {t_check_sat, "check-sat"},
    {t_declare_sort, "declare-sort"},
    {t_define_sort, "define-sort"},
    {t_declare_fun, "declare-fun"},
    {t_declare_const, "declare-const"},
    {t_define_fun, "define-fun"},
    {t_exit, "exit"},
    {t_get_assertions, "get-assertions"},
    {t_get_assignment, "get-assignment"},
    {t_get_info, "get-info"},
    {t_set_info, "set-info"},
    {t_get_option, "get-option"},
    {t_set_option, "set-option"},
    {t_get_proof, "get-proof"},
    {t_get_unsat_core, "get-unsat-core"},
    {t_get_value, "get-value"},
    {t_get_model, "get-model"},
    {t_pop, "pop"},
    {t_push, "push"},
    {t_set_logic, "set-logic"},
    {t_get_interpolants, "get-interpolants"},
    {t_theory, "theory"},
    {t_simplify, "simplify"},
    {t_let, "let"},
    {t_echo, "echo"},
};
static_assert(sizeof(texts) / sizeof(texts[0]) == numTokens, "token without a text");

// Together with the length check above, this proves that each value 0 to 33 has exactly one entry,
// for example texts[9] holds t_check_sat. A repeated token would otherwise be dropped silently by
// emplace.
constexpr bool textsInTokenOrder() {
    for (int i = 0; i < numTokens; i++)
        if (texts[i].tok != i) return false;
    return true;
}
static_assert(textsInTokenOrder(), "token texts out of order");

// Reserved words that no token has as its text.
constexpr char const* extraReserved[] = {"write-state", "read-state", "write-funs"};

} // namespace

TokenNameTable const& tokenToName = nameStorage.table;
ReservedWordSet const& tokenNames = wordStorage.set;

namespace detail {

TokenTablesInit::TokenTablesInit() {
    // With three including files the count goes 0 to 3 and only the first call builds; the
    // destructors bring it back to 0 and only the last destroys.
    if (initCount++ != 0) return;
    TokenNameTable* names = new (&nameStorage.table) TokenNameTable();
    ReservedWordSet* words = new (&wordStorage.set) ReservedWordSet();
    for (TokenText const& t : texts) {
        names->emplace(t.tok, t.text);
        words->emplace(t.text);
    }
    for (char const* w : extraReserved) words->emplace(w);
}

TokenTablesInit::~TokenTablesInit() {
    if (--initCount != 0) return;
    wordStorage.set.~ReservedWordSet();
    nameStorage.table.~TokenNameTable();
}

} // namespace detail

} // namespace tokens
} // namespace tallisk
