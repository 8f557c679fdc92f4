// LogicFactory: makes the logic object for a logic code and reports the
// library's version text. Static operations only; it keeps no state.
#pragma once

#include "terms/LogicTypes.h"

#include <string>

namespace tallisk {

class Logic;
class ArithLogic;

class LogicFactory {
public:
    LogicFactory() = delete;

    // A new logic owned by the caller: an ArithLogic for the thirteen
    // arithmetic codes (QF_RDL, QF_IDL, QF_LRA, QF_LIA, QF_UFRDL, QF_UFIDL,
    // QF_UFLRA, QF_UFLIA, QF_ALRA, QF_ALIA, QF_AUFLRA, QF_AUFLIA, QF_AUFLIRA),
    // a plain Logic for QF_UF, QF_AX and QF_BOOL. Throws ApiException "No
    // logic or unsupported logic specified" for every other code and for any
    // value outside the codes; exceptions of the constructors propagate.
    static Logic* getInstance(Logic_t code);
    // As getInstance, as an ArithLogic; null (nothing allocated) for a code
    // that gives a plain Logic. Throws as getInstance.
    static ArithLogic* getLAInstance(Logic_t code);
    // A new ArithLogic(QF_LRA) / ArithLogic(QF_LIA).
    static ArithLogic* getLRAInstance();
    static ArithLogic* getLIAInstance();
    // The fixed version text: release, build tag and source revision.
    static std::string getVersion();
};

} // namespace tallisk
