// Printing of numerals as SMT-LIB terms: negative values and fractions are
// no literals there, so they are written with "-" and "/".
#include "arith/ArithLogic.h"

#include <string>

namespace tallisk {

std::string ArithLogic::printNumeral(PTRef t, bool ext) const {
    FastRational value(normalizeNumeral(getSymName(getSymRef(t))).c_str(), 10);
    bool const negative = value.sign() < 0;
    if (negative) value = -value;
    std::string const text = value.get_str();
    std::string out;
    std::size_t const slash = text.find('/');
    if (slash != std::string::npos) {
        std::string const p = text.substr(0, slash);
        std::string const q = text.substr(slash + 1);
        out = negative ? "(/ (- " + p + ") " + q + ")" : "(/ " + p + " " + q + ")";
    } else if (negative) {
        out = "(- " + text + ")";
    } else {
        return text; // a non-negative integer carries no handle
    }
    if (ext) out += " <" + std::to_string(t.x) + ">";
    return out;
}

bool ArithLogic::printTermSpecial(PTRef t, bool ext, bool, std::string& out) const {
    if (!isNumConst(t)) return false;
    out += printNumeral(t, ext);
    return true;
}

std::string ArithLogic::printTerm_(PTRef t, bool ext, bool safe) const {
    if (isNumConst(t)) return printNumeral(t, ext);
    return Logic::printTerm_(t, ext, safe);
}

} // namespace tallisk
