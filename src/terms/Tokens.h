// The SMT-LIB 2 keyword tables: the text of each command token of the front
// end (tokenToName) and the reserved words that a symbol name must not spell
// unquoted (tokenNames: the 34 token texts and "write-state", "read-state",
// "write-funs").
//
// Both are process-wide constants, built during static initialisation by the
// first object file whose initialiser runs (every file that includes this
// header carries a counted initialiser) and destroyed at exit.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tallisk {
namespace tokens {

enum token : int32_t {
    t_none = 0,
    t_as = 1,
    t_decimal = 2,
    t_numeral = 3,
    t_par = 4,
    t_string = 5,
    t_exists = 6,
    t_forall = 7,
    t_assert = 8,
    t_check_sat = 9,
    t_declare_sort = 10,
    t_define_sort = 11,
    t_declare_fun = 12,
    t_declare_const = 13,
    t_define_fun = 14,
    t_exit = 15,
    t_get_assertions = 16,
    t_get_assignment = 17,
    t_get_info = 18,
    t_set_info = 19,
    t_get_option = 20,
    t_set_option = 21,
    t_get_proof = 22,
    t_get_unsat_core = 23,
    t_get_value = 24,
    t_get_model = 25,
    t_pop = 26,
    t_push = 27,
    t_set_logic = 28,
    t_get_interpolants = 29,
    t_theory = 30,
    t_simplify = 31,
    t_let = 32,
    t_echo = 33
};

// The number of tokens.
inline constexpr int numTokens = 34;

using TokenNameTable = std::unordered_map<token, std::string>;
using ReservedWordSet = std::unordered_set<std::string>;

// Exactly the 34 (token, text) pairs; at() of another value throws
// std::out_of_range.
extern TokenNameTable const& tokenToName;
// The 37 reserved words; membership is case-sensitive.
extern ReservedWordSet const& tokenNames;

namespace detail {
// Builds the tables on the first construction, destroys them on the last
// destruction.
struct TokenTablesInit {
    TokenTablesInit();
    ~TokenTablesInit();
};
static TokenTablesInit const tokenTablesInit;
} // namespace detail

} // namespace tokens
} // namespace tallisk
