#include "foundation/Delta.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

namespace tallisk {

std::ostream& Delta::print(std::ostream& out) const {
    r.print(out);
    out << '|';
    return d.print(out);
}

char* Delta::printValue() const {
    std::string const text = "(" + r.get_str() + " | " + d.get_str() + ")";
    // Callers release the text with free, so it must come from malloc.
    char* res = static_cast<char*>(std::malloc(text.size() + 1));
    if (res == nullptr) throw std::bad_alloc();
    std::memcpy(res, text.c_str(), text.size() + 1);
    return res;
}

} // namespace tallisk
