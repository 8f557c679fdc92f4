// Printing of numerals as SMT-LIB terms: negative values and fractions are
// no literals there, so they are written with "-" and "/".
//
// With the safe flag a Real numeral is written in Real notation (5.0,
// (- 5.0), (/ 1.0 3.0)): a bare 5 is an Int literal in SMT-LIB, so answers
// printed this way can be read back with the sorts they had.
#include "arith/ArithLogic.h"

#include <string>

namespace tallisk {

namespace {

// The SMT-LIB text of value: with realForm every integer gets ".0".
// compound tells whether the text is an application of "-" or "/".
std::string numeralText(FastRational value, bool realForm, bool& compound) {
    bool const negative = value.sign() < 0;
    if (negative) value = -value;
    std::string const text = value.get_str();
    std::string const suffix = realForm ? ".0" : "";
    std::size_t const slash = text.find('/');
    compound = true;
    if (slash != std::string::npos) {
        std::string const p = text.substr(0, slash) + suffix;
        std::string const q = text.substr(slash + 1) + suffix;
        return negative ? "(/ (- " + p + ") " + q + ")" : "(/ " + p + " " + q + ")";
    }
    if (negative) return "(- " + text + suffix + ")";
    compound = false;
    return text + suffix;
}

} // namespace

std::string ArithLogic::printNumeral(PTRef t, bool ext) const {
    // A numeral's name is the canonical text of its value, so the value
    // is written directly (without making the name).
    bool compound = false;
    std::string out = numeralText(getNumConst(t), false, compound);
    // a non-negative integer carries no handle
    if (ext && compound) out += " <" + std::to_string(t.x) + ">";
    return out;
}

bool ArithLogic::printTermSpecial(PTRef t, bool ext, bool safe, std::string& out) const {
    if (!isNumConst(t)) return false;
    if (safe && isRealConst(t)) {
        bool compound = false;
        out += numeralText(getNumConst(t), true, compound);
        if (ext && compound) out += " <" + std::to_string(t.x) + ">";
    } else {
        out += printNumeral(t, ext);
    }
    return true;
}

std::string ArithLogic::printTerm_(PTRef t, bool ext, bool safe) const {
    checkTerm(t, "printTerm");
    if (isNumConst(t)) {
        std::string out;
        printTermSpecial(t, ext, safe, out);
        return out;
    }
    return Logic::printTerm_(t, ext, safe);
}

} // namespace tallisk
