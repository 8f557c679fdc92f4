#include "difflogic/Converter.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace tallisk {

SafeInt Converter<SafeInt>::getValue(FastRational const& q) {
    // Exact on the decimal text: a detour through double would merge distinct
    // constants beyond 2^53 and is undefined beyond 2^63.
    FastRational const whole = q.isInteger() ? q : (q.sign() < 0 ? q.ceil() : q.floor());
    std::string const text = whole.get_str();
    errno = 0;
    char* end = nullptr;
    long long const v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || end == nullptr || *end != '\0')
        throw std::overflow_error("Difference-logic constant " + text + " outside the 64-bit range");
    return SafeInt(static_cast<int64_t>(v));
}

std::string Converter<Delta>::show(Delta const& x) {
    char* text = x.printValue();
    std::string s(text);
    std::free(text);
    return s;
}

} // namespace tallisk
