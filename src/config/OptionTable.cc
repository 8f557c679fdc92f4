/*
 * Looks up an option's catalogue entry by linear search, returning a pointer into the static
 * optionSpecs table.
 */
#include "config/OptionTable.h"

#include <cstring>

namespace tallisk {

OptionSpec const* findOptionSpec(char const* keyword) {
    if (keyword == nullptr) return nullptr;
    for (OptionSpec const& s : optionSpecs)
        if (std::strcmp(s.keyword, keyword) == 0) return &s;
    return nullptr;
}

} // namespace tallisk
