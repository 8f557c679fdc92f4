// Command codes of the interpreter's commands that have no entry in the
// keyword tables of terms/Tokens.h. They are numbered after the last token
// there, so a command node's code is never ambiguous.
#pragma once

#include "terms/Tokens.h"

namespace tallisk {
namespace commands {

inline constexpr int t_check_sat_assuming = tokens::numTokens;
inline constexpr int t_get_unsat_assumptions = tokens::numTokens + 1;

// The text of a command code, from the keyword table or for the codes above;
// null for any other code.
inline char const* commandName(int code) {
    if (code == t_check_sat_assuming) return "check-sat-assuming";
    if (code == t_get_unsat_assumptions) return "get-unsat-assumptions";
    auto it = tokens::tokenToName.find(static_cast<tokens::token>(code));
    return it == tokens::tokenToName.end() ? nullptr : it->second.c_str();
}

} // namespace commands
} // namespace tallisk
