/*
 * Checks the two tables that link token values and reserved words: tokenToName gives the text of a
 * token, and a count in tokenNames tells whether a word is reserved. One test relies on a lookup
 * made during static initialisation, while the others pin values, texts and sizes. The numbers are
 * written out, so reordering the enumeration fails here even when the texts still match.
 */
#include "terms/Tokens.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tallisk {
namespace {

using namespace tokens;

// Read during this file's static initialisation: the tables must already exist.
bool const letReservedAtStartup = tokenNames.count("let") == 1;

// Tests the stored flag, because a lookup made here would run after main has started and pass
// whatever the initialisation order was.
TEST(TokenTables, BuiltBeforeOtherStaticInitialisers) { EXPECT_TRUE(letReservedAtStartup); }

TEST(TokenTables, EveryTokenText) {
    struct Case {
        token t;
        int value;
        char const* text;
    } const cases[] = {
        {t_none, 0, "none"},
        {t_as, 1, "as"},
        {t_decimal, 2, "decimal"},
        {t_numeral, 3, "numeral"},
        {t_par, 4, "par"},
        {t_string, 5, "string"},
        {t_exists, 6, "exists"},
        {t_forall, 7, "forall"},
        {t_assert, 8, "assert"},
        {t_check_sat, 9, "check-sat"},
        {t_declare_sort, 10, "declare-sort"},
        {t_define_sort, 11, "define-sort"},
        {t_declare_fun, 12, "declare-fun"},
        {t_declare_const, 13, "declare-const"},
        {t_define_fun, 14, "define-fun"},
        {t_exit, 15, "exit"},
        {t_get_assertions, 16, "get-assertions"},
        {t_get_assignment, 17, "get-assignment"},
        {t_get_info, 18, "get-info"},
        {t_set_info, 19, "set-info"},
        {t_get_option, 20, "get-option"},
        {t_set_option, 21, "set-option"},
        {t_get_proof, 22, "get-proof"},
        {t_get_unsat_core, 23, "get-unsat-core"},
        {t_get_value, 24, "get-value"},
        {t_get_model, 25, "get-model"},
        {t_pop, 26, "pop"},
        {t_push, 27, "push"},
        {t_set_logic, 28, "set-logic"},
        {t_get_interpolants, 29, "get-interpolants"},
        {t_theory, 30, "theory"},
        {t_simplify, 31, "simplify"},
        {t_let, 32, "let"},
        {t_echo, 33, "echo"},
    };
    // With the size fixed at 34 and the cases covering 0 to 33, a token can be neither added nor
    // dropped unnoticed.
    ASSERT_EQ(tokenToName.size(), 34u);
    for (Case const& c : cases) {
        EXPECT_EQ(static_cast<int>(c.t), c.value);
        EXPECT_EQ(tokenToName.at(c.t), c.text);
        EXPECT_EQ(tokenNames.count(c.text), 1u) << c.text;
    }
    // The nearest values outside 0 to 33 on either side must throw, not yield a neighbouring text.
    EXPECT_THROW(tokenToName.at(static_cast<token>(34)), std::out_of_range);
    EXPECT_THROW(tokenToName.at(static_cast<token>(-1)), std::out_of_range);
}

TEST(TokenTables, ReservedWords) {
    // 34 token texts plus write-state, read-state and write-funs, which are reserved without
    // having a token.
    EXPECT_EQ(tokenNames.size(), 37u);
    struct Case {
        char const* word;
        bool reserved;
    } const cases[] = {
        {"let", true},        {"par", true},        {"as", true},
        {"none", true},       {"write-funs", true}, {"write-state", true},
        {"read-state", true}, {"check-sat", true},  {"true", false},
        {"false", false},     {"ite", false},       {"and", false},
        {"Let", false},       {"LET", false},       {"check_sat", false},
        {"", false},          {"let ", false},      {"get-interpolant", false},
    };
    // Matching is exact in case, hyphens and spaces; the quotes make "" and "let " readable in a
    // failure message.
    for (Case const& c : cases) EXPECT_EQ(tokenNames.count(c.word) == 1, c.reserved) << '"' << c.word << '"';
    // No token has the three extra words as its text.
    for (auto const& [t, text] : tokenToName) {
        EXPECT_NE(text, "write-state");
        EXPECT_NE(text, "read-state");
        EXPECT_NE(text, "write-funs");
    }
}

} // namespace
} // namespace tallisk
