/*
 * Turns a logic code into a newly allocated logic object. kindOf sorts the code into one of three
 * groups, and both getInstance and getLAInstance switch on that result, so they accept and refuse
 * the same codes. They differ only for plain logics, where the arithmetic variant returns null.
 */
#include "terms/LogicFactory.h"

#include "arith/ArithLogic.h"
#include "foundation/Exceptions.h"
#include "terms/Logic.h"

namespace tallisk {

namespace {

const char* const e_unsupported = "No logic or unsupported logic specified";

enum class LogicKind { Arithmetic, Plain, Unsupported };

// A code has to be listed here before either switch will build it; an enumerator within range but
// not listed falls to the default and ends in an ApiException.
LogicKind kindOf(Logic_t code) {
    // The range test comes first: codes arrive as ints from the bindings.
    if (static_cast<int>(code) < 0 || static_cast<int>(code) >= numLogics) return LogicKind::Unsupported;
    switch (code) {
    case QF_RDL:
    case QF_IDL:
    case QF_LRA:
    case QF_LIA:
    case QF_UFRDL:
    case QF_UFIDL:
    case QF_UFLRA:
    case QF_UFLIA:
    case QF_ALRA:
    case QF_ALIA:
    case QF_AUFLRA:
    case QF_AUFLIA:
    case QF_AUFLIRA:
        return LogicKind::Arithmetic;
    case QF_UF:
    case QF_AX:
    case QF_BOOL:
        return LogicKind::Plain;
    default:
        return LogicKind::Unsupported;
    }
}

} // namespace

Logic* LogicFactory::getInstance(Logic_t code) {
    switch (kindOf(code)) {
    case LogicKind::Arithmetic:
        return new ArithLogic(code);
    case LogicKind::Plain:
        return new Logic(code);
    default:
        throw ApiException(e_unsupported);
    }
}

ArithLogic* LogicFactory::getLAInstance(Logic_t code) {
    switch (kindOf(code)) {
    case LogicKind::Arithmetic:
        return new ArithLogic(code);
    case LogicKind::Plain:
        return nullptr; // no object is made only to be thrown away
    default:
        throw ApiException(e_unsupported);
    }
}

// The code is fixed and arithmetic, so kindOf is not consulted.
ArithLogic* LogicFactory::getLRAInstance() { return new ArithLogic(QF_LRA); }

ArithLogic* LogicFactory::getLIAInstance() { return new ArithLogic(QF_LIA); }

std::string LogicFactory::getVersion() { return "2.8.0-kavo0-g5e1a2b3c"; }

} // namespace tallisk
