// SMT-LIB quoting of names: every name the system writes (symbols, sorts,
// term names in answers) passes through quoteName, so that what it writes
// reads back as the same name.
//
// A name stays as it is when it is a simple symbol: one or more characters
// from letters, digits and ~!@$%^&*_-+=<>.?/, no leading digit, no reserved
// word. Any other name goes between bars, the empty name included (||). A
// name already between bars is taken as quoted. Nothing inside a name is
// escaped: SMT-LIB has no escape for a bar.
#pragma once

#include <string>

namespace tallisk {

// The character may stand in an unquoted symbol.
bool isSimpleSymbolChar(char c);

// The name as it must be written in SMT-LIB text.
std::string quoteName(std::string const& name);

} // namespace tallisk
