/*
 * Decides whether a name can be written bare or needs bars around it.
 */
#include "terms/QuotedNames.h"

#include "terms/Tokens.h"

#include <cstring>

namespace tallisk {

bool isSimpleSymbolChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also matches the terminating null, so a null character must be ruled out before the
    // search.
    return c != '\0' && std::strchr("~!@$%^&*_-+=<>.?/", c) != nullptr;
}

std::string quoteName(std::string const& name) {
    if (name.empty()) return "||";
    if (name.front() == '|' && name.back() == '|') return name;
    bool plain = !(name[0] >= '0' && name[0] <= '9') && tokens::tokenNames.count(name) == 0;
    for (char c : name) plain = plain && isSimpleSymbolChar(c);
    return plain ? name : "|" + name + "|";
}

} // namespace tallisk
